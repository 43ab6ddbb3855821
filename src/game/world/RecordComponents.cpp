/*
 * Makes GhostPlayerCtrl and Teaching known to the component registry under their class names.
 */
#include "game/world/RecordComponents.h"

#include "game/world/GhostPlayerCtrl.h"
#include "game/world/Teaching.h"

#include "engine/assets/ComponentRegistry.h"

void RegisterRecordComponents() {
    ENGINE_REGISTER_COMPONENT(GhostPlayerCtrl);
    ENGINE_REGISTER_COMPONENT(Teaching);
}
