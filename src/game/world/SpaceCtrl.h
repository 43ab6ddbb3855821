#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

class EventMessageArgs;
namespace engine {
class FieldVisitor;
class GameObject;
} // namespace engine

/// The backdrop: follows the car along x during a run (from "PLAYERISLOAD" until "GAMEOVER" or
/// "SUCCESS"), keeping its own height and depth, and so carries whatever hangs under it (the main
/// camera) with the car. In adjustment mode (`Tiaozheng`) it takes its current place as the new
/// start instead of following.
class SpaceCtrl : public engine::Component {
    ENGINE_COMPONENT(SpaceCtrl)

public:
    SpaceCtrl() = default;
    /// A copy takes the authored field only.
    SpaceCtrl(const SpaceCtrl& other) : engine::Component(other), Tiaozheng(other.Tiaozheng) {}

    engine::Ref<engine::GameObject> player; ///< the car being followed
    engine::Vec3 dir;                       ///< offset from the car to the backdrop, world units
    bool isStart = false;                   ///< following is on
    engine::Vec3 startPosition;             ///< the backdrop's place at creation (or last adjustment)
    bool Tiaozheng = false;                 ///< editor switch: adjustment mode

    /// "PLAYERISLOAD": takes the game's current car, returns to the start place and follows.
    void GameStart(EventMessageArgs* a);
    /// "GAMEOVER" and "SUCCESS": stops following where it is.
    void StopFollow(EventMessageArgs* a);

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;
};
