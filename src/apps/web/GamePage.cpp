// halvex as a web page: the game, its frames driven by the browser. The page's query string is
// not read yet: the game starts with its stored settings.

#include "GameApp.h"

#include "engine/platform/App.h"

namespace {

// Lives as long as the page: the browser calls the frames after main has returned.
halvex::GameRun g_run;

} // namespace

int main(int argc, char** argv) {
    return engine::App::Main(
        argc, argv, [](engine::App& app) { return halvex::SetupGame(app, g_run); }, halvex::GameFlags());
}
