#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <vector>

namespace engine {
class Collision2D;
class FieldVisitor;
class GameObject;
class Rigidbody2D;
} // namespace engine
class EventMessageArgs;
class WheelCtrl;
struct CarSetting;

/// The player's car: a one-touch physics body. While any touch is on the screen it drives forward
/// on the ground (layer 8) and turns counter-clockwise in the air. It limits speed and spin,
/// counts turns in the air, reports landings, tips, flight tasks and falling out of the world as
/// bus events, samples its pose every 10 steps in racing runs, and removes itself on "GAMEOVER".
/// Made from the template "Player/Player{n}" by CreatePlayer. Main thread only.
class PlayerCtrl : public engine::Component {
    ENGINE_COMPONENT(PlayerCtrl)

public:
    static constexpr int kGroundLayer = 8;      ///< every map's ground
    static constexpr float kGravity = 9.8f;     ///< units per second squared, downwards
    static constexpr float kFallOutY = -100.0f; ///< below this the run ends
    static constexpr float kHeavyFallY = -1.0f; ///< below this gravity is five times stronger

    PlayerCtrl() = default;
    /// A copy takes the authored fields only (m_Body, ID, PPS); the limits keep their values.
    PlayerCtrl(const PlayerCtrl& other);
    ~PlayerCtrl() override;

    /// What the car keeps of the game now running (a part of its RunState).
    struct RunData {
        /// Pose samples (x, y, z angle in degrees, 0..360) of the current racing run, one per 10
        /// steps. The game controller clears it at every run start and continue.
        std::vector<engine::Vec3> CarRecord;
    };
    static RunData& Run();

    /// Picks the car number when random cars are on. The game controller points it at its random
    /// owned-car pick; while it is null a random request falls back to the saved last car.
    static inline std::int32_t (*RangeACar)() = nullptr;

    WheelCtrl* m_Body = nullptr;       ///< editor: the part that bounces on landing (may be null)
    std::int32_t ID = 0;               ///< editor: car number, index into CarSetting::Players
    engine::GameObject* PPS = nullptr; ///< editor: finish effect, switched on on "SUCCESS" (may be null)
    engine::Rigidbody2D* m_Rig = nullptr;
    std::int32_t collNum = 0;        ///< contacts with anything right now
    float mf = 0;                    ///< driving force
    float zf = 0;                    ///< air turn per step, degrees
    const CarSetting* set = nullptr; ///< the car table in use
    float num = 0;                   ///< step length relative to one display frame (>= 1 once touched)
    float fly = 0;                   ///< x at the last take-off
    std::int16_t rotateNum = 0;      ///< turns reported in the current flight
    std::int32_t fram = 0;           ///< physics steps since creation (racing only)
    float speedMax = 150;            ///< per-axis speed limit, units per second
    std::int32_t rotateMax = 1000;   ///< spin limit, degrees per second

    /// Sets gravity to (0, -9.8) and instantiates "Player/Player{n}" in the current scene, n from
    /// RangeACar when `isRange`, else the saved LastCar. Null (logged) when the template cannot be
    /// loaded or there is no game controller.
    static engine::GameObject* CreatePlayer(bool isRange);

    /// "GAMESTAR": puts the body to sleep and places it at the car's start offset plus the mode's
    /// start height, upright.
    void ResetPosition(EventMessageArgs* a);
    /// "GAMEOVER" or a direct call: unregisters the handlers, resets the time wall with the car's x
    /// and destroys the car (at the end of the frame).
    void Die(EventMessageArgs* a);
    /// "SUCCESS": switches the finish effect on.
    void Pass(EventMessageArgs* a);
    /// "SPEED_UP": an impulse of "Speed" (float) times the step factor along the car.
    void AddVelocity(EventMessageArgs* a);
    /// "SPEED": the body's velocity becomes "Speed" (Vec2, units per second).
    void SetVelocity(EventMessageArgs* a);
    /// The landing tip: "SHOW_TIP" with "r&f", "r" (and the turns) or "f" when earned.
    void ShowTip();
    /// The flight task: "TASK" with the flight length when longer than 5 during a flight task.
    void JudgeTask();

    /// Lists m_Body, ID and PPS.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Takes its tuning, registers its handlers and places itself.
    void Awake() override;
    /// Control, racing sample, limits, falling out and turn counting.
    void FixedUpdate() override;
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
    void OnCollisionExit2D(const engine::Collision2D& collision) override;
    /// Unregisters what is still registered (a car destroyed without Die).
    void OnDestroy() override;

private:
    void Register();
    void Unregister();
    /// Speed per axis and spin clamped to speedMax and rotateMax.
    void LimitVelocity();

    bool m_registered = false;
};
