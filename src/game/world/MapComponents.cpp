/*
 * Puts four component types into the engine's registry, which must hold them before a template
 * that uses one is loaded.
 */
#include "game/world/MapComponents.h"

#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/SpaceCtrl.h"

#include "engine/assets/ComponentRegistry.h"

void RegisterMapComponents() {
    ENGINE_REGISTER_COMPONENT(MapCtrl);
    ENGINE_REGISTER_COMPONENT(LevelMapCtrl);
    ENGINE_REGISTER_COMPONENT(RacingMapCtrl);
    ENGINE_REGISTER_COMPONENT(SpaceCtrl);
}
