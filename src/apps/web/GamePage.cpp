// halvex as a web page: the game, its frames driven by the browser. A link may name a game server
// ("?server=https://host"): it is used only when it is this page's own origin or one the page was
// built to allow (HALVEX_WEB_SERVER_ORIGINS); any other is refused with a console line and the
// game plays with the server in the page.

#include "GameApp.h"
#include "ServerLink.h"

#include "engine/core/Log.h"
#include "engine/platform/App.h"

#include <cstdlib>
#include <emscripten/emscripten.h>
#include <string>
#include <vector>

namespace {

// Lives as long as the page: the browser calls the frames after main has returned.
halvex::GameRun g_run;

// The page's origin ("null" for a page opened from a file) and its "server" parameter ("" when
// absent), as UTF-8 strings the caller frees.
EM_JS(char*, HalvexPageOrigin, (), { return stringToNewUTF8(String(location.origin)); });
EM_JS(char*, HalvexServerParameter, (),
      { return stringToNewUTF8(new URLSearchParams(location.search).get("server") || ""); });

std::string Take(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<const char*> args(argv, argv + argc);
    const std::string server = Take(HalvexServerParameter());
    if (!server.empty()) {
        std::string why;
        if (halvex::ServerLinkAllowed(server, Take(HalvexPageOrigin()), HALVEX_WEB_SERVER_ORIGINS, why)) {
            args.push_back("--server");
            args.push_back(server.c_str());
        } else {
            engine::Log::Error("page: the link's game server \"" + server.substr(0, 200) + "\" is refused (" +
                               why + "); playing with the game server in the page");
        }
    }
    return engine::App::Main(
        static_cast<int>(args.size()), args.data(),
        [](engine::App& app) { return halvex::SetupGame(app, g_run); }, halvex::GameFlags());
}
