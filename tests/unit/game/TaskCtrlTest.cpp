/*
 * Checks how tasks progress, get paid and survive a restart, and how the window over the latest
 * runs is kept. A test sets up a task list, posts TASK events as the game would during and after a
 * run, and reads the progress from the saved values and the completion from a flag on the game
 * controller. Paying a completed task grants its award and loads the next task in the list. Task
 * state and save tables are static, so the fixture resets or reloads them in a fixed order
 * whenever a player starts over.
 */
#include "game/data/TaskCtrl.h"

#include "LogCapture.h"
#include "game/base/CarSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/base/Task.h"
#include "game/core/GameMain.h"
#include "game/data/GradeQueue.h"
#include "game/data/SeveCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using halvex_test::LogCapture;

namespace {

// num is the goal or the number of runs, depending on the type. num1 is the value a run must reach
// or the lower bound of a range, or for the Add types the sum to reach, and num2 is the upper
// bound. The amount is a sum of gold, or the index of a car or theme.
ATask MakeTask(TaskType type, std::int32_t num, std::int32_t num1 = 0, std::int32_t num2 = 0,
               TaskAward award = TaskAward::Gold, std::int32_t amount = 10) {
    ATask t;
    t.TaskType = type;
    t.TaskNum = num;
    t.TaskNum1 = num1;
    t.TaskNum2 = num2;
    t.AwardType = award;
    t.TaskAward = amount;
    return t;
}

/// A game controller with a task list and the stored settings in a file of a fresh data
/// directory; the save controller is loaded before each test's own log capture starts.
class TaskWorld : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("halvex-task-" + std::to_string(getpid()) + "-" +
                                           info->test_suite_name() + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        OpenStore();
        // Six cars and six themes make index 4, used by the award test, a valid one.
        cars.Players.resize(6);
        game.MapColor.resize(6);
        holder = engine::GameObject::CreateDetached("GameMain");
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        GameMain::Ins = main;
        main->CarSetting = &cars;
        main->GameSetting = &game;
        main->LevelSetting = &levels;
        main->RacingSetting = &racing;
        main->Tasks = &tasks;
        // Records what the award window would show, so payments can be checked without any screen.
        TaskCtrl::CradeAwardUI = [this](TaskAward type, std::int32_t num, std::int32_t logo) {
            awards.emplace_back(type, num, logo);
        };
        LogCapture quiet; // the first play's notice about the missing ranking client
        SeveCtrl::Load();
    }

    // The award callback captures this fixture and has to be cleared before it dies. The run state
    // is shared as well and would otherwise leak into the next test.
    void TearDown() override {
        TaskCtrl::Reset();
        TaskCtrl::CradeAwardUI = nullptr;
        RunState::Current().Reset();
        GameMain::Ins = nullptr;
        holder.reset();
        store.reset();
        fs::remove_all(dir);
    }

    void OpenStore() {
        store = engine::SettingsStore::Open((dir / "settings.db").string());
        engine::SettingsStore::SetShared(store.get());
    }

    /// Quits and starts again on the same data directory, loading the saved task.
    void Restart() {
        TaskCtrl::Reset();
        SeveCtrl::Unload();
        store.reset();
        OpenStore();
        LogCapture quiet;
        // The saved id is read from the reopened store, which also loads the tables; the capture
        // above takes the notices from that.
        TaskCtrl::GetTask(Info(GameInfo::TaskId));
    }

    /// A fresh player whose task list is `list`, with its first task loaded.
    void Begin(std::vector<ATask> list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            list[i].TaskID = static_cast<std::int32_t>(i);
        }
        tasks.AllTask = std::move(list);
        TaskCtrl::Reset();
        // The store is wiped before the tables are loaded again, so progress of an earlier case
        // cannot come back. The task is loaded last because it reads its progress from those
        // tables.
        store->DeleteAll();
        SeveCtrl::Unload();
        {
            LogCapture quiet;
            SeveCtrl::Load();
        }
        // This flag lives on the game controller and not in the tables, so a reload does not clear
        // it.
        main->CurrTaskIsOver = false;
        TaskCtrl::GetTask(0);
    }

    static std::int32_t Info(GameInfo key) { return SeveCtrl::PlayerInfo()[key]; }

    // A value that is not given is left out of the message entirely, which differs from sending 0
    // or false. The message is a local object, and callers check the results as soon as this
    // returns.
    static void Post(std::optional<std::int32_t> num, std::optional<bool> over) {
        EventMessageArgs args;
        if (num) {
            args.AddOrReplaceMessage("num", *num);
        }
        if (over) {
            args.AddOrReplaceMessage("over", *over);
        }
        EventManager::PostEvent(EventKey::TASK, &args);
    }

    fs::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    CarSetting cars;
    GameSetting game;
    LevelSetting levels;
    RacingSetting racing;
    Task tasks;
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
    std::vector<std::tuple<TaskAward, std::int32_t, std::int32_t>> awards;
};

