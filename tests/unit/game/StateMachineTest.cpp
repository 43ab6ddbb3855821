/*
 * Checks the order of calls in the delegate, the keyed state machine, the logic blocks and the
 * event-driven machine, together with the parameters that drive its transitions. The test states
 * write into one journal, so the sequence of enter, update, exit and unload calls can be compared
 * as a whole. The keyed machine and the blocks are updated directly by the test, while the
 * event-driven machine runs from a static tick event that a scene component raises in the frame
 * loop. The block manager, the tick event and the parameters are shared by the whole process, so
 * tests clear or set what they depend on.
 */
#include "game/common/StateMachine.h"

#include "LogCapture.h"
#include "game/common/CacheCenter.h"
#include "game/common/Delegate.h"
#include "game/common/LogHelper.h"
#include "game/common/LogicBlockMgr.h"
#include "game/common/XDebug.h"
#include "game/common/fsm/ParameterManager.h"
#include "game/common/fsm/StateMachine.h"
#include "game/common/fsm/StateUpdate.h"
#include "game/common/fsm/Transition.h"

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace common = OrvelBasic::Common;
namespace fsm = OrvelBasic::FSM;

namespace {

// Compares whole texts, so a log line has to match including its channel prefix.
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// ---- Delegate ------------------------------------------------------------------------------

TEST(Delegate, RemovesTheLastRunAndCallsASnapshot) {
    std::vector<std::string> calls;
    common::Delegate<> a([&] { calls.push_back("a"); });
    common::Delegate<> b([&] { calls.push_back("b"); });
    common::Delegate<> list;
    list += a;
    list += b;
    list += a;
    // Takes a, b, a to a, b. Removing the first one instead would leave b, a, which the journal
    // would show.
    list -= a; // the last "a" goes
    list();
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b"}));

    common::Delegate<> ab;
    ab += a;
    ab += b;
    // Matches a and b as neighbours in that order and removes both, which leaves the list empty,
    // and an empty delegate tests as false.
    list -= ab; // a run of two
    EXPECT_FALSE(list);
    list -= b; // absent: nothing
    EXPECT_FALSE(list);

    // Changes made during a call take effect from the next call.
    calls.clear();
    common::Delegate<> self;
    // The handler adds to the very delegate that is being called. Without a snapshot b would run
    // in the same call, or the growing list could upset the iteration.
    common::Delegate<> adder([&] {
        calls.push_back("adder");
        self += b;
    });
    self += adder;
    self();
    EXPECT_EQ(calls, std::vector<std::string>{"adder"});
}

// ---- Keyed state machine ---------------------------------------------------------------------

class Keyed : public common::StateBase<int> {
public:
    // The journal is held by reference and shared between states, which is what puts their calls
    // into one order. It has to outlive their last call.
    Keyed(int id, std::vector<std::string>& journal) : m_journal(journal) { Id = id; }
    void OnEnter() override { m_journal.push_back("enter " + std::to_string(Id)); }
    void OnUpdate() override { m_journal.push_back("update " + std::to_string(Id)); }
    void OnEnd() override { m_journal.push_back("end " + std::to_string(Id)); }

private:
    std::vector<std::string>& m_journal;
};

class KeyedMachineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Sets up the log channels that the messages about unknown and duplicate ids go through.
        LogHelper::Init();
        machine.AddState(std::make_shared<Keyed>(1, journal));
        machine.AddState(std::make_shared<Keyed>(2, journal));
    }
    // The log setting is global and would otherwise carry over into later tests.
    void TearDown() override { XDebug::SetLogActive(LogHelper::NOLOG); }

    common::StateMachine<int> machine;
    std::vector<std::string> journal;
    halvex_test::LogCapture log;
};

