// halvex as a web page: the game, its frames driven by the browser. The page's query string is
// not read yet: the game starts with its stored settings.

#include "GameApp.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/ui/Button.h"
#include "engine/ui/UIDriver.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <emscripten.h>
#include <string>

namespace {

// Lives as long as the page: the browser calls the frames after main has returned.
halvex::GameRun g_run;
engine::App* g_app = nullptr;

} // namespace

/// What a page check asks the running game (tools/web/browser-test.mjs), as JSON: the visible
/// screens (top-most first), whether the game is paused, the centre of each active button in canvas
/// pixels (top-left origin: divided by the page's pixel ratio it is where a finger touches it) and
/// the stored progress, and the car's tilt (degrees, counter-clockwise) and whether it is on the ground. It
/// only reads; the text lives until the next call.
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
        state["maxLevelPass"] = SeveCtrl::PlayerInfoStr()[GameInfoStr::MaxLevelPass];
    }
    text = state.dump();
    return text.c_str();
}

int main(int argc, char** argv) {
    return engine::App::Main(
        argc, argv,
        [](engine::App& app) {
            g_app = &app;
            return halvex::SetupGame(app, g_run);
        },
        halvex::GameFlags());
}
