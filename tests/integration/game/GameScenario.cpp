/*
 * Drives a headless game for the tests: a launch description is turned into saved settings and
 * program options, the session is started, and the game then advances only when a test asks for
 * frames. A probe subscribed to the whole event bus outlives the separate launches of a test, so
 * its record runs on across a restart until it is cleared. Start comes before any call that steps
 * or reads the game. Stop ends a launch and also checks that the game's objects left no handlers
 * on the bus.
 */
#include "GameScenario.h"

#include "GameApp.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/data/SeveCtrl.h"
#include "game/ui/ScreenDriver.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/Scene.h"
#include "engine/input/Input.h"
#include "engine/platform/App.h"
#include "engine/render/Camera.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace halvex_test {

// The handler is kept beside its key because unregistering takes both.
struct EventProbe::Registration {
    EventKey key;
    EventHandler handler;
};

EventProbe::EventProbe() {
    for (EventKey key : EventKey::All) {
        // The post is recorded before the watcher runs, so a watcher reading events() already
        // finds it there. The lambda holds `this`, which is why the destructor has to unregister
        // every handler.
        EventHandler handler = EventManager::RegisterEvent(key, [this, key](EventMessageArgs* args) {
            m_events.push_back({std::string(key.Text()), engine::Time::FrameCount()});
            if (m_watcher) {
                m_watcher(key, args);
            }
        });
        m_registrations.push_back({key, std::move(handler)});
    }
}

EventProbe::~EventProbe() {
    for (const Registration& r : m_registrations) {
        EventManager::UnRegisterEvent(r.key, r.handler);
    }
}

void PrintTo(const EventProbe::Event& e, std::ostream* os) {
    *os << e.name << "@" << e.frame;
}

int EventProbe::Count(EventKey key) const {
    int n = 0;
    for (const Event& e : m_events) {
        n += e.name == key.Text() ? 1 : 0;
    }
    return n;
}

// A `from` past the end gives an empty list. That covers callers passing size() - 2: with one
// event recorded the unsigned result wraps to a huge index and the loop never runs.
std::vector<std::string> EventProbe::Names(std::size_t from) const {
    std::vector<std::string> names;
    for (std::size_t i = from; i < m_events.size(); ++i) {
        names.push_back(m_events[i].name);
    }
    return names;
}

// Defined here because the header only forward-declares ScreenDriver, and destroying its
// unique_ptr needs the complete type.
GameScenario::GameScenario() = default;
GameScenario::~GameScenario() = default;

