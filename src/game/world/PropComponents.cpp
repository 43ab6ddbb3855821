/*
 * Enters nine component classes in the engine's registry through one plain function that its
 * caller must run explicitly, since nothing here registers itself during static initialisation.
 * Each class named in the list needs its header included above.
 */
#include "game/world/PropComponents.h"

#include "game/world/DynamicMapCtrl.h"
#include "game/world/PingPong.h"
#include "game/world/PropCtrl.h"
#include "game/world/RetateReduce.h"
#include "game/world/Rotate.h"
#include "game/world/RotateAdd.h"
#include "game/world/RotateCtrl.h"
#include "game/world/StarCtrl.h"
#include "game/world/TimeWallCtrl.h"

#include "engine/assets/ComponentRegistry.h"

void RegisterPropComponents() {
    ENGINE_REGISTER_COMPONENT(PropCtrl);
    ENGINE_REGISTER_COMPONENT(TimeWallCtrl);
    ENGINE_REGISTER_COMPONENT(DynamicMapCtrl);
    ENGINE_REGISTER_COMPONENT(PingPong);
    ENGINE_REGISTER_COMPONENT(Rotate);
    ENGINE_REGISTER_COMPONENT(RotateCtrl);
    ENGINE_REGISTER_COMPONENT(StarCtrl);
    ENGINE_REGISTER_COMPONENT(RotateAdd);
    ENGINE_REGISTER_COMPONENT(RetateReduce);
}
