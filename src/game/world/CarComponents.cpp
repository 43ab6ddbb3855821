/*
 * Registers the car's components by type and sets which car layers ignore each other.
 */
#include "game/world/CarComponents.h"

#include "game/world/CameraCtrl.h"
#include "game/world/FPSCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RunSounds.h"
#include "game/world/WheelCtrl.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/physics/PhysicsWorld.h"

void RegisterCarComponents() {
    ENGINE_REGISTER_COMPONENT(PlayerCtrl);
    ENGINE_REGISTER_COMPONENT(WheelCtrl);
    ENGINE_REGISTER_COMPONENT(CameraCtrl);
    ENGINE_REGISTER_COMPONENT(FPSCtrl);
    ENGINE_REGISTER_COMPONENT(RunSounds);
}

void SetupCarLayers(engine::PhysicsWorld& world) {
    // Other layer pairs are left alone, so a ghost's contacts with anything else stay as they
    // were.
    world.IgnoreLayerCollision(kGhostLayer, kCarLayer, true);
    world.IgnoreLayerCollision(kGhostLayer, kGhostLayer, true);
}
