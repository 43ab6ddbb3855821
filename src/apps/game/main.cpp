// halvex: the game. Windowed by default; --headless runs it off screen with a fixed time step.

#include "GameApp.h"

#include "engine/platform/App.h"

namespace {

halvex::GameRun* g_run = nullptr;

} // namespace

int main(int argc, char** argv) {
    halvex::GameRun run;
    g_run = &run;
    const int code = engine::App::Main(
        argc, argv, [](engine::App& app) { return halvex::SetupGame(app, *g_run); }, halvex::GameFlags());
    g_run = nullptr;
    return code;
}
