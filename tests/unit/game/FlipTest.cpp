// Flip scoring on the endless and racing play screens, and the pulse effects.

#include "PropWorld.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/data/TaskCtrl.h"
#include "game/world/RetateReduce.h"
#include "game/world/RotateAdd.h"
#include "game/world/StarCtrl.h"

#include "engine/core/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using halvex_test::EventLog;
using Lines = std::vector<std::string>;

namespace {

// ---- StarCtrl ------------------------------------------------------------------------------

class StarTest : public ::testing::Test {
protected:
    static constexpr double kFrame = 0.125; // exact in binary, so the curve ends land on frames

    StarTest() { scene.MakeCurrent(); }

    StarCtrl* Star() {
        auto g = engine::RectTransform::CreateUIObject("star");
        auto* star = g->AddComponent<StarCtrl>();
        star->Curve = engine::AnimationCurve::Linear(0, 1, 0.5f, 2);
        star->EatCurve = engine::AnimationCurve::Linear(0, 1, 0.5f, 3);
        star->isStart = star->isEat = true; // authored switches are cleared at creation
        // The scene takes ownership here, so the raw pointer returned below is good only while the
        // scene keeps the object.
        scene.Adopt(std::move(g));
        return star;
    }
    // The tests pass z as 0 while a curve is playing and 1 at rest, so z tells the two states
    // apart even where x and y are 1.
    static void ExpectScale(const StarCtrl* s, float v, float z) {
        const engine::Vec3 scale = s->transform().LocalScale();
        EXPECT_NEAR(scale.x, v, 1e-5f);
        EXPECT_NEAR(scale.y, v, 1e-5f);
        EXPECT_EQ(scale.z, z);
    }

    engine::Scene scene;
    // Built from scene, so it has to be declared after it.
    engine::Loop loop{scene};
};

TEST_F(StarTest, OneShotPlaysItsCurveThenRestoresTheScaleAndCallsBackOnce) {
    StarCtrl* star = Star();
    EXPECT_FALSE(star->isStart);
    EXPECT_FALSE(star->isEat);
    int calls = 0;
    star->Act = [&] { ++calls; };
    star->isEat = true;
    // EatCurve climbs from 1 to 3 in 0.5 s, which is 0.5 per frame of 0.125 s. The fourth frame
    // reaches the end, so 3 is never shown: that frame restores the scale and calls Act.
    const std::vector<float> expected = {1.5f, 2.0f, 2.5f};
    for (float v : expected) {
        loop.Frame(kFrame);
        ExpectScale(star, v, 0);
    }
    loop.Frame(kFrame);
    ExpectScale(star, 1, 1);
    EXPECT_FALSE(star->isEat);
    EXPECT_EQ(calls, 1);
    // Four more frames would be enough for a second run of the curve, so a one-shot that repeated
    // would raise the count.
    loop.RunFrames(4, kFrame);
    EXPECT_EQ(calls, 1);
}

TEST_F(StarTest, PulseRepeatsFromItsLastKeyUntilClosed) {
    StarCtrl* star = Star();
    star->isStart = true;
    // Curve climbs from 1 to 2 in 0.5 s, 0.25 per frame. The fourth frame reaches the last key and
    // starts over at 1 instead of showing 2.
    const std::vector<float> expected = {1.25f, 1.5f, 1.75f, 1.0f, 1.25f};
    for (float v : expected) {
        loop.Frame(kFrame);
        ExpectScale(star, v, 0);
    }
    star->Close();
    EXPECT_FALSE(star->isStart);
    EXPECT_EQ(star->t, 0);
    ExpectScale(star, 1, 1);
}

TEST_F(StarTest, AOneShotWithoutKeysEndsAtOnce) {
    StarCtrl* star = Star();
    // An empty curve has no last key to wait for. The first frame must end the one-shot, or Act
    // would never be called.
    star->EatCurve = {};
    int calls = 0;
    star->Act = [&] { ++calls; };
    star->isEat = true;
    loop.Frame(kFrame);
    EXPECT_EQ(calls, 1);
    ExpectScale(star, 1, 1);
}

// ---- RotateAdd / RetateReduce --------------------------------------------------------------

/// A play screen's flip labels: Text1 and Text2 start at the origin, the target is 1000 units up
/// (the slow drift takes 2 units a frame, banking 20 or 30), and the pulses' one-shots last 0.2 s.
template <class Flip>
class FlipScreen : public ::testing::Test {
protected:
    static constexpr double kFrame = 1.0 / 60;