TEST_F(KeyedMachineTest, SwitchesWithEndThenEnterAndIgnoresTheCurrentId) {
    // With no current state the id reads as the key type's default, 0 for int, so 0 is a poor
    // choice for a real state.
    EXPECT_EQ(machine.StateId(), 0);
    machine.GoState(1);
    machine.OnUpdate();
    machine.GoState(1); // the current id: no end, no enter
    machine.GoState(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 1", "update 1", "end 1", "enter 2"}));
    EXPECT_EQ(machine.StateId(), 2);
    // A state gets its pointer to the machine from the machine, so it can ask for a switch itself.
    EXPECT_EQ(machine.CurState()->Machine, &machine);
}

TEST_F(KeyedMachineTest, UnknownAndDuplicateIdsAreLoggedAndChangeNothing) {
    machine.GoState(1);
    journal.clear();
    // Has the same id as the state that is already current, so the machine must keep the first
    // one.
    auto impostor = std::make_shared<Keyed>(1, journal);
    machine.AddState(impostor);
    machine.GoState(7);
    auto texts = log.TakeTexts();
    EXPECT_TRUE(Contains(texts, "[sys]StateMachine Contains State:1"));
    EXPECT_TRUE(Contains(texts, "[dev1]StateMachine no state:7"));
    EXPECT_EQ(machine.StateId(), 1);
    // The refused state was not attached: it has no pointer to a machine that does not know it.
    EXPECT_EQ(impostor->Machine, nullptr);
    EXPECT_TRUE(journal.empty());

    XDebug::SetLogActive(LogHelper::NOLOG); // the channels closed: silent
    machine.AddState(impostor);
    machine.GoState(7);
    EXPECT_TRUE(log.TakeTexts().empty());
}

TEST_F(KeyedMachineTest, RemovingTheCurrentStateLeavesNoneAndNoEndLater) {
    machine.GoState(1);
    // Removal drops the state without calling OnEnd, now or at the next switch. The journal below
    // therefore goes from enter 1 straight to enter 2, and cleanup that relies on OnEnd does not
    // happen this way.
    machine.RemoveState(1);
    EXPECT_EQ(machine.CurState(), nullptr);
    EXPECT_EQ(machine.StateId(), 0);
    machine.OnUpdate(); // nothing current: nothing runs
    machine.GoState(2);
    EXPECT_EQ(journal, (std::vector<std::string>{"enter 1", "enter 2"}));
    // An unknown id leaves the current state alone, so state 2 stays.
    machine.GoState(1); // gone
    EXPECT_EQ(machine.StateId(), 2);
    machine.ResetState();
    EXPECT_EQ(machine.CurState(), nullptr);
}

// ---- Logic blocks ----------------------------------------------------------------------------

class Block : public common::LogicBlockBase {
public:
    Block(std::string name, std::vector<std::string>& journal) : m_journal(journal) { Id = std::move(name); }
    void OnEnter() override {
        // The pointer form of any_cast gives null when the parameter is empty or of another type,
        // where the other form would throw. The parameter has to be read here, because Goto
        // empties it once the switch is done.
        auto* p = std::any_cast<std::string>(&common::LogicBlockMgr::Parameter());
        m_journal.push_back("enter " + Id + (p ? " with " + *p : ""));
    }
    void OnUpdate() override {
        m_journal.push_back("update " + Id);
        // The base call steps the block's cache; without it the queued entries would not become
        // ready.
        LogicBlockBase::OnUpdate();
    }
    void OnEnd() override {
        m_journal.push_back("end " + Id);
        // The base call empties the cache. The journal line is written first, so end comes before
        // the unloads in the expected order.
        LogicBlockBase::OnEnd();
    }

private:
    std::vector<std::string>& m_journal;
};

/// A cache entry that says when it is unloaded.
class Noted : public common::CacheBase {
public:
    Noted(std::string key, std::vector<std::string>& journal)
        : CacheBase(std::move(key)), m_journal(journal) {}
    // Writes the key, so the test can see both that an entry was unloaded and in which order.
    void OnUnload() override { m_journal.push_back("unload " + Key()); }

private:
    std::vector<std::string>& m_journal;
};

class LogicBlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        menu = std::make_shared<Block>("Menu", journal);
        play = std::make_shared<Block>("Play", journal);
        common::LogicBlockMgr::AddState(menu);
        common::LogicBlockMgr::AddState(play);
    }
    // The manager is static and would keep blocks that refer to the journal of a destroyed
    // fixture.
    void TearDown() override { common::LogicBlockMgr::Clear(); }

    std::vector<std::string> journal;
    std::shared_ptr<Block> menu, play;
};

