#pragma once

#include "engine/platform/AppOptions.h"

#include <memory>

namespace engine {
class App;
}

namespace halvex {

struct GameRun;

/// The game in this process as `halvex` starts it: an engine::App set up by SetupGame (the
/// same start-up as the program's main), with the run's owned parts destroyed after the scene.
/// Used by `halvex --headless`-style tools and the scenario tests, so neither sets up by hand
/// what the program does not. Main thread only; one at a time (the App is a process-wide one).
class GameSession {
public:
    GameSession();
    /// Stop().
    ~GameSession();
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    /// Starts the game with `options` (stopping a running one first); `drawWorld` false leaves
    /// the world undrawn (the cameras see no layer; screens still draw). False (logged) when the
    /// App or the game cannot be set up; nothing is left running then.
    bool Start(engine::AppOptions options, bool drawWorld = true);
    /// Sends application quit and shuts the game down as leaving the program does; the game's run
    /// state goes with it, so the next Start begins as a new process would.
    void Stop();
    /// Runs `frames` frames; false when not running or the game asked to stop.
    bool Step(int frames = 1);

    bool running() const { return m_app != nullptr; }
    /// Valid while running.
    engine::App& app() { return *m_app; }
    GameRun& run() { return *m_run; }

private:
    std::unique_ptr<GameRun> m_run;
    std::unique_ptr<engine::App> m_app;
    bool m_initialised = false;
};

} // namespace halvex
