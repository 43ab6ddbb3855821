#pragma once

#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {
class GameObject;
class Loop;
} // namespace engine
class PlayerCtrl;

/// An automatic player for tests and headless runs: it drives the current car through the same
/// one-touch input a person uses (it holds and releases the space bar, or one finger, in
/// engine::Input). On the ground it holds to drive; in the air it predicts the landing from the
/// body's flight and the ground below, holds for whole turns while there is time for them, and
/// lets go so the car comes down upright (correcting a nose-down tilt on the way). A tutorial page
/// shown over the game with a button is read for a moment and tapped through it, as a player does.
/// Main thread only.
class AutoDriver {
public:
    struct Settings {
        float takeOffGrace = 0.06f; ///< seconds off the ground before it decides (skips small bumps)
        float landingMargin = 0.2f; ///< seconds of flight left over after the last turn
        float levelTolerance = 15;  ///< degrees of nose-down tilt it turns away in the air
        float horizon = 8;          ///< seconds of flight it looks ahead at most
        int maxTurnsPerJump = 3;    ///< whole turns it starts in one flight at most
        bool useFinger = false;     ///< true: a finger at `touchPoint`; false: the space bar
        int fingerId = 9;
        engine::Vec2 touchPoint{8, 8}; ///< window pixels (top-left origin) of the finger
        int readFrames = 30;           ///< frames a tutorial page is read before its button is tapped
    };

    AutoDriver();
    explicit AutoDriver(Settings settings);
    /// Lets go of its touch if it holds one.
    ~AutoDriver();
    AutoDriver(const AutoDriver&) = delete;
    AutoDriver& operator=(const AutoDriver&) = delete;

    /// Drives in every frame of `loop` from its input hooks. With `beginFrame` the hook starts the
    /// input frame first (no window layer). The hook does nothing once the driver is gone.
    void Attach(engine::Loop& loop, bool beginFrame = false);
    /// One decision: hold or let go for the coming frame. Call after Input::BeginFrame.
    void Tick();

    /// Drives this car; null (the default) drives GameMain's current car, else the scene's first.
    void SetCar(engine::GameObject* car);
    /// The car it drives now (null when there is none).
    PlayerCtrl* Car() const;

    bool holding() const { return m_holding; }
    /// Whole turns it has finished in the air (each let go of, or followed by another, upright).
    int turnsDone() const { return m_turnsDone; }
    /// Flights it has seen end on the ground.
    int landings() const { return m_landings; }
    /// Tutorial pages it has tapped through.
    int pagesRead() const { return m_pagesRead; }

    /// The time (seconds) until a body at `p` with velocity `v`, linear drag `drag` under gravity
    /// `g`, whose lowest point is `clearance` below its origin, reaches the ground; a huge value
    /// when no ground is found within the horizon. The ground is every collider of the ground
    /// layer in the current scene, read at the last Tick.
    float PredictLanding(engine::Vec2 p, engine::Vec2 v, float drag, engine::Vec2 g, float clearance) const;
    /// The highest ground surface at `x` not above `yMax`; false when there is none.
    bool GroundBelow(float x, float yMax, float& y) const;

private:
    struct Segment {
        engine::Vec2 a, b; ///< a.x <= b.x, world units
    };

    void Press(bool down);
    void CollectGround();
    /// Taps through an open tutorial page once it has been read; true while one is open.
    bool ReadTutorialPage();
    /// Whether the car should hold in the coming frame.
    bool Decide(PlayerCtrl& car);

    Settings m_settings;
    std::shared_ptr<char> m_alive = std::make_shared<char>(0);
    engine::Ref<engine::GameObject> m_fixedCar;
    std::vector<Segment> m_ground;
    bool m_holding = false;
    bool m_airborne = false;
    bool m_turning = false;
    bool m_wholeTurn = false; ///< the current turn is a whole one (not a tilt correction)
    float m_target = 0;       ///< rotation (degrees) at which the current turn ends
    float m_airSince = 0;     ///< game time of the take-off
    float m_clearance = 0.6f; ///< origin height above the lowest point, learnt on the ground
    int m_jumpTurns = 0;
    int m_turnsDone = 0;
    int m_landings = 0;
    int m_pageFrames = 0; ///< frames the open tutorial page has been shown
    int m_pagesRead = 0;
};