TEST_F(TaskWorld, EachTaskTypeFollowsItsRule) {
    // A step is a run start, a post during a run (the car or the flip scoring: "over" false) or
    // the endless settlement ("over" true); after each post, TaskCom and completion.
    enum Kind { NewRun, InRun, End };
    // One event in a case, with the progress and completion expected right after it. A run start
    // carries no expectations.
    struct Step {
        Kind kind;
        std::optional<std::int32_t> num = std::nullopt;
        std::int32_t taskCom = 0;
        bool complete = false;
    };
    struct Case {
        const char* name;
        ATask task;
        std::vector<Step> steps;
    };
    using T = TaskType;
    // Con types count runs in a row and fall back to 0 on a miss: with a limit of 100, scores 120,
    // 150, 90 and 130 give 1, 2, 0 and 1. Add types sum a sliding window: 400, 300 and 200 make
    // 900, then 500 pushes out 400 and gives 300 + 200 + 500 = 1000. Rng types include both
    // bounds, so 150 and 250 count and 260 resets. Values posted during a run change Con, Add and
    // Rng progress only at its end.
    const std::vector<Case> cases = {
        {"Grade keeps the best single score",
         MakeTask(T::Grade, 500),
         {{End, 300, 300}, {End, 200, 300}, {End, 600, 600, true}}},
        {"Run", MakeTask(T::Run, 300), {{End, 120, 120}, {End, 310, 310, true}}},
        {"Rotate ignores the end of the run",
         MakeTask(T::Rotate, 2),
         {{InRun, 1, 1}, {End, 9, 1}, {InRun, 2, 2, true}}},
        {"Fly", MakeTask(T::Fly, 15), {{InRun, 10, 10}, {InRun, 16, 16, true}}},
        {"Draw adds two and judges one", MakeTask(T::Draw, 3), {{End, {}, 2}, {End, {}, 4, true}}},
        {"Con_Grade breaks its streak",
         MakeTask(T::Con_Grade, 3, 100),
         {{End, 120, 1}, {End, 150, 2}, {End, 90, 0}, {End, 130, 1}}},
        {"Con_Run", MakeTask(T::Con_Run, 2, 400), {{End, 400, 1}, {End, 500, 2, true}}},
        {"Con_Rotate counts runs with a big enough jump",
         MakeTask(T::Con_Rotate, 2, 2),
         {{NewRun},
          {InRun, 1, 0},
          {InRun, 3, 0},
          {End, {}, 1},
          {NewRun},
          {InRun, 1, 1},
          {End, {}, 0},
          {NewRun},
          {InRun, 2, 0},
          {End, {}, 1},
          {NewRun},
          {InRun, 2, 1},
          {End, {}, 2, true}}},
        {"Con_Fly", MakeTask(T::Con_Fly, 1, 20), {{NewRun}, {InRun, 20, 0}, {End, {}, 1, true}}},
        {"Add_Grade without a value changes nothing", MakeTask(T::Add_Grade, 3, 100), {{End, {}, 0}}},
        {"Add_Run sums the last runs",
         MakeTask(T::Add_Run, 3, 1000),
         {{End, 400, 400}, {End, 300, 700}, {End, 200, 900}, {End, 500, 1000, true}}},
        {"Add_Rotate sums each run's turns",
         MakeTask(T::Add_Rotate, 2, 5),
         {{NewRun},
          {InRun, 2, 0},
          {InRun, 1, 0},
          {End, {}, 3},
          {NewRun},
          {InRun, 1, 3},
          {End, {}, 4},
          {NewRun},
          {InRun, 3, 4},
          {End, {}, 4},
          {NewRun},
          {InRun, 2, 4},
          {End, {}, 5, true}}},
        {"Add_Fly",
         MakeTask(T::Add_Fly, 2, 30),
         {{NewRun},
          {InRun, 10, 0},
          {InRun, 12, 0},
          {End, {}, 22},
          {NewRun},
          {InRun, 8, 22},
          {End, {}, 30, true}}},
        {"Rng_Grade",
         MakeTask(T::Rng_Grade, 2, 150, 250),
         {{End, 200, 1}, {End, 260, 0}, {End, 150, 1}, {End, 250, 2, true}}},
        {"Rng_Run", MakeTask(T::Rng_Run, 1, 500, 800), {{End, 900, 0}, {End, 700, 1, true}}},
        {"Rng_Rotate",
         MakeTask(T::Rng_Rotate, 1, 3, 3),
         {{NewRun}, {InRun, 4, 0}, {End, {}, 0}, {NewRun}, {InRun, 3, 0}, {End, {}, 1, true}}},
        {"Rng_Fly counts a run with one flight in range",
         MakeTask(T::Rng_Fly, 2, 10, 20),
         {{NewRun},
          {InRun, 25, 0},
          {InRun, 15, 0},
          {InRun, 30, 0},
          {End, {}, 1},
          {NewRun},
          {InRun, 25, 1},
          {InRun, 8, 1},
          {End, {}, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Begin({c.task});
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const Step& s = c.steps[i];
            SCOPED_TRACE("step " + std::to_string(i));
            if (s.kind == NewRun) {
                // Starting a run clears the turns gathered in the last one. Without it, turns of
                // an earlier run would count again for the Con, Add and Rng types.
                TaskCtrl::SetCurrStageTaskIsOver(false);
                continue;
            }
            Post(s.num, s.kind == End);
            EXPECT_EQ(Info(GameInfo::TaskCom), s.taskCom);
            EXPECT_EQ(main->CurrTaskIsOver, s.complete);
        }
    }
}

TEST_F(TaskWorld, AnUnknownTaskTypeIsReportedOnEveryPost) {
    Begin({MakeTask(static_cast<TaskType>(99), 1)});
    LogCapture log;
    Post(5, true);
    Post(5, false);
    // Two posts give two lines: the unknown type is neither remembered nor silenced, and the
    // progress stays at 0.
    EXPECT_EQ(log.TakeTexts(), (std::vector<std::string>{"王德发!~", "王德发!~"}));
    EXPECT_EQ(Info(GameInfo::TaskCom), 0);
    EXPECT_FALSE(main->CurrTaskIsOver);
}

// The entries of the window are saved along with their number. After the restart, 200 joins 400
// and 300, and 500 then pushes out 400, so the sum is 1000.
TEST_F(TaskWorld, TheWindowOfTheLastRunsSurvivesARestart) {
    Begin({MakeTask(TaskType::Add_Run, 3, 1000)});
    Post(400, true);
    Post(300, true);
    EXPECT_EQ(Info(GameInfo::CurrLenght), 2);

    Restart();
    ASSERT_TRUE(TaskCtrl::Run().GradeQueue);
    EXPECT_EQ(TaskCtrl::Run().GradeQueue->queue, (std::deque<std::int32_t>{400, 300}));
    Post(200, true);
    Post(500, true);
    EXPECT_EQ(Info(GameInfo::TaskCom), 1000);
    EXPECT_EQ(Info(GameInfo::CurrLenght), 3);
    EXPECT_TRUE(main->CurrTaskIsOver);
}

TEST_F(TaskWorld, PayingATaskGrantsItsAwardAndLoadsTheNext) {
    struct Case {
        TaskAward type;
        std::int32_t amount;
        // The expected gold after payment, starting from 40: an award of 250 gives 290, and other
        // awards leave it alone.
        std::int32_t gold;
        bool car;
        bool theme;
        std::vector<std::string> log;
    };
    const std::vector<Case> cases = {
        {TaskAward::Gold, 250, 290, false, false, {}},
        {TaskAward::Car, 4, 40, true, false, {}},
        {TaskAward::Theme, 4, 40, false, true, {}},
        {static_cast<TaskAward>(7), 4, 40, false, false, {"What Award?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // The goal of 500 is reached after two runs with 300 + 300 = 600, while the window still
        // has room for a third. The second task shows that the list moves on.
        Begin({MakeTask(TaskType::Add_Run, 3, 500, 0, c.type, c.amount), MakeTask(TaskType::Grade, 100)});
        // Set to 0 after Begin, which reloads the saved values, so that a 1 below can come only
        // from the payment.
        SeveCtrl::SeveInfo(GameInfo::IsShopOpen, 0);
        awards.clear();
        SeveCtrl::SeveInfo(GameInfo::Gold, 40);
        Post(300, true);
        Post(300, true);
        ASSERT_TRUE(main->CurrTaskIsOver);

        LogCapture log;
        TaskCtrl::Preform();
        // An unknown award is logged and grants nothing, but it is still shown and the list still
        // moves on.
        EXPECT_EQ(log.TakeTexts(), c.log);
        EXPECT_EQ(Info(GameInfo::Gold), c.gold);
        EXPECT_EQ(SeveCtrl::PlayerCar()[4], c.car);
        // The owned cars were reported (GameMain::SendCarSkin opens the shop).
        EXPECT_EQ(Info(GameInfo::IsShopOpen), c.car ? 1 : 0);
        EXPECT_EQ(SeveCtrl::Theme()[4], c.theme);
        EXPECT_EQ(awards,
                  (std::vector<std::tuple<TaskAward, std::int32_t, std::int32_t>>{{c.type, c.amount, 1}}));

        EXPECT_FALSE(main->CurrTaskIsOver);
        EXPECT_EQ(Info(GameInfo::TaskId), 1);
        EXPECT_EQ(Info(GameInfo::TaskCom), 0);
        EXPECT_EQ(Info(GameInfo::CurrLenght), 0);
        // The default of -1 tells a stored 0 from an absent key: the window entries are
        // overwritten with 0, not removed.
        EXPECT_EQ(store->GetInt("TaskInfo0", -1), 0);
        EXPECT_EQ(store->GetInt("TaskInfo1", -1), 0);
        EXPECT_EQ(TaskCtrl::Run().CurrTask.TaskID, 1);
        EXPECT_EQ(TaskCtrl::Run().CurrTask.TaskType, TaskType::Grade);
        // Loading the next task must not add a second handler, or each post would be counted
        // twice.
        EXPECT_EQ(EventManager::HandlerCount(EventKey::TASK), 1u);
        Post(100, true); // the next task progresses
        EXPECT_TRUE(main->CurrTaskIsOver);
    }
}

// Past the end of the list, the finished flag is set, the window is gone and the handler is
// removed, so later posts have no effect.
TEST_F(TaskWorld, AfterTheLastTaskNothingProgresses) {
    Begin({MakeTask(TaskType::Grade, 100)});
    Post(150, true);
    TaskCtrl::Preform();
    EXPECT_TRUE(TaskCtrl::Run().IsFinish);
    EXPECT_EQ(TaskCtrl::Run().CurrTask.TaskNum, 0);
    EXPECT_FALSE(TaskCtrl::Run().GradeQueue);
    EXPECT_EQ(EventManager::HandlerCount(EventKey::TASK), 0u);

    Post(1000, true);
    EXPECT_EQ(Info(GameInfo::TaskCom), 0);
    EXPECT_FALSE(main->CurrTaskIsOver);

    LogCapture log;
    TaskCtrl::Preform(); // nothing left to pay: the list does not start over
    EXPECT_EQ(log.TakeTexts().size(), 1u);
    // The id stays one past the last task, and the gold stays at the 10 of the single payment.
    // That saved id is how a restart knows that the list is finished.
    EXPECT_EQ(Info(GameInfo::TaskId), 1);
    EXPECT_EQ(Info(GameInfo::Gold), 10);

    Restart();
    EXPECT_TRUE(TaskCtrl::Run().IsFinish);
}

TEST_F(TaskWorld, ANewWindowDoesNotInheritTheLengthOfTheLastOne) {
    // A 3-run window is paid, then a 2-run window must sum exactly the last two runs, also
    // after a restart.
    Begin({MakeTask(TaskType::Add_Run, 3, 3), MakeTask(TaskType::Add_Run, 2, 1000000)});
    Post(1, true);
    Post(1, true);
    Post(1, true);
    TaskCtrl::Preform();
    // The new window holds two runs, so it gives 10 + 20 = 30 here and 20 + 40 = 60 after the
    // restart. With the old length of 3, the last sum would be 70.
    Post(10, true);
    Post(20, true);
    EXPECT_EQ(Info(GameInfo::TaskCom), 30);
    Restart();
    Post(40, true);
    EXPECT_EQ(Info(GameInfo::TaskCom), 60);
    EXPECT_EQ(TaskCtrl::Run().GradeQueue->queue, (std::deque<std::int32_t>{20, 40}));
}

TEST_F(TaskWorld, PayingAPlainTaskClearsOnlyTheStoredWindow) {
    Begin({MakeTask(TaskType::Grade, 5000)});
    Post(6000, true);
    TaskCtrl::Preform();
    // The goal of 5000 is a score and not a window length. Taking it for a length would write
    // entries 0 to 4999, so both ends are checked.
    EXPECT_FALSE(store->HasKey("TaskInfo0"));
    EXPECT_FALSE(store->HasKey("TaskInfo4999"));
}

TEST_F(TaskWorld, ARunStartClearsTheTurnsGatheredInTheLastRun) {
    TaskCtrl::Run().RotateOrFlyNum = 7;
    // Marking the stage as over keeps the gathered turns; it is the call with false, at the start
    // of a run, that clears them.
    TaskCtrl::SetCurrStageTaskIsOver(true);
    EXPECT_EQ(TaskCtrl::Run().RotateOrFlyNum, 7);
    TaskCtrl::SetCurrStageTaskIsOver(false);
    EXPECT_FALSE(TaskCtrl::CurrStageTaskIsOver());
    EXPECT_EQ(TaskCtrl::Run().RotateOrFlyNum, 0);
}

TEST(GradeQueue, KeepsTheNewestValuesUpToItsCapacity) {
    struct Case {
        const char* name;
        std::int32_t count;
        std::deque<std::int32_t> loaded;
        std::vector<std::int32_t> added;
        std::deque<std::int32_t> queue;
    };
    // A restored window of 5, 6, 7, 8 with room for two is cut to 7, 8, and adding 9 leaves 8, 9.
    // A capacity of 0 behaves like 1, so the window still holds the last value.
    const std::vector<Case> cases = {
        {"fills then drops the oldest", 3, {}, {1, 2, 3, 4}, {2, 3, 4}},
        {"a restored longer window is cut", 2, {5, 6, 7, 8}, {9}, {8, 9}},
        {"restored entries come first", 3, {5}, {6}, {5, 6}},
        {"no capacity keeps the last value", 0, {}, {5, 6}, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::deque<std::int32_t>> saved;
        // The loader supplies the starting entries and the saver gets the whole window after a
        // change. Both capture locals by reference, which are declared earlier and so outlive the
        // queue.
        GradeQueue q(
            c.count, [&] { return c.loaded; },
            [&](const std::deque<std::int32_t>& d) { saved.push_back(d); });
        for (std::int32_t v : c.added) {
            q.Add(v);
        }
        EXPECT_EQ(q.queue, c.queue);
        // One save per added value; restoring the window does not save it back.
        ASSERT_EQ(saved.size(), c.added.size());
        EXPECT_EQ(saved.back(), c.queue);
    }
}

// The sum of the two largest values does not fit in 32 bits, so it stops at the maximum instead of
// wrapping to a negative number.
TEST(GradeQueue, SumSaturatesAndAMissingLoaderStartsEmpty) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    GradeQueue big(
        3,
        [] {
            return std::deque<std::int32_t>{kMax, kMax};
        },
        nullptr);
    EXPECT_EQ(big.GetSum(), kMax);
    big.Add(-5); // no saver: nothing to call
    // The limit applies to the finished sum. Limiting after each entry would give kMax - 5 here.
    EXPECT_EQ(big.GetSum(), kMax);

    LogCapture log;
    // Without a loader, the queue reports it once, starts empty and then works as usual.
    GradeQueue none(2, nullptr, nullptr);
    EXPECT_TRUE(none.queue.empty());
    EXPECT_EQ(log.TakeTexts().size(), 1u);
    none.Add(4);
    EXPECT_EQ(none.GetSum(), 4);
}

} // namespace
