#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class FieldVisitor;
class GameObject;
} // namespace engine
class EventMessageArgs;

/// Keeps a scene camera aimed at a car: the main camera (tagged "MainCamera") at the player's car,
/// any other camera at the ghost of a racing run. It only turns; the backdrop follower carries
/// it along. It also owns the switch that turns the bloom off for good. Main thread only.
class CameraCtrl : public engine::Component {
    ENGINE_COMPONENT(CameraCtrl)

public:
    CameraCtrl() = default;
    /// A copy takes the authored fields only (player, Tiaozheng).
    CameraCtrl(const CameraCtrl& other);
    ~CameraCtrl() override;

    engine::Ref<engine::GameObject> player; ///< the car being watched
    bool isStart = false;                   ///< watching is on
    bool Tiaozheng = false; ///< editor: adjustment mode, aims at `player` even while watching is off

    /// "PLAYERISLOAD": the main camera takes the current car, another camera the racing ghost
    /// (when there is one); then watching starts.
    void GameStart(EventMessageArgs* a);
    /// "GAMEOVER" and "SUCCESS": watching stops; the camera keeps its last orientation.
    void GameOver(EventMessageArgs* a);
    /// Switches the camera's post-processing (every Bloom on its object) off.
    void ClosePost();

    /// Lists player and Tiaozheng.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Registers the three handlers.
    void Awake() override;
    /// Turns to look at `player` after everything has moved.
    void LateUpdate() override;
    /// Unregisters the three handlers.
    void OnDestroy() override;

private:
    void Unregister();

    bool m_registered = false;
};