TEST_F(LogicBlockTest, GotoPassesTheParameterOnceAndTheSameNameKeepsIt) {
    common::LogicBlockMgr::Parameter() = std::string("level 3");
    EXPECT_EQ(common::LogicBlockMgr::Goto("Menu"), menu.get());
    EXPECT_FALSE(common::LogicBlockMgr::Parameter().has_value());

    // Going to the current block is no switch, so OnEnter does not run and the parameter is not
    // used up. It waits for the next real switch and reaches Play.
    common::LogicBlockMgr::Parameter() = std::string("kept");
    EXPECT_EQ(common::LogicBlockMgr::Goto("Menu"), menu.get()); // no switch
    EXPECT_EQ(std::any_cast<std::string>(common::LogicBlockMgr::Parameter()), "kept");
    EXPECT_EQ(common::LogicBlockMgr::Goto("Play"), play.get());
    EXPECT_EQ(journal,
              (std::vector<std::string>{"enter Menu with level 3", "end Menu", "enter Play with kept"}));
}

TEST_F(LogicBlockTest, LeavingABlockEmptiesItsStartedCache) {
    menu->cc = std::make_unique<common::CacheCenter>();
    menu->cc->AddReadyCache(std::make_shared<Noted>("icon", journal));
    menu->cc->AddReadyCache(std::make_shared<Noted>("music", journal));
    common::LogicBlockMgr::Goto("Menu");
    // Queued entries do not count as a cache until StartDown is called.
    EXPECT_FALSE(menu->HaveCache());
    menu->cc->StartDown();
    EXPECT_TRUE(menu->HaveCache());
    common::LogicBlockMgr::OnUpdate(); // the block's update steps its cache
    // One update makes one entry ready: icon can be fetched while music is still waiting and gives
    // null. Asking for icon with the wrong type gives null as well.
    ASSERT_NE(menu->GetRes<Noted>("icon"), nullptr);
    EXPECT_EQ(menu->GetRes<Noted>("music"), nullptr);
    EXPECT_EQ(menu->GetRes<common::CacheCenter>("icon"), nullptr);

    journal.clear();
    common::LogicBlockMgr::Goto("Play");
    // The unloads come between the end of the old block and the start of the new one, in the order
    // the entries were added. Music is unloaded although it was not ready yet.
    EXPECT_EQ(journal, (std::vector<std::string>{"end Menu", "unload icon", "unload music", "enter Play"}));
    // The closed block is remembered until the next update, which clears it at the end of this
    // test.
    EXPECT_EQ(common::LogicBlockMgr::LastCloseBlock(), menu.get());
    EXPECT_FALSE(menu->clearing);
    EXPECT_FALSE(menu->HaveCache());
    EXPECT_EQ(menu->GetRes<Noted>("icon"), nullptr);
    journal.clear();
    common::LogicBlockMgr::OnUpdate(); // the cache reported its end: forgotten, not updated
    EXPECT_EQ(journal, std::vector<std::string>{"update Play"});
    EXPECT_EQ(common::LogicBlockMgr::LastCloseBlock(), nullptr);
}

// ---- Event-driven machines -----------------------------------------------------------------

/// A scene with a StateUpdate, frames of 0.1 s, and an empty update tick around each test.
class FsmTest : public ::testing::Test {
protected:
    // The tick event is static, so handlers left by another test would run here. The scene is made
    // current before the ticker is created, because Create puts new objects into the current
    // scene.
    void SetUp() override {
        fsm::StateUpdate::updateEvent = {};
        scene.MakeCurrent();
        ticker = engine::GameObject::Create("StateUpdate")->AddComponent<fsm::StateUpdate>();
    }
    void TearDown() override { fsm::StateUpdate::updateEvent = {}; }

