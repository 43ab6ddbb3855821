// halvex as a web page: the game, its frames driven by the browser. A link may name a game server
// ("?server=https://host"): it is used only when it is this page's own origin or one the page was
// built to allow (HALVEX_WEB_SERVER_ORIGINS); any other is refused with a console line and the
// game plays with the server in the page.

#include "GameApp.h"
#include "ServerLink.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/ARank.h"
#include "game/screens/UI_Rank.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDriver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <emscripten/emscripten.h>
#include <string>
#include <vector>

namespace {

// Lives as long as the page: the browser calls the frames after main has returned.
halvex::GameRun g_run;
engine::App* g_app = nullptr;
// The game server the page plays with: the link's, or "in-page".
std::string g_server = "in-page";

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

// A ranking row's three labels: rank, nickname, value ("" for a label the row lacks).
nlohmann::json RowLabels(const ARank& row) {
    const auto label = [](const engine::Ref<engine::Text>& text) {
        return text ? text->text() : std::string();
    };
    return {label(row.Rank), label(row.Nick), label(row.ScoreOrStar)};
}

} // namespace

/// What a page check asks the running game (tools/web/browser-test.mjs), as JSON: the visible
/// screens (top-most first), whether the game is paused, the centre of each active button in canvas
/// pixels (top-left origin: divided by the page's pixel ratio it is where a finger touches it) and
/// the stored progress, the player's nickname and best endless score, the car's tilt (degrees,
/// counter-clockwise) and whether it is on the ground, the open world ranking (its kind, whether rows are
/// still coming in, the rows on show and the player's own row, each as [rank, nickname, value]) and the game
/// server in use ("in-page" or the link's address). It only reads; the text lives until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* halvex_page_state() {
    static std::string text;
    nlohmann::json state = {{"ready", false}};
    GameMain* main = GameMain::Ins;
    if (g_app && main && main->UIMgr) {
        state["ready"] = true;
        state["paused"] = engine::Time::TimeScale() == 0;
        state["screens"] = OrvelBasic::UI::ScreenDriver(g_app->scene(), *main->UIMgr).OpenPaths();
        const engine::Graphics& g = g_app->graphics();
        const engine::RectInt present = g.PresentRect();
        const float kx = static_cast<float>(present.w) / static_cast<float>(std::max(1, g.Width()));
        const float ky = static_cast<float>(present.h) / static_cast<float>(std::max(1, g.Height()));
        nlohmann::json buttons = nlohmann::json::object();
        for (engine::GameObject* object : engine::UIDriver(g_app->scene()).ActiveObjects()) {
            if (object->GetComponent<engine::Button>()) {
                const engine::Vec2 at = engine::UIDriver::ScreenCenter(*object);
                buttons[object->name()] = {static_cast<float>(present.x) + at.x * kx,
                                           static_cast<float>(present.y) +
                                               (static_cast<float>(g.Height()) - at.y) * ky};
            }
        }
        state["buttons"] = std::move(buttons);
        engine::GameObject* car = main->CurrPlayer.Get();
        PlayerCtrl* player = car ? car->GetComponent<PlayerCtrl>() : nullptr;
        if (player && player->m_Rig && !player->IsDestroying()) {
            const engine::Rigidbody2D& body = *player->m_Rig;
            const float angle = std::remainder(body.rotation(), 360.0f);
            state["car"] = {{"ground", body.IsTouchingLayers(1 << PlayerCtrl::kGroundLayer)},
                            {"angle", angle}};
        }
        if (const UI_Rank* rank = g_app->scene().FindObjectOfType<UI_Rank>()) {
            nlohmann::json rows = nlohmann::json::array();
            for (const engine::Ref<ARank>& row : rank->ShownRows()) {
                if (row) {
                    rows.push_back(RowLabels(*row));
                }
            }
            state["ranking"] = {{"type", static_cast<int>(rank->CurrType())},
                                {"loading", rank->Loading()},
                                {"rows", std::move(rows)},
                                {"own", rank->MyRank ? RowLabels(*rank->MyRank) : nlohmann::json()}};
        }
        state["maxLevelPass"] = SeveCtrl::PlayerInfoStr()[GameInfoStr::MaxLevelPass];
        state["nickname"] = SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName];
        state["bestScore"] = SeveCtrl::PlayerInfo()[GameInfo::MaxGrade];
        state["server"] = g_server;
    }
    text = state.dump();
    return text.c_str();
}

int main(int argc, char** argv) {
    std::vector<const char*> args(argv, argv + argc);
    const std::string server = Take(HalvexServerParameter());
    if (!server.empty()) {
        std::string why;
        if (halvex::ServerLinkAllowed(server, Take(HalvexPageOrigin()), HALVEX_WEB_SERVER_ORIGINS, why)) {
            g_server = server;
            args.push_back("--server");
            args.push_back(g_server.c_str());
        } else {
            engine::Log::Error("page: the link's game server \"" + server.substr(0, 200) + "\" is refused (" +
                               why + "); playing with the game server in the page");
        }
    }
    return engine::App::Main(
        static_cast<int>(args.size()), args.data(),
        [](engine::App& app) {
            g_app = &app;
            return halvex::SetupGame(app, g_run);
        },
        halvex::GameFlags());
}
