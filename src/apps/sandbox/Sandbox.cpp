/*
 * Fills an App with the sandbox world: component types and loop services first, then the scene
 * template, then the optional input script. Any failure is logged and returned as false, leaving
 * what was already attached in place.
 */
#include "Sandbox.h"

#include "SandboxComponents.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioComponents.h"
#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/input/ScriptedInput.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/platform/App.h"

namespace sandbox {

bool SetupSandbox(engine::App& app, const std::string& scriptText,
                  std::unique_ptr<engine::ScriptedInput>& script) {
    // Registration precedes Instantiate, which builds the template's objects from these component
    // types.
    engine::RegisterPhysicsComponents();
    engine::RegisterAudioComponents();
    RegisterSandboxComponents();
    engine::PhysicsWorld::For(app.scene()).Attach(app.loop());
    engine::AudioDeviceDef audio;
    audio.silent = app.options().headless; // headless runs play by time only
    engine::AudioDevice::Install(app.loop(), audio);

    auto scene = engine::Assets::Load<engine::Template>("Sandbox/Sandbox");
    if (!scene || !scene->root()) {
        engine::Log::Error("sandbox: the scene template Sandbox/Sandbox could not be loaded");
        return false;
    }
    app.scene().Instantiate(*scene->root());

    // Empty text means no script, and `script` is left as the caller passed it. Otherwise the
    // parsed script is stored in the caller's pointer before it is attached to the loop.
    if (!scriptText.empty()) {
        std::string error;
        script = engine::ScriptedInput::Parse(scriptText, error, "sandbox script");
        if (!script) {
            engine::Log::Error("sandbox: " + error);
            return false;
        }
        // The window layer starts each input frame itself.
        script->Attach(app.loop(), false);
    }
    return true;
}

} // namespace sandbox