    // The handlers capture this, so the states must not be run after the fixture is gone. The name
    // is copied into them. A state entered at the start of the machine has no predecessor, shown
    // as a dash.
    std::shared_ptr<fsm::State> MakeState(const std::string& name) {
        auto s = std::make_shared<fsm::State>(name);
        s->OnStateEnter() += [this, name](fsm::IState* from) {
            journal.push_back("enter " + name + " from " + (from ? from->StateName() : "-"));
        };
        s->OnStateExit() +=
            [this, name](fsm::IState* to) { journal.push_back("exit " + name + " to " + to->StateName()); };
        s->OnStateUpdate() += [this, name] { journal.push_back("update " + name); };
        return s;
    }

    engine::Scene scene;
    // Refers to the scene and is therefore declared after it.
    engine::Loop loop{scene};
    fsm::StateUpdate* ticker = nullptr;
    std::vector<std::string> journal;
};

TEST_F(FsmTest, StatesJoinTheMachineAndOnlyIdleOnesLeaveIt) {
    fsm::StateMachine machine("Car");
    auto idle = MakeState("Idle");
    auto drive = MakeState("Drive");
    machine.AddState(idle);
    machine.AddState(drive);
    machine.AddState(idle); // present: ignored
    machine.AddState(nullptr);
    EXPECT_EQ(machine.AllStates().size(), 2u);
    // The first state added becomes the default, and starting the machine makes it the current
    // one.
    EXPECT_EQ(machine.Default(), idle);
    EXPECT_EQ(drive->Parent(), &machine);
    EXPECT_EQ(machine.FindStateWithName("Drive"), drive.get());

    halvex_test::LogCapture log;
    EXPECT_EQ(machine.FindStateWithName("Fly"), nullptr);
    EXPECT_EQ(log.TakeTexts(), std::vector<std::string>{"未找到Fly名称的状态"});

    machine.MachineStart();
    EXPECT_EQ(machine.Current(), idle);
    // Removal is refused for the current state, for null and for a state that belongs to no
    // machine. An idle state is removed and loses its link to the parent.
    EXPECT_FALSE(machine.RemoveState(idle.get())); // current
    EXPECT_FALSE(machine.RemoveState(nullptr));
    fsm::State stranger("Stranger");
    EXPECT_FALSE(machine.RemoveState(&stranger));
    EXPECT_TRUE(machine.RemoveState(drive.get()));
    EXPECT_EQ(drive->Parent(), nullptr);
}

TEST_F(FsmTest, TransitionsAreTakenOnTheTickInOrder) {
    // The parameters are shared by the whole process, so both are set here instead of relying on
    // their defaults.
    auto& params = fsm::ParameterManager::Instance();
    params.SetBool("go", false);
    params.SetInt("speed", 0);
    fsm::StateMachine machine("Car");
    // The machine announces its own start before it enters the default state, and passes null
    // because there is no state before it.
    machine.OnStateEnter() += [this](fsm::IState* s) { journal.push_back(s ? "?" : "machine start"); };
    auto idle = MakeState("Idle");
    auto drive = MakeState("Drive");
    auto crash = MakeState("Crash");
    machine.AddState(idle);
    machine.AddState(drive);
    machine.AddState(crash);
    // The first true condition wins; an empty condition is never taken.
    idle->AddTransition(std::make_shared<fsm::Transition>(idle, crash, nullptr));
    // This one and the next become true together. As it was added first, Idle goes to Drive and
    // not to Crash.
    idle->AddTransition(std::make_shared<fsm::Transition>(idle, drive, [&] { return params.GetBool("go"); }));
    idle->AddTransition(std::make_shared<fsm::Transition>(idle, crash, [&] { return params.GetBool("go"); }));
    // From any state, without naming one.
    machine.AddAnyStateTransition(
        std::make_shared<fsm::Transition>(nullptr, crash, [&] { return params.GetInt("speed") > 100; }));

    machine.MachineStart();
    EXPECT_EQ(journal, (std::vector<std::string>{"machine start", "enter Idle from -"}));
    journal.clear();
    loop.Frame(0.1); // one tick at the end of the frame
    EXPECT_EQ(journal, std::vector<std::string>{"update Idle"});

    journal.clear();
    params.SetBool("go", true);
    loop.Frame(0.1);
    // The checks run before the state's own update, which still runs in the tick that left it.
    EXPECT_EQ(journal,
              (std::vector<std::string>{"exit Idle to Drive", "enter Drive from Idle", "update Idle"}));
    journal.clear();
    loop.Frame(0.1);
    EXPECT_EQ(journal, std::vector<std::string>{"update Drive"});
    EXPECT_EQ(machine.Current(), drive);

    journal.clear();
    // 150 is above the limit of 100, so the any-state transition fires from Drive, which has no
    // transitions of its own. The old state's update still follows in the same tick.
    params.SetInt("speed", 150);
    loop.Frame(0.1);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"exit Drive to Crash", "enter Crash from Drive", "update Drive"}));
}