    FlipScreen() {
        scene.MakeCurrent();
        holder = engine::GameObject::CreateDetached("GameMain");
        // Set before GameMain is added, so that its start-up does not run. Ins is then set by hand
        // for the code under test.
        holder->SetActive(false);
        main = holder->AddComponent<GameMain>();
        GameMain::Ins = main;
        RunState::Current().Reset();
        // With a turn task as the current one, banked turns are reported as TASK events. The test
        // of the other task types replaces it.
        TaskCtrl::Run().CurrTask.TaskType = TaskType::Rotate;

        auto root = engine::RectTransform::CreateUIObject("Screen");
        flip = root->AddComponent<Flip>();
        flip->Text1 = &Child(*root, "Text1", {0, 0});
        flip->Text2 = &Child(*root, "Text2", {0, 0});
        flip->Target = &Child(*root, "Target", {0, 1000});
        flip->Add1 = flip->Text1->gameObject().template AddComponent<engine::Text>();
        flip->Add2 = flip->Text2->gameObject().template AddComponent<engine::Text>();
        flip->T0 = Pulse(*root, "T0");
        flip->T1 = Pulse(*root, "T1");
        flip->T2 = Pulse(*root, "T2");
        scene.Adopt(std::move(root));
        // One frame passes before the test body, so no test posts to a screen that has never been
        // updated.
        loop.Frame(kFrame);
    }
    // The body runs before the members are destroyed, so Ins no longer points at GameMain when
    // holder frees it.
    ~FlipScreen() override {
        RunState::Current().Reset();
        GameMain::Ins = nullptr;
    }

    static engine::RectTransform& Child(engine::GameObject& parent, const std::string& name,
                                        engine::Vec2 at) {
        auto g = engine::RectTransform::CreateUIObject(name);
        g->transform().SetLocalPosition({at.x, at.y, 0});
        // The parent takes ownership of the child. The cast relies on CreateUIObject giving the
        // object a RectTransform as its transform.
        return static_cast<engine::RectTransform&>(parent.AddChild(std::move(g))->transform());
    }
    static StarCtrl* Pulse(engine::GameObject& parent, const std::string& name) {
        auto* star = Child(parent, name, {}).gameObject().template AddComponent<StarCtrl>();
        // At 60 frames a second the 0.2 s are 12 frames. Tests that wait 2 or 10 frames after a
        // turn are still inside this pulse.
        star->EatCurve = engine::AnimationCurve::Linear(0, 1, 0.2f, 1.3f);
        return star;
    }

    void Frames(int n) { loop.RunFrames(n, kFrame); }
    static void Turn(int n) {
        EventMessageArgs args;
        // Cast to std::int16_t because payload values read back only with their stored type. The
        // payload is built anew for each call, as the post disposes it.
        args.AddOrReplaceMessage("num", static_cast<std::int16_t>(n));
        EventManager::PostEvent(EventKey::ROTATE, &args);
    }
    static void Land() { EventManager::PostEvent(EventKey::ROTATE_ADD); }
    static void Crash() { EventManager::PostEvent(EventKey::INITROTATE); }
    /// A flight of `turns` turns, 0.5 s apart, and the landing 0.5 s after the last one.
    void Flight(int turns) {
        // With turns at 0 the loop is skipped and only the landing is posted.
        for (int n = 1; n <= turns; ++n) {
            Turn(n);
            Frames(30);
        }
        Land();
    }
    std::string Label1() const { return flip->Add1->text(); }
    std::string Label2() const { return flip->Add2->text(); }