void GameScenario::SetUp() {
    // The embedded server, whatever the environment says.
    ::unsetenv("HALVEX_SERVER");
    ::unsetenv("HALVEX_ANALYTICS");
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    std::replace(name.begin(), name.end(), '/', '-'); // parameterised names have slashes
    // The process id keeps test processes running side by side out of each other's files; a
    // leftover directory of the same name is emptied first.
    m_dir =
        std::filesystem::temp_directory_path() / ("halvex-game-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(m_dir);
    std::filesystem::create_directories(m_dir);
    m_probe = std::make_unique<EventProbe>();
}

void GameScenario::TearDown() {
    // Must precede the probe's reset: the game shuts down while the probe still listens, and the
    // handler check then expects exactly one per key.
    Stop();
    m_probe.reset();
    std::error_code ec;
    // The error_code overload does not throw, so a failed clean-up cannot fail the test.
    std::filesystem::remove_all(m_dir, ec);
}

bool GameScenario::Start(const Launch& launch) {
    Stop();
    // Input state is static, so a key still held by the previous launch would otherwise carry
    // over.
    engine::Input::Reset();
    m_dataDir = launch.dataSubdir.empty() ? m_dir : m_dir / launch.dataSubdir;
    std::filesystem::create_directories(m_dataDir);
    if (launch.returningPlayer || !launch.saved.empty() || !launch.savedText.empty()) {
        // Scoped to this block, so the store handle is gone before the session starts on the same
        // directory.
        auto store = engine::SettingsStore::Open((m_dataDir / "settings.db").string());
        if (launch.returningPlayer) {
            store->SetInt("IsAgainGame", 1);
        }
        for (const auto& [key, value] : launch.saved) {
            store->SetInt(SeveCtrl::KeyName(key), value);
        }
        for (const auto& [key, value] : launch.savedText) {
            store->SetString(SeveCtrl::KeyName(key), value);
        }
    }

    engine::AppOptions options;
    options.headless = true;
    options.windowWidth = launch.width;
    options.windowHeight = launch.height;
    options.dataDir = m_dataDir;
    options.fixedDt = kFrameSeconds;
    options.fixedDtSet = true;
    options.seed = launch.seed;
    if (launch.autopilot) {
        options.extra["--autopilot"] = "";
    }
    if (!launch.language.empty()) {
        options.extra["--language"] = launch.language;
    }
    if (!launch.server.empty()) {
        options.extra["--server"] = launch.server;
    }
    if (!launch.start.empty()) {
        options.extra["--start"] = launch.start;
    }
    // Applied after the named fields, so a flag given here replaces the same one set above;
    // "--script" is set later and wins over both.
    for (const auto& [flag, value] : launch.flags) {
        options.extra[flag] = value;
    }
    if (!launch.script.empty()) {
        const auto file = m_dataDir / "input.txt";
        // The temporary stream closes at the end of the statement, so the script is fully written
        // before the game starts.
        std::ofstream(file) << launch.script;
        options.extra["--script"] = file.string();
    }

    if (!m_session.Start(std::move(options), launch.drawWorld)) {
        ADD_FAILURE() << "the game cannot be started as the program starts it";
        return false;
    }
    if (launch.fixedPropClock) {
        // Before the first frame, so every piece of the launch draws from it.
        MapCtrl::NowTicks = [] { return std::int64_t{638000000000000000}; };
    }
    return true;
}

void GameScenario::Stop() {
    // Read before the shutdown, so the handler check runs only when a game was really stopped.
    const bool stopped = m_session.running();
    // The driver was built on this launch's scene and UI manager, so it goes before they do;
    // Screens() makes a new one for the next launch.
    m_screens.reset();
    m_session.Stop();
    if (stopped) {
        // Every component unregisters its handlers when it goes: only the probe still listens
        // (and the task logic, static, to "TASK").
        for (EventKey key : EventKey::All) {
            if (key == EventKey::TASK) {
                continue;
            }
            EXPECT_EQ(EventManager::HandlerCount(key), m_probe ? 1u : 0u)
                << "a handler of a destroyed object still listens to " << key.Text();
        }
    }
}

OrvelBasic::UI::ScreenDriver& GameScenario::Screens() {
    if (!m_screens) {
        m_screens = std::make_unique<OrvelBasic::UI::ScreenDriver>(m_session.app().scene(), *Main().UIMgr);
    }
    return *m_screens;
}

bool GameScenario::Frames(int frames) {
    for (int i = 0; i < frames; ++i) {
        if (!m_session.app().Step()) {
            return false;
        }
    }
    return true;
}

// `done` is tested before each frame and once more after the last: maxFrames 10 means at most 10
// frames and 11 tests, and 0 tests once without stepping. A program that stops gives false without
// another test.
bool GameScenario::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        if (done()) {
            return true;
        }
        if (!m_session.app().Step()) {
            return false;
        }
    }
    return done();
}

bool GameScenario::WaitFor(const std::function<bool()>& done, double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end || !m_session.app().Step()) {
            return done();
        }
        // Gives real time to the replies instead of racing through frames: at 1 ms or more per
        // pass, a 10 second wait runs about 10000 frames at most.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Counts from the probe's last Clear, not from this call: waiting for a second game over takes
// count 2, and a count already reached returns without running a frame.
bool GameScenario::RunUntilEvent(EventKey key, int maxFrames, int count) {
    return RunUntil([&] { return m_probe->Count(key) >= count; }, maxFrames);
}

void GameScenario::PostRun(EventKey key, GameMain::GameMode mode, std::int32_t units, std::uint8_t level) {
    EventMessageArgs args;
    args.AddOrReplaceMessage("mode", mode);
    args.AddOrReplaceMessage("units", units);
    args.AddOrReplaceMessage("level", level);
    EventManager::PostEvent(key, &args);
}

GameMain& GameScenario::Main() {
    return *GameMain::Ins;
}

} // namespace halvex_test
