#pragma once

#include <memory>
#include <string>

namespace engine {
class App;
class ScriptedInput;
} // namespace engine

namespace sandbox {

/// Builds the sandbox world into the app's scene: physics on the loop, the scene template
/// "Sandbox/Sandbox", and an optional input script fed each frame. False with the reason logged.
/// The script (if any) is returned through `script`, which must outlive the run.
bool SetupSandbox(engine::App& app, const std::string& scriptText,
                  std::unique_ptr<engine::ScriptedInput>& script);

} // namespace sandbox