    // Declared before scene, so it is destroyed after it and GameMain outlives the flip component
    // the scene holds.
    std::unique_ptr<engine::GameObject> holder;
    GameMain* main = nullptr;
    engine::Scene scene;
    engine::Loop loop{scene};
    Flip* flip = nullptr;
};

using RotateAddTest = FlipScreen<RotateAdd>;
using RetateReduceTest = FlipScreen<RetateReduce>;

TEST_F(RotateAddTest, ALandedFlightOfNTurnsBanksOnePlusTwoUpToNAndReportsATurnTask) {
    EventLog tasks({EventKey::TASK});
    // Entry n is n * (n + 1) / 2: three turns give 1 + 2 + 3 = 6.
    const std::vector<int> sums = {0, 1, 3, 6, 10, 15};
    for (int n = 0; n < static_cast<int>(sums.size()); ++n) {
        SCOPED_TRACE(n);
        // Starting from 100 shows that the sum is added to the grade and does not replace it.
        main->RotateGrade = 100;
        Flight(n);
        Frames(120);
        EXPECT_EQ(main->RotateGrade, 100 + sums[static_cast<std::size_t>(n)]);
        // The report carries the number of turns, not the sum: three turns send num=3 while the
        // grade gains 6. A landing without turns sends nothing.
        EXPECT_EQ(tasks.Take(), n == 0 ? Lines{} : Lines{"TASK num=" + std::to_string(n) + " over=false"});
        EXPECT_EQ(Label1(), "") << "labels clear once banked";
    }
}

TEST_F(RotateAddTest, OnlyTurnTasksHearOfBankedTurns) {
    EventLog tasks({EventKey::TASK});
    for (TaskType type : {TaskType::Rotate, TaskType::Con_Rotate, TaskType::Add_Rotate, TaskType::Rng_Rotate,
                          TaskType::Grade, TaskType::Fly, TaskType::Rng_Fly, TaskType::Draw}) {
        TaskCtrl::Run().CurrTask.TaskType = type;
        Flight(2);
        Frames(120);
        // These four types get one report per landing, the rest none.
        const bool turnTask = type == TaskType::Rotate || type == TaskType::Con_Rotate ||
                              type == TaskType::Add_Rotate || type == TaskType::Rng_Rotate;
        EXPECT_EQ(tasks.Take().size(), turnTask ? 1u : 0u) << static_cast<int>(type);
    }
}

TEST_F(RotateAddTest, LabelsShowEachTurnAndMergeIntoTheTotal) {
    Turn(1);
    EXPECT_EQ(Label1(), "+1");
    Frames(30);
    Turn(2);
    EXPECT_EQ(Label2(), "+2");
    EXPECT_EQ(Label1(), "+1");
    Frames(60); // the pulse of the second turn ends, then the label merges
    EXPECT_EQ(Label1(), "+3");
    EXPECT_EQ(Label2(), "");
}

TEST_F(RotateAddTest, ACrashInTheAirOrALandingWithoutTurnsBanksNothing) {
    EventLog tasks({EventKey::TASK});
    main->RotateGrade = 7;
    Turn(1);
    Frames(30);
    Turn(2);
    // Ten frames are less than the pulse's 12, so the crash comes while the second turn's label is
    // still pulsing.
    Frames(10);
    Crash();
    EXPECT_EQ(Label1(), "");
    // The crash dropped both turns, so this landing finds none to bank and the grade stays 7.
    Land();
    Frames(120);
    Land();
    Frames(120);
    EXPECT_EQ(main->RotateGrade, 7);
    EXPECT_TRUE(tasks.lines.empty());
}

TEST_F(RotateAddTest, ALandingRightAfterTheFirstTurnStillBanksIt) {
    // The first turn's pulse ends while the label flies to the score and restarts the slow drift;
    // the flight must still arrive and bank.
    main->RotateGrade = 0;
    Turn(1);
    // Two frames into the 12-frame pulse, so the landing arrives before the pulse ends.
    Frames(2);
    Land();
    Frames(120);
    EXPECT_EQ(main->RotateGrade, 1);
}

TEST_F(RotateAddTest, LandedTurnsCountAtTheLandingWhateverHappensToTheirLabel) {
    // A crash, or a new one-turn flip, while the label still flies to the score.
    for (const bool crash : {true, false}) {
        SCOPED_TRACE(crash ? "crash" : "new flip");
        main->RotateGrade = 0;
        Flight(3);
        // Flight runs no frames after the landing, so the 6 can't come from the label's arrival.
        EXPECT_EQ(main->RotateGrade, 6) << "banked in the landing's own step";
        EXPECT_EQ(Label1(), "+6") << "the label pictures the banked total";
        // Few enough frames that the label is still on its way when it is disturbed.
        Frames(3);
        if (crash) {
            Crash();
        } else {
            Turn(1);
        }
        Frames(120);
        Land();
        Frames(120);
        // The 6 stays in both cases. The new flip adds its own single turn: 6 + 1 = 7.
        EXPECT_EQ(main->RotateGrade, crash ? 6 : 7);
    }
}

TEST_F(RotateAddTest, TurnsOfAFlightLongerThanTheSlowDriftAreDropped) {
    main->RotateGrade = 0;
    Turn(1);
    // At 2 units a frame the 1000 units take 500 frames, so 600 leave room for the pulse as well.
    // The later landing then has nothing to bank.
    Frames(600); // the label drifts all the way to the score and clears
    EXPECT_EQ(Label1(), "");
    Land();
    Frames(120);
    EXPECT_EQ(main->RotateGrade, 0);
}

TEST_F(RetateReduceTest, ALandedFlightTakesHalfASecondPerTurnOffTheClock) {
    std::vector<float> taken;
    // Stands in for the clock and records each amount, so the vector shows both the values and the
    // number of calls.
    flip->ReduceClock = [&](float seconds) { taken.push_back(seconds); };
    Flight(3);
    Frames(120);
    EXPECT_EQ(taken, (std::vector<float>{1.5f}));

    Flight(2); // landed, and the run ends while the label still flies to the clock
    Frames(5);
    Crash();
    Frames(120);
    EXPECT_EQ(taken, (std::vector<float>{1.5f, 1.0f})) << "landed seconds count, whatever the label does";
    // Adds up over flights: 1.5 for three turns and 1.0 for two.
    EXPECT_FLOAT_EQ(flip->bankedSeconds, 2.5f);
}

TEST_F(RetateReduceTest, ALandingRightAfterTheFirstTurnStillTakesItsHalfSecond) {
    std::vector<float> taken;
    flip->ReduceClock = [&](float seconds) { taken.push_back(seconds); };
    Turn(1);
    Frames(2);
    Land();
    Frames(120);
    EXPECT_EQ(taken, (std::vector<float>{0.5f}));
}

TEST_F(RetateReduceTest, LabelsShowMinusHalfSecondsAndTheirTotal) {
    Turn(1);
    EXPECT_EQ(Label1(), "-0.5");
    Frames(30);
    Turn(2);
    // Each turn is worth the same half second here, so the second label does not grow as the "+2"
    // of RotateAdd does.
    EXPECT_EQ(Label2(), "-0.5");
    Frames(60);
    EXPECT_EQ(Label1(), "-1");
    struct Case {
        float seconds;
        std::string text;
    };
    // Whole seconds are written without a decimal part: 1 gives "-1", while 1.5 keeps its half.
    for (const Case& c : std::vector<Case>{{0.5f, "-0.5"}, {1, "-1"}, {1.5f, "-1.5"}, {12.5f, "-12.5"}}) {
        EXPECT_EQ(RetateReduce::TotalText(c.seconds), c.text);
    }
}

} // namespace
