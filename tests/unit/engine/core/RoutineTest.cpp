/*
 * Checks how coroutines started on a component advance with the game loop: when each kind of wait
 * ends, and what stops a routine early. StartRoutine runs a body up to its first wait, then frames
 * of 0.1 s resume it. The bodies report through references to test variables, which must live as
 * long as the routine can still run.
 */
#include "Probe.h"

#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

using engine::GameObject;
using engine::Loop;
using engine::Routine;
using engine::Scene;
using test::Probe;

namespace {

constexpr double kFrame = 0.1;

// Members are destroyed in reverse order, so marks outlives the scene and loop whose routines
// refer to it, and scene outlives the loop bound to it.
class RoutineTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        obj = GameObject::Create("owner");
        owner = obj->AddComponent<Probe>();
    }

    std::vector<std::string> marks;
    Scene scene;
    Loop loop{scene};
    GameObject* obj = nullptr;
    Probe* owner = nullptr;
};

Routine Sequence(std::vector<std::string>& marks) {
    marks.push_back("start");
    co_await engine::WaitForSeconds(0.25f);
    marks.push_back("after 0.25s t=" + std::to_string(engine::Time::FrameCount()));
    co_await engine::NextFrame();
    marks.push_back("next frame t=" + std::to_string(engine::Time::FrameCount()));
    co_await engine::WaitFrames(3);
    marks.push_back("3 frames t=" + std::to_string(engine::Time::FrameCount()));
}

TEST_F(RoutineTest, WaitsForGameSecondsAndFrames) {
    owner->StartRoutine(Sequence(marks));
    EXPECT_EQ(marks, (std::vector<std::string>{"start"})); // runs at once to its first wait
    // Frames of 0.1 s first pass 0.25 s in frame 3 (0.3 s); one more frame gives 4 and three more
    // give 7.
    loop.RunFrames(10, kFrame);
    EXPECT_EQ(marks,
              (std::vector<std::string>{"start", "after 0.25s t=3", "next frame t=4", "3 frames t=7"}));
    EXPECT_EQ(scene.routines().Count(), 0u);
}

TEST_F(RoutineTest, GameTimeWaitsPauseWithTimeScaleButRealTimeWaitsDoNot) {
    int game = 0, real = 0;
    // The counter is a parameter, not a capture: parameters are kept in the coroutine frame, while
    // captures would die with the temporary lambda at the end of this statement.
    owner->StartRoutine([](int& n) -> Routine {
        co_await engine::WaitForSeconds(0.5f);
        ++n;
    }(game));
    owner->StartRoutine([](int& n) -> Routine {
        co_await engine::WaitForSecondsRealtime(0.5f);
        ++n;
    }(real));
    engine::Time::SetTimeScale(0);
    // Ten frames are 1 s of real time but 0 s of game time, so only the realtime wait can end.
    loop.RunFrames(10, kFrame);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
    engine::Time::SetTimeScale(1);
    loop.RunFrames(6, kFrame);
    EXPECT_EQ(game, 1);
}

Routine Child(std::vector<std::string>& marks, const char* name) {
    marks.push_back(std::string(name) + " in");
    co_await engine::NextFrame();
    marks.push_back(std::string(name) + " out");
}

Routine Parent(std::vector<std::string>& marks) {
    co_await Child(marks, "a");
    co_await Child(marks, "b");
    marks.push_back("parent done");
}

TEST_F(RoutineTest, AwaitingARoutineRunsItToItsEnd) {
    owner->StartRoutine(Parent(marks));
    loop.RunFrames(3, kFrame);
    EXPECT_EQ(marks, (std::vector<std::string>{"a in", "a out", "b in", "b out", "parent done"}));
}

TEST_F(RoutineTest, EndOfFrameRunsAfterLateUpdateOfTheSameFrame) {
    // -1 would mean the routine never resumed, 0 that it resumed before LateUpdate; only 1 proves
    // the order.
    int lateUpdatesSeen = -1;
    owner->onUpdate = [&](Probe& p) {
        if (p.updates == 1) {
            p.StartRoutine([](Probe& self, int& seen) -> Routine {
                co_await engine::WaitForEndOfFrame();
                seen = self.lateUpdates;
            }(p, lateUpdatesSeen));
        }
    };
    loop.Frame(kFrame);
    EXPECT_EQ(lateUpdatesSeen, 1);
}

Routine Forever(int& ticks) {
    for (;;) {
        ++ticks;
        co_await engine::NextFrame();
    }
}

TEST_F(RoutineTest, StopOneOrAll) {
    int a = 0, b = 0;
    auto ha = owner->StartRoutine(Forever(a));
    owner->StartRoutine(Forever(b));
    loop.RunFrames(2, kFrame);
    owner->StopRoutine(ha);
    loop.RunFrames(2, kFrame);
    // One tick at the start plus two frames makes 3; b runs for two more frames and reaches 5.
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 5);
    owner->StopAllRoutines();
    loop.RunFrames(2, kFrame);
    EXPECT_EQ(b, 5);
}

TEST_F(RoutineTest, DeactivatedOrDestroyedOwnerStopsItsRoutines) {
    int ticks = 0;
    owner->StartRoutine(Forever(ticks));
    loop.Frame(kFrame);
    obj->SetActive(false);
    loop.RunFrames(3, kFrame);
    // One tick at the start, one in the active frame, none while inactive.
    EXPECT_EQ(ticks, 2);
    obj->SetActive(true);
    loop.RunFrames(3, kFrame);
    EXPECT_EQ(ticks, 2); // not restarted

    owner->StartRoutine(Forever(ticks));
    scene.Destroy(obj);
    loop.RunFrames(3, kFrame);
    EXPECT_EQ(ticks, 4); // ran at start and once in the frame of destruction
    EXPECT_EQ(scene.routines().Count(), 0u);
}

TEST_F(RoutineTest, ARoutineMayDeactivateItsOwnObject) {
    int after = 0;
    owner->StartRoutine([](GameObject& g, int& n) -> Routine {
        co_await engine::NextFrame();
        g.SetActive(false); // stops this very routine at its next wait
        ++n;
        co_await engine::NextFrame();
        ++n;
    }(*obj, after));
    loop.RunFrames(3, kFrame);
    EXPECT_EQ(after, 1);
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefused) {
    obj->SetActive(false);
    int ticks = 0;
    // Calling Forever only creates the routine. Its body waits for StartRoutine, so a refused
    // start leaves ticks at 0.
    EXPECT_FALSE(owner->StartRoutine(Forever(ticks)));
    EXPECT_EQ(ticks, 0);
}

TEST_F(RoutineTest, WaitUntilChecksOncePerFrame) {
    bool flag = false;
    int done = 0;
    owner->StartRoutine([](bool& f, int& d) -> Routine {
        co_await engine::WaitUntil([&f] { return f; });
        ++d;
    }(flag, done));
    loop.RunFrames(3, kFrame);
    EXPECT_EQ(done, 0);
    flag = true;
    loop.Frame(kFrame);
    EXPECT_EQ(done, 1);
}

} // namespace
