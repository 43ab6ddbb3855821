// halvex-sandbox as a web page: the sandbox's drive, its frames driven by the browser.
// The page's query string is not read yet: the page runs the drive with the player's touch.

#include "Sandbox.h"

#include "engine/input/ScriptedInput.h"
#include "engine/platform/App.h"

#include <memory>
#include <string>

namespace {

// Lives as long as the page: the browser calls the frames after main has returned.
std::unique_ptr<engine::ScriptedInput> g_script;

} // namespace

int main(int argc, char** argv) {
    return engine::App::Main(argc, argv,
                             [](engine::App& app) { return sandbox::SetupSandbox(app, "", g_script); });
}
