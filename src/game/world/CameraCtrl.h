#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class FieldVisitor;
class GameObject;
} // namespace engine
class EventMessageArgs;

/// Keeps a scene camera aimed at a car: the main camera (tagged "MainCamera") at the player's car,
/// any other camera at the ghost of a racing run. Without framing (`distance` 0) it only turns and
/// the backdrop follower carries it along. With framing it places itself `distance` behind the
/// car, looking straight ahead, with the car low in the picture (`carLow`) and the view leading in
/// the direction of travel (`lookAhead`); in a race it pulls back to keep a near ghost in view. It
/// also owns the switch that turns the bloom off for good. Main thread only.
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

    // Framing (authored; world units and seconds). distance 0: turn towards the car only.
    float distance = 0;    ///< how far behind the car the camera stands, along -z
    float carLow = 0.5f;   ///< where the car sits: its height in the picture, 0 bottom .. 1 top
    float lookAhead = 0;   ///< how far the view's centre leads the car at `leadSpeed` and above
    float leadSpeed = 30;  ///< car speed (units/s) at which the whole look-ahead is taken
    float ghostRange = 0;  ///< a racing ghost closer than this along x is kept in view
    float maxDistance = 0; ///< the farthest the camera pulls back for a ghost
    float settle = 0.35f;  ///< time constant of the look-ahead, height and pull-back changes
    float minWidth = 0;    ///< the least width of world the picture shows at the car's depth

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
    /// Places a framing camera for this frame (snapping on the first frame of a run).
    void Frame(const engine::Vec3& car, float dt);

    bool m_registered = false;
    bool m_snap = true;     // the next framed frame jumps to its goal
    engine::Vec3 m_lastCar; // the car's place last frame, for its speed
    float m_lead = 0;       // smoothed look-ahead
    float m_centreX = 0;    // smoothed shift of the view's centre towards a near ghost
    float m_centreY = 0;
    float m_pullBack = 0; // smoothed extra distance for a near ghost
};
