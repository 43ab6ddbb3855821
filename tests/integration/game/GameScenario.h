#pragma once

#include "GameSession.h"
#include "game/base/EventKey.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class EventMessageArgs;
namespace engine {
class App;
}
namespace halvex {
struct GameRun;
}
namespace OrvelBasic::UI {
class ScreenDriver;
}

namespace halvex_test {

/// Listens to every event name of the bus and records each post: its name and the frame it came
/// in. Registered before the game runs, unregistered when destroyed.
class EventProbe {
public:
    struct Event {
        std::string name;
        std::int64_t frame = 0;
        bool operator==(const Event&) const = default;
    };
    /// Sees each post while it is delivered (the payload is still readable then).
    using Watcher = std::function<void(EventKey key, EventMessageArgs* args)>;

    EventProbe();
    ~EventProbe();
    EventProbe(const EventProbe&) = delete;
    EventProbe& operator=(const EventProbe&) = delete;

    const std::vector<Event>& events() const { return m_events; }
    /// Posts of `key` so far.
    int Count(EventKey key) const;
    /// The names in posting order, starting at post `from`.
    std::vector<std::string> Names(std::size_t from = 0) const;
    void Clear() { m_events.clear(); }
    void Watch(Watcher watcher) { m_watcher = std::move(watcher); }

private:
    struct Registration;
    std::vector<Registration> m_registrations;
    std::vector<Event> m_events;
    Watcher m_watcher;
};

/// "NAME@FRAME" in test messages.
void PrintTo(const EventProbe::Event& e, std::ostream* os);

/// How a scenario launches the game.
struct Launch {
    std::int32_t seed = 7;
    bool autopilot = false;      ///< the automatic driver plays (GameRun::driver)
    bool returningPlayer = true; ///< stored IsAgainGame = 1 first: no first-play level start
    std::string script;          ///< scripted input (text of a script file), empty for none
    std::string start;           ///< the program's --start value, empty for none
    /// The endless pieces draw their props from the wall clock's ticks; a fixed clock makes the
    /// draw the same in every run.
    bool fixedPropClock = true;
    /// False: the cameras see no layer, so the world is not drawn (the screens still are). The
    /// backdrop and the tracks cost most of a headless frame, and no scenario looks at them.
    bool drawWorld = false;
    /// Window size in pixels; small by default, so drawing costs little.
    int width = 90;
    int height = 160;
    /// A folder inside the test's directory to use as the data directory; empty: the directory.
    std::string dataSubdir;
    /// Saved values written before the start, as an earlier session of the player left them.
    std::vector<std::pair<GameInfo, std::int32_t>> saved;
    std::vector<std::pair<GameInfoStr, std::string>> savedText;
    /// The program's --language ("Chinese", "English"); empty: the scene's.
    std::string language;
    /// Further program flags and their values, as on the command line (e.g. {"--shop", "on"}).
    std::vector<std::pair<std::string, std::string>> flags;
    /// The program's --server (a game server's base address); empty: the embedded server.
    std::string server;
};

/// One game, as the program runs it: an engine::App, headless with a fixed frame time of one
/// physics step, started by halvex::GameSession (the program's own start-up) against the embedded server, in
/// a data directory of the test's own. Relaunching on the same directory is a restart of the program: each
/// launch has a run state of its own.
class GameScenario : public ::testing::Test {
protected:
    static constexpr double kFrameSeconds = 0.02;

    GameScenario();
    ~GameScenario() override;

    void SetUp() override;
    void TearDown() override;

    /// Starts the game (stopping a running one first); false (with a test failure) when it cannot
    /// be set up. Test clocks set after the last Stop stay set.
    bool Start(const Launch& launch = {});
    /// Sends application quit and shuts the game down, as leaving the program does; then resets
    /// the test clocks.
    void Stop();

    /// Runs `frames` frames; false when the program stopped.
    bool Frames(int frames);
    /// Runs frames until `done` holds, at most `maxFrames`; true when it held.
    bool RunUntil(const std::function<bool()>& done, int maxFrames);
    /// Runs frames until `done` holds, for at most `seconds` of real time: replies of the server
    /// come in real time, whatever the game's frame time.
    bool WaitFor(const std::function<bool()>& done, double seconds);
    /// Runs until `key` has been posted `count` times in all, at most `maxFrames` frames.
    bool RunUntilEvent(EventKey key, int maxFrames, int count = 1);

    /// Posts a run event with "mode", "units" and "level", as the screens do.
    static void PostRun(EventKey key, GameMain::GameMode mode, std::int32_t units = 0,
                        std::uint8_t level = 0);

    GameMain& Main();
    engine::App& App() { return m_session.app(); }
    halvex::GameRun& Run() { return m_session.run(); }
    /// The data directory of the current (or last) launch.
    const std::filesystem::path& DataDir() const { return m_dataDir; }
    /// The test's own directory (removed when the test ends); data directories go inside it.
    const std::filesystem::path& TestDir() const { return m_dir; }
    EventProbe& Probe() { return *m_probe; }
    /// Presses buttons of the game's open screens by name, as a player's taps (made at the first
    /// call of a launch).
    OrvelBasic::UI::ScreenDriver& Screens();

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_dataDir;
    std::unique_ptr<EventProbe> m_probe;
    halvex::GameSession m_session;
    std::unique_ptr<OrvelBasic::UI::ScreenDriver> m_screens;
};

} // namespace halvex_test
