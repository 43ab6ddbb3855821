#pragma once

#include "engine/platform/AppOptions.h"

#include <memory>
#include <span>
#include <string>

class AutoDriver;
class OnlineEndpoints;
class RunState;
namespace engine {
class App;
class ScriptedInput;
class SettingsStore;
} // namespace engine

namespace halvex {

/// What a game run owns besides the scene: the game's run state (current from construction to
/// destruction, so every game starts from a fresh one), the stored settings, the online endpoints
/// (and the embedded server), scripted input and the automatic driver. Destroyed after the App's
/// scene.
struct GameRun {
    GameRun();
    ~GameRun();
    GameRun(const GameRun&) = delete;
    GameRun& operator=(const GameRun&) = delete;

    std::unique_ptr<RunState> state; ///< first, so it goes last

    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<OnlineEndpoints> endpoints;
    std::unique_ptr<engine::ScriptedInput> script;
    std::unique_ptr<AutoDriver> driver;
};

/// The game's own flags (besides the common ones and the settings' flags).
std::span<const engine::ExtraFlag> GameFlags();

/// Sets the game up in `app`: services of the scene (physics, audio, tweens), every component
/// registry, the settings, the stored player values, the online endpoints, then the scene template
/// "Scenes/Game" whose game controller starts everything. `--start` posts a run start once the
/// scene runs, `--autopilot` drives the car, `--script` plays scripted input. False (logged) when
/// something the game cannot run without is missing.
bool SetupGame(engine::App& app, GameRun& run);

/// Forgets what outlives a game's run state (the test clocks, input), so a second game in the
/// same process starts as a new process would. Call after the previous App is gone.
void ForgetProcessState();

} // namespace halvex
