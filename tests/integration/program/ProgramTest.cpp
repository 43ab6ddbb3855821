// The built halvex program itself, as a player runs it: headless, a data directory of its own, a
// halvex-server on loopback with its own database, across process boundaries (restarts, SIGKILL,
// SIGTERM). What the program stores is read from its files with SQLite, as a next start reads it.

#include "GameSession.h"
#include "game/data/CommonTool.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/platform/App.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Small: the picture is never looked at, and drawing is most of a headless frame.
constexpr int kWidth = 90;
constexpr int kHeight = 160;

/// A program started with its output in a log file.
class Process {
public:
    Process(std::vector<std::string> args, const fs::path& log) : m_log(log) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Process() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return m_pid > 0; }
    void Signal(int sig) const {
        if (m_pid > 0) {
            ::kill(m_pid, sig);
        }
    }
    /// Waits for the end; the exit code, 128 + the signal of a killed one, or -1 after `seconds`.
    int Wait(double seconds) {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (m_pid > 0) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() > end) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }
    bool running() { return m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == 0; }
    std::string Log() const {
        std::ifstream in(m_log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t m_pid = -1;
    fs::path m_log;
};

/// Rows of a query on an SQLite file opened read-only, each column as text; nothing when the
/// file cannot be read.
std::optional<std::vector<std::vector<std::string>>> Query(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* stmt = nullptr;
    std::optional<std::vector<std::vector<std::string>>> rows;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK) {
        rows.emplace();
        int rc = 0;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                row.emplace_back(text ? text : "");
            }
            rows->push_back(std::move(row));
        }
        if (rc != SQLITE_DONE) {
            rows.reset();
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

using Stored = std::map<std::string, std::string>;

/// The player's stored values, as the next start reads them.
Stored ReadStored(const fs::path& dataDir) {
    Stored values;
    if (auto rows = Query(dataDir / "settings.db", "SELECT CAST(key AS TEXT), value FROM settings")) {
        for (auto& row : *rows) {
            values[row[0]] = row[1];
        }
    }
    return values;
}

long long Number(const Stored& s, const std::string& key) {
    auto it = s.find(key);
    return it == s.end() || it->second.empty() ? 0 : std::atoll(it->second.c_str());
}

/// "C_L" as one comparable number.
long long LevelOrder(const Stored& s, const std::string& key) {
    auto it = s.find(key);
    if (it == s.end()) {
        return 0;
    }
    const auto sep = it->second.find('_');
    return sep == std::string::npos
               ? 0
               : std::atoll(it->second.c_str()) * 1000 + std::atoll(it->second.c_str() + sep + 1);
}

bool Until(const std::function<bool()>& done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (Clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

/// Gift time left in minutes as stored at the last write ("0": ready).
double GiftMinutesLeft(const Stored& s) {
    return static_cast<double>(Number(s, "LastGiftTime")) / 600000000.0;
}

/// What a gift can pay: gold, cars ("Player{n}") and themes ("TheMe{n}").
Stored Prizes(const Stored& s) {
    Stored prizes;
    for (const auto& [key, value] : s) {
        if (key == "Gold" || key.starts_with("Player") || key.starts_with("TheMe")) {
            prizes[key] = value;
        }
    }
    return prizes;
}

/// Key presses in pulses: the car drives a few metres at a time and the run ends by the clock
/// or a crash (an endless run that ends is settled after its continue offer runs out).
std::string DriveInPulses() {
    std::string script;
    for (int i = 0; i < 60; ++i) {
        const int f = 60 + i * 20;
        script += "frame " + std::to_string(f) + " key space down\nframe " + std::to_string(f + 12) +
                  " key space up\n";
    }
    return script;
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        // The program must not find another server, analytics address or data folder.
        for (const char* name : {"HALVEX_SERVER", "HALVEX_ANALYTICS", "HALVEX_LANGUAGE", "HALVEX_WINDOW"}) {
            ::unsetenv(name);
        }
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->name());
        std::replace(name.begin(), name.end(), '/', '-');
        m_dir = fs::temp_directory_path() / ("halvex-program-" + name + "-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
    }
    void TearDown() override {
        if (m_server) {
            m_server->Signal(SIGTERM);
            EXPECT_EQ(m_server->Wait(20), 0) << "the server stops cleanly";
            m_server.reset();
        }
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(m_dir, ec);
        } else {
            std::cerr << "kept for inspection: " << m_dir << "\n";
        }
    }

    /// halvex-server on a free loopback port with its own database; its base address.
    std::string StartServer() {
        m_serverDb = m_dir / "server" / "halvex-server.db";
        fs::create_directories(m_serverDb.parent_path());
        m_server =
            std::make_unique<Process>(std::vector<std::string>{HALVEX_SERVER_EXE, "--listen", "127.0.0.1:0",
                                                               "--db", m_serverDb.string()},
                                      m_dir / "server.log");
        std::string base;
        Until(
            [&] {
                const std::string log = m_server->Log();
                const auto at = log.find("listening on 127.0.0.1:");
                if (at != std::string::npos) {
                    base = "http://127.0.0.1:" + std::to_string(std::atoi(log.c_str() + at + 23));
                }
                return !base.empty();
            },
            20);
        EXPECT_FALSE(base.empty()) << m_server->Log();
        return base;
    }

    /// Values an earlier session of the player left in `dataDir`.
    static void Seed(const fs::path& dataDir, const std::map<std::string, std::int32_t>& ints,
                     const std::map<std::string, std::string>& texts = {}) {
        auto store = engine::SettingsStore::Open((dataDir / "settings.db").string());
        for (const auto& [key, value] : ints) {
            store->SetInt(key, value);
        }
        for (const auto& [key, value] : texts) {
            store->SetString(key, value);
        }
    }

    /// Starts halvex on `dataDir` (headless, small, fixed step) with `extra` flags.
    std::unique_ptr<Process> Start(const fs::path& dataDir, std::vector<std::string> extra,
                                   const std::string& script = {}) {
        std::vector<std::string> args = {
            HALVEX_EXE,   "--headless", "--window",   std::to_string(kWidth) + "x" + std::to_string(kHeight),
            "--fixed-dt", "0.02",       "--data-dir", dataDir.string()};
        if (!script.empty()) {
            const fs::path file = m_dir / ("script-" + std::to_string(++m_launches) + ".txt");
            std::ofstream(file) << script;
            args.insert(args.end(), {"--script", file.string()});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        auto process = std::make_unique<Process>(args, m_dir / (dataDir.filename().string() + ".log"));
        EXPECT_TRUE(process->started());
        return process;
    }

    /// Runs halvex to its end (its --frames); false when it failed or took too long.
    bool RunToEnd(const fs::path& dataDir, std::vector<std::string> extra, const std::string& script = {}) {
        auto process = Start(dataDir, std::move(extra), script);
        const int code = process->Wait(120);
        EXPECT_EQ(code, 0) << process->Log();
        return code == 0;
    }

    /// The centre of the hall's gift box in window pixels (top-left origin) at the size the tests
    /// run the program, found on the hall as the program builds it.
    static std::pair<int, int> GiftBoxAt(const fs::path& scratch) {
        Seed(scratch, {{"IsAgainGame", 1}});
        halvex::GameSession session;
        engine::AppOptions options;
        options.headless = true;
        options.windowWidth = kWidth;
        options.windowHeight = kHeight;
        options.dataDir = scratch;
        EXPECT_TRUE(session.Start(options, false));
        session.Step(3);
        const engine::GameObject* box = engine::UIDriver(session.app().scene()).Find("btn_LiWu");
        EXPECT_NE(box, nullptr);
        const engine::Vec2 c = box ? engine::UIDriver::ScreenCenter(*box) : engine::Vec2{};
        return {static_cast<int>(c.x), kHeight - static_cast<int>(c.y)};
    }

    fs::path m_dir;
    fs::path m_serverDb;
    std::unique_ptr<Process> m_server;
    int m_launches = 0;
};

TEST_F(Program, TwoStartsAreOnePlayerAndTheSecondHallShowsWhatTheFirstEarned) {
    const std::string server = StartServer();
    const fs::path data = m_dir / "player";
    Seed(data, {{"IsAgainGame", 1}, {"IsEndlessToo", 1}}); // the tutorials were seen in an earlier session

    ASSERT_TRUE(RunToEnd(data, {"--server", server, "--seed", "3", "--start", "endless", "--frames", "3000"},
                         DriveInPulses()));
    const Stored first = ReadStored(data);
    ASSERT_GT(Number(first, "MaxGrade"), 0) << "the endless run was settled";
    std::string device;
    std::ifstream(data / "device-id") >> device;
    ASSERT_FALSE(device.empty()) << "the program keeps its identity in the data directory";
    const std::string machine = OrvelBasic::Common::CommonTool::GetMD5String(device);

    ASSERT_TRUE(RunToEnd(data, {"--server", server, "--seed", "4", "--frames", "300", "--screenshot",
                                (m_dir / "second-hall.png").string()}));
    const Stored second = ReadStored(data);
    EXPECT_EQ(Number(second, "Gold"), Number(first, "Gold"));
    EXPECT_EQ(Number(second, "MaxGrade"), Number(first, "MaxGrade"));

    m_server->Signal(SIGTERM);
    ASSERT_EQ(m_server->Wait(20), 0);
    m_server.reset();
    const auto players = Query(m_serverDb, "SELECT machine FROM players");
    ASSERT_TRUE(players);
    ASSERT_EQ(players->size(), 1u) << "one player on the server, not one per start";
    EXPECT_EQ((*players)[0][0], machine);
    const auto best =
        Query(m_serverDb, "SELECT value FROM bests JOIN players ON players.id = bests.player_id "
                          "WHERE rank_type = 1");
    ASSERT_TRUE(best && best->size() == 1u);
    EXPECT_EQ(std::atof((*best)[0][0].c_str()), static_cast<double>(Number(first, "MaxGrade")));
    // Both starts reported in, under the same identity.
    const auto records = Query(m_serverDb, "SELECT body FROM analytics ORDER BY seq");
    ASSERT_TRUE(records);
    int logins = 0;
    for (const auto& row : *records) {
        const auto json = nlohmann::json::parse(row[0], nullptr, false);
        ASSERT_FALSE(json.is_discarded());
        EXPECT_EQ(json.value("Machine", ""), machine);
        logins += json.value("MainKey", "") == "GameLogin";
    }
    EXPECT_EQ(logins, 2);
}

class GiftAfterAnExit : public Program, public ::testing::WithParamInterface<int> {};

TEST_P(GiftAfterAnExit, AnOpenedGiftIsNotOfferedAgain) {
    const auto [x, y] = GiftBoxAt(m_dir / "layout");
    const std::string server = StartServer();
    const fs::path data = m_dir / "player";
    Seed(data, {{"IsAgainGame", 1}, {"Gold", 0}}, {{"LastGiftTime", "0"}}); // the box is ready
    const std::string tap = "frame 30 touch 0 tap " + std::to_string(x) + " " + std::to_string(y) + "\n";

    const Stored before = ReadStored(data);
    auto first = Start(data, {"--server", server, "--frames", "1000000"}, tap);
    Stored opened;
    ASSERT_TRUE(Until(
        [&] {
            opened = ReadStored(data);
            return Prizes(opened) != Prizes(before);
        },
        60))
        << "the gift box paid nothing: " << first->Log();
    first->Signal(GetParam());
    EXPECT_EQ(first->Wait(20), 128 + GetParam());
    const Stored afterExit = ReadStored(data);

    // The next start: the same tap on the box finds it counting down.
    ASSERT_TRUE(RunToEnd(data, {"--server", server, "--frames", "100"}, tap));
    const Stored next = ReadStored(data);
    EXPECT_EQ(Prizes(next), Prizes(afterExit)) << "the gift paid again";
    EXPECT_GT(GiftMinutesLeft(next), 1) << "still counting down";
}

INSTANTIATE_TEST_SUITE_P(Signals, GiftAfterAnExit, ::testing::Values(SIGKILL, SIGTERM),
                         [](const auto& p) { return p.param == SIGKILL ? "SIGKILL" : "SIGTERM"; });

TEST_F(Program, KillsAtRandomMomentsNeverTakeAStoredValueBackOrLeaveItHalfDone) {
    const std::string server = StartServer();
    const fs::path data = m_dir / "player";
    // Level 0_3 is the next to pass: its first pass stores its stars and unlocks 0_4.
    Seed(data, {{"IsAgainGame", 1}, {"IsEndlessToo", 1}, {"TheKey", 20}},
         {{"MaxLevelPass", "0_3"}, {"CurrLevel", "0_3"}});
    const auto launch = [&](const fs::path& dir, bool level, int seed) {
        const std::string s = std::to_string(seed);
        return level ? Start(dir, {"--server", server, "--autopilot", "--start", "level:0_3", "--frames",
                                   "1000000", "--seed", s})
                     : Start(dir,
                             {"--server", server, "--start", "endless", "--frames", "1000000", "--seed", s},
                             DriveInPulses());
    };
    // How long each kind of run takes to store its outcome, so the kills land around that moment
    // (timed on a copy of the player, so the rounds still have the first pass ahead).
    const fs::path copy = m_dir / "timing";
    fs::create_directories(copy);
    fs::copy_file(data / "settings.db", copy / "settings.db");
    double storedAfter[2] = {0, 0};
    for (const bool level : {true, false}) {
        const Stored before = ReadStored(copy);
        const auto start = Clock::now();
        auto game = launch(copy, level, 100);
        ASSERT_TRUE(Until(
            [&] {
                const Stored now = ReadStored(copy);
                return level ? Number(now, "0_3") > 0 : Number(now, "MaxGrade") > Number(before, "MaxGrade");
            },
            90))
            << (level ? "the level was not passed: " : "the endless run was not settled: ") << game->Log();
        storedAfter[level ? 1 : 0] = std::chrono::duration<double>(Clock::now() - start).count();
        game->Signal(SIGKILL);
        game->Wait(20);
    }

    std::mt19937 random(20260103);
    // What only grows: gold and the best score (endless), the level's stars and the furthest
    // level passed.
    const std::vector<std::string> growing = {"Gold", "MaxGrade", "0_3"};
    Stored last = ReadStored(data);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool level = round % 2 == 0;
        const double t = storedAfter[level ? 1 : 0];
        auto game = launch(data, level, round);
        std::this_thread::sleep_for(
            std::chrono::duration<double>(std::uniform_real_distribution<double>(0.5 * t, 1.3 * t)(random)));
        game->Signal(SIGKILL);
        ASSERT_EQ(game->Wait(20), 128 + SIGKILL);

        const auto check = Query(data / "settings.db", "PRAGMA integrity_check");
        ASSERT_TRUE(check && !check->empty());
        EXPECT_EQ((*check)[0][0], "ok");
        const Stored now = ReadStored(data);
        for (const std::string& key : growing) {
            EXPECT_GE(Number(now, key), Number(last, key)) << key << " went back";
        }
        EXPECT_GE(LevelOrder(now, "MaxLevelPass"), LevelOrder(last, "MaxLevelPass"));
        // A pass stores its stars and the level it unlocks together.
        EXPECT_EQ(Number(now, "0_3") > 0, LevelOrder(now, "MaxLevelPass") >= 4) << "a pass half stored";
        last = now;
    }
}

TEST_F(Program, TheAutopilotPlaysThroughTheFirstLevelsTutorialAndPassesIt) {
    const std::string server = StartServer();
    const fs::path data = m_dir / "new-player"; // nothing in it: a first start
    auto game = Start(data, {"--server", server, "--autopilot", "--frames", "1000000"});
    ASSERT_TRUE(Until([&] { return LevelOrder(ReadStored(data), "MaxLevelPass") >= 1; }, 90))
        << "the first level was not passed: " << game->Log();
    EXPECT_GT(Number(ReadStored(data), "0_0"), 0) << "its stars are stored";
    game->Signal(SIGKILL);
    game->Wait(20);
}

} // namespace