TEST_F(FsmTest, TheTickFollowsStateDeltaTimeInGameSeconds) {
    int ticks = 0;
    fsm::StateUpdate::updateEvent += [&] { ++ticks; };
    loop.RunFrames(10, 0.1); // -1: once a frame
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(fsm::StateUpdate::Instance(), ticker);

    // A fresh ticker with 0.5 s: twice per second of game time.
    engine::Destroy(&ticker->gameObject());
    // Destroying takes effect by the end of a frame, so one has to pass before Instance is null.
    loop.Frame(0.1);
    EXPECT_EQ(fsm::StateUpdate::Instance(), nullptr);
    auto* half = engine::GameObject::Create("Half")->AddComponent<fsm::StateUpdate>();
    // Has to be set before the first frame, because the waiting starts in Start with the value
    // found there.
    half->stateDeltaTime = 0.5f;
    loop.Frame(0.25); // Start: the first wait begins
    ticks = 0;
    // 8 frames of 0.25 s make 2 s, and one tick every 0.5 s makes 4. The counter is reset just
    // before, so the frame that ran Start is not included.
    loop.RunFrames(8, 0.25); // two seconds of game time
    EXPECT_EQ(ticks, 4);
}

TEST_F(FsmTest, AMachineGoneLeavesTheTick) {
    {
        // Lives only in the inner block and is destroyed while it is still running, without being
        // stopped first.
        fsm::StateMachine machine("Short");
        machine.AddState(MakeState("Only"));
        machine.MachineStart();
        loop.Frame(0.1);
    }
    journal.clear();
    loop.Frame(0.1); // nothing the machine put on the tick is left there
    EXPECT_TRUE(journal.empty());
    // Stronger than the silent journal: the event must be empty, so not even a handler that writes
    // nothing was left behind.
    EXPECT_FALSE(fsm::StateUpdate::updateEvent);
}

TEST(ParameterManager, AddKeepsSetReplacesAndMissingNamesReadAsDefaults) {
    auto& p = fsm::ParameterManager::Instance();
    EXPECT_TRUE(p.AddInt("lives", 3));
    // Adding under a name in use is refused and keeps 3. Only Set replaces a value.
    EXPECT_FALSE(p.AddInt("lives", 5));
    EXPECT_EQ(p.GetInt("lives"), 3);
    p.SetInt("lives", 2);
    EXPECT_EQ(p.GetInt("lives"), 2);
    EXPECT_TRUE(p.RemoveInt("lives"));
    EXPECT_FALSE(p.RemoveInt("lives"));
    // Starts after the calls above, so the two lines belong to the two reads of missing names:
    // each read logs once and returns 0 or false.
    halvex_test::LogCapture log;
    EXPECT_EQ(p.GetInt("lives"), 0);
    EXPECT_FALSE(p.GetBool("flying"));
    EXPECT_EQ(log.TakeTexts().size(), 2u);
    EXPECT_TRUE(p.AddBool("flying", true));
    EXPECT_TRUE(p.GetBool("flying"));
    // Removed again, because the parameters outlive this test.
    EXPECT_TRUE(p.RemoveBool("flying"));
}

} // namespace
