#pragma once

#include <cstdint>

namespace engine {

/// The times of one scene, advanced by the frame loop. Game time is scaled by the time scale;
/// real time is not. All in seconds.
class Clock {
public:
    double time = 0;                     ///< game time at the start of this frame
    double deltaTime = 0;                ///< game time of this frame (capped by maximumDeltaTime)
    double fixedTime = 0;                ///< game time of the last fixed step
    double fixedDeltaTime = 0.02;        ///< game time per fixed step
    double timeScale = 1;                ///< 0 stops game time and fixed steps
    double maximumDeltaTime = 1.0 / 3.0; ///< a stalled frame advances game time by at most this
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double realtimeSinceStartup = 0;
    std::int64_t frameCount = 0; ///< frames started so far (1 during the first frame)
    bool inFixedStep = false;
};

/// Static access to the current scene's clock, for game code. Outside a scene all read 0.
class Time {
public:
    /// Game time: the fixed step's time inside FixedUpdate, else the frame's.
    static float GameTime();
    /// Seconds of game time of this frame, or the fixed step inside FixedUpdate.
    static float DeltaTime();
    static float FixedTime();
    static float FixedDeltaTime();
    static void SetFixedDeltaTime(float seconds);
    static float TimeScale();
    /// 0 pauses game time, fixed steps and game-time routines.
    static void SetTimeScale(float scale);
    static float UnscaledTime();
    static float UnscaledDeltaTime();
    static float RealtimeSinceStartup();
    static std::int64_t FrameCount();
};

} // namespace engine
