#pragma once

namespace engine {
class PhysicsWorld;
}

/// Physics layers of the cars: every collider of the player's car is on kCarLayer (the layer that
/// can pass the finish line), a ghost's colliders on kGhostLayer.
inline constexpr int kCarLayer = 12;
inline constexpr int kGhostLayer = 13;

/// Registers the car's components (PlayerCtrl, WheelCtrl, CameraCtrl, FPSCtrl) for templates.
void RegisterCarComponents();

/// Makes ghosts pass through the player's car and through each other: the ghost layer makes no
/// contacts with the car layer or with itself. The car creation applies it to the current world.
void SetupCarLayers(engine::PhysicsWorld& world);
