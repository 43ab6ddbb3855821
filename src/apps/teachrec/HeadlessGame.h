#pragma once

#include "GameSession.h"

#include <cstdint>
#include <filesystem>
#include <memory>

namespace halvex {

/// The game in this process as `halvex --headless` runs it: an engine::App without a window, set
/// up by the program's own start-up (GameSession; embedded server on loopback included), with a
/// fixed frame time. The stored
/// player values live in the data directory given; the player counts as a returning one, so the
/// game opens the hall instead of starting the first level by itself. Main thread only; one at a
/// time (the App is a process-wide singleton).
class HeadlessGame {
public:
    struct Options {
        std::filesystem::path dataDir; ///< created when missing
        std::int32_t seed = 7;         ///< of the shared random generator
        double frameSeconds = 0.02;    ///< game seconds per frame: one physics step
        /// False: the cameras see no layer, so the world is not drawn (screens still are); the
        /// software drawing of the tracks costs far more than everything else in a frame.
        bool drawWorld = false;
    };

    HeadlessGame();
    /// Stops the game.
    ~HeadlessGame();
    HeadlessGame(const HeadlessGame&) = delete;
    HeadlessGame& operator=(const HeadlessGame&) = delete;

    /// Starts the game (stopping a running one first) and runs its first two frames, after which
    /// every component has had its first step; false (logged) when it cannot be set up.
    bool Start(const Options& options);
    /// Sends application quit and shuts the game down; its run state (save tables, map chains,
    /// recordings) goes with it, so the next Start begins as a new process would.
    void Stop();
    /// Runs `frames` frames; false when the game is not running or asked to stop.
    bool Step(int frames = 1);

    bool running() const { return m_session.running(); }
    /// Valid while running.
    engine::App& app() { return m_session.app(); }
    GameRun& run() { return m_session.run(); }

private:
    GameSession m_session;
};

} // namespace halvex
