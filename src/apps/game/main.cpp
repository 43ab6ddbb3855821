// halvex: the game. Windowed by default; --headless runs it off screen with a fixed time step.

#include "GameApp.h"
#include "halvex/BuildVersion.h"

#include "engine/platform/App.h"

#include <cstdio>
#include <string_view>
#include <vector>

namespace {

halvex::GameRun* g_run = nullptr;

/// The game's flags and --version, which main answers before the program starts.
std::vector<engine::ExtraFlag> MainFlags() {
    std::vector<engine::ExtraFlag> flags(halvex::GameFlags().begin(), halvex::GameFlags().end());
    flags.push_back({"--version", false, "print the version and the build's commit, then stop"});
    return flags;
}

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::printf("halvex %s (commit %s)\n", kHalvexVersion, kHalvexCommit);
            return 0;
        }
    }
    halvex::GameRun run;
    g_run = &run;
    const std::vector<engine::ExtraFlag> flags = MainFlags();
    const int code = engine::App::Main(
        argc, argv, [](engine::App& app) { return halvex::SetupGame(app, *g_run); }, flags);
    g_run = nullptr;
    return code;
}
