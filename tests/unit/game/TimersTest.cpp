/*
 * Tests a scene-bound singleton, keyed cooldowns and a countdown timer by stepping an engine loop
 * in frames of 0.1 seconds, so no test waits for a clock. Each test makes its own scene current
 * before it first asks for an instance or runs a frame. Cooldowns advance with the loop's frames,
 * while Timer also needs its static Update called after each frame.
 */
#include "game/common/CDMgr.h"
#include "game/common/ComponentSingletion.h"
#include "game/common/Timer.h"

#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

using OrvelBasic::Common::CDMgr;
using OrvelBasic::Common::ComponentSingletion;
using OrvelBasic::Common::Timer;

namespace {

// Counting the Init calls tells an instance made by Instance apart from one merely found in the
// scene.
class Counter : public ComponentSingletion<Counter> {
    ENGINE_COMPONENT(Counter)

public:
    int inits = 0;
    void Init() override { ++inits; }
};

TEST(ComponentSingletion, CreatesOnceAndFindsExisting) {
    engine::Scene scene;
    scene.MakeCurrent();
    Counter* a = Counter::Instance();
    Counter* b = Counter::Instance();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->inits, 1);
    EXPECT_EQ(a->gameObject().name(), "Counter");

    // A destroyed instance is replaced by one found in the scene, whose Init never runs.
    engine::Destroy(&a->gameObject());
    // Destruction is queued, so it is carried out here before the replacement is placed.
    scene.ProcessDestroyQueue();
    auto* placed = engine::GameObject::Create("placed")->AddComponent<Counter>();
    EXPECT_EQ(Counter::Instance(), placed);
    EXPECT_EQ(placed->inits, 0);
}

class CDMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        CDMgr::Instance()->OnCDOver = [this](const std::string& key) { ended.push_back(key); };
    }
    std::vector<std::string> ended;
    engine::Scene scene;
    engine::Loop loop{scene};
};

TEST_F(CDMgrTest, CooldownRunsOnRealTimeWhilePaused) {
    engine::Time::SetTimeScale(0);
    CDMgr::SetCD("gift", 2.0f);
    // 19 frames use up 1.9 of 2 seconds, which leaves 0.1 / 2 = 0.05. The two frames that follow
    // leave room for rounding in the summed steps.
    loop.RunFrames(19, 0.1);
    EXPECT_TRUE(CDMgr::HaveCD("gift"));
    EXPECT_NEAR(CDMgr::Percent("gift"), 0.05f, 1e-3f);
    loop.RunFrames(2, 0.1);
    EXPECT_EQ(ended, (std::vector<std::string>{"gift"}));
    EXPECT_FALSE(CDMgr::HaveCD("gift"));
    EXPECT_EQ(CDMgr::LeftTime("gift"), 0.0f); // removed after it ended
    loop.RunFrames(5, 0.1);
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(CDMgrTest, ZeroTimeCancelsAndReports) {
    CDMgr::SetCD("ad", 30.0f);
    loop.Frame(0.1);
    CDMgr::SetCD("ad", 0);
    EXPECT_EQ(ended, (std::vector<std::string>{"ad"}));
    EXPECT_FALSE(CDMgr::HaveCD("ad"));
    CDMgr::SetCD("none", 0); // unknown key: nothing
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(CDMgrTest, AnEndCallbackMayCancelOthers) {
    CDMgr::SetCD("a", 0.1f);
    CDMgr::SetCD("b", 0.1f);
    CDMgr::Instance()->OnCDOver = [this](const std::string& key) {
        ended.push_back(key);
        if (key == "a") {
            CDMgr::SetCD("b", 0); // removes a cooldown the update has not reached yet
        }
    };
    loop.RunFrames(3, 0.1);
    // The cancel inside the callback for "a" reports "b" from within that call, and the running
    // update must not report it again.
    EXPECT_EQ(ended, (std::vector<std::string>{"a", "b"}));
}

TEST(Timer, ReportsEachWholeSecondOnceThenEnds) {
    engine::Scene scene;
    scene.MakeCurrent();
    engine::Loop loop(scene);
    Timer timer("count");
    std::vector<int> seconds;
    int overs = 0, staticCalls = 0;
    // Just its address matters, as a non-null receiver for the handlers.
    int owner = 0;
    timer.OnSecond.push_back({&owner, [&](std::int32_t s) { seconds.push_back(s); }});
    timer.OnOver.push_back({&owner, [&] { ++overs; }});
    timer.OnOver.push_back({nullptr, [&] { ++staticCalls; }}); // no receiving object: skipped
    timer.SetTime(3.2f);
    // Five seconds of frames for a 3.2 second timer, so a repeated end would show. Seconds are
    // rounded up, hence the first report is 4.
    for (int i = 0; i < 50; ++i) {
        loop.Frame(0.1);
        Timer::Update();
    }
    EXPECT_EQ(seconds, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(overs, 1);
    EXPECT_EQ(staticCalls, 0);
    EXPECT_TRUE(timer.IsOver());
}

} // namespace
