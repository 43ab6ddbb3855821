// halvex-sandbox: a small scene that shows the platform layer at work — a slope with a jump, a
// one-touch car with a crash collider on its roof, a trigger zone and a following camera with bloom.
// With --screen NAME it opens the screen UI/UI_NAME through the screen manager instead.

#include "Sandbox.h"
#include "SandboxScreens.h"

#include "engine/core/Log.h"
#include "engine/input/ScriptedInput.h"
#include "engine/platform/App.h"

#include <fstream>
#include <sstream>

namespace {

constexpr engine::ExtraFlag kFlags[] = {
    {"--script", true, "a scripted input file (touch, mouse, key steps by frame or time)"},
    {"--hold", false, "hold a touch for the whole run (the car drives and flips)"},
    {"--screen", true, "open the screen UI/UI_<NAME> instead of the drive (Sample: the UI sample)"},
};

std::unique_ptr<engine::ScriptedInput> g_script;
sandbox::ScreenRun g_screen;

bool Setup(engine::App& app) {
    const auto& extra = app.options().extra;
    std::string script;
    if (auto it = extra.find("--script"); it != extra.end()) {
        std::ifstream in(it->second, std::ios::binary);
        if (!in) {
            engine::Log::Error("sandbox: cannot read the script " + it->second);
            return false;
        }
        std::ostringstream text;
        text << in.rdbuf();
        script = text.str();
    } else if (extra.contains("--hold")) {
        script = "frame 1 key space down\n";
    }
    if (auto it = extra.find("--screen"); it != extra.end()) {
        if (!sandbox::SetupScreen(app, it->second, g_screen)) {
            return false;
        }
        if (!script.empty()) {
            // Taps and swipes on the screen, as a player's.
            std::string error;
            g_script = engine::ScriptedInput::Parse(script, error, "sandbox script");
            if (!g_script) {
                engine::Log::Error("sandbox: " + error);
                return false;
            }
            g_script->Attach(app.loop(), false);
        }
        return true;
    }
    return sandbox::SetupSandbox(app, script, g_script);
}

} // namespace

int main(int argc, char** argv) {
    int code = engine::App::Main(argc, argv, Setup, kFlags);
    g_script.reset();
    g_screen.Reset();
    return code;
}
