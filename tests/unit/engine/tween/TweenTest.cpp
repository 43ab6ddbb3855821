/*
 * Runs tweens frame by frame through a Loop with fixed frame times and checks what they write to
 * transforms, bound variables and UI nodes. The shared fixture makes its scene current, installs
 * the manager on the loop and creates a target object before each test. A test then creates
 * tweens, plays frames and compares the values with fractions of the duration: with linear easing,
 * 0.25 s of a one-second move from 0 to 10 gives 2.5. Tables of frame lengths and loop types feed
 * the parameterised tests, while the others deal with callbacks, killing, lifetimes and the kinds
 * of tween.
 */
#include "engine/core/AnimationCurve.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/tween/TweenManager.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using engine::GameObject;
using engine::Loop;
using engine::Quat;
using engine::Scene;
using engine::Transform;
using engine::Vec2;
using engine::Vec3;
namespace tween = engine::tween;
using tween::Ease;
using tween::LoopType;
using tween::Tween;
using tween::TweenManager;

namespace {

void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        manager = &TweenManager::Install(loop);
        obj = GameObject::Create("obj");
    }

    // Dereferences obj, so it must not be called once a test has let the object be destroyed.
    Transform& t() { return obj->transform(); }
    void Frames(int n, double seconds) { loop.RunFrames(n, seconds); }
    /// A linear 0 → 10 move along x in `seconds`.
    Tween MoveX(float seconds) { return tween::LocalMove(t(), {10, 0, 0}, seconds).SetEase(Ease::Linear); }

    // Has to stay above loop: members are built in order of declaration and destroyed in reverse,
    // so the loop is built from a live scene and goes away before it.
    Scene scene;
    Loop loop{scene};
    // Taken from the reference that Install returns; the fixture does not delete it.
    TweenManager* manager = nullptr;
    GameObject* obj = nullptr;
};

// ---- Timing ----------------------------------------------------------------------------------

class TweenTiming : public TweenTest, public ::testing::WithParamInterface<double> {};

TEST_P(TweenTiming, OneSecondMoveEndsAtOneSecondOfGameTimeNotBefore) {
    const double frame = GetParam();
    bool completed = false;
    Tween tw = MoveX(1.0f).OnComplete([&] { completed = true; });
    int frames = 0;
    double elapsed = 0;
    // The cap of 1000 frames ends the test with a failure instead of a hang should the tween never
    // complete.
    while (!completed && frames < 1000) {
        loop.Frame(frame);
        ++frames;
        elapsed += frame;
        if (!completed) {
            // Ten additions of 0.1 give slightly less than 1 in double. The margin of 1e-9 demands
            // that such a sum already counts as the full second, so the tween may not need an
            // eleventh frame.
            EXPECT_LT(elapsed, 1.0 - 1e-9) << "still running at " << elapsed << " s";
            EXPECT_LT(t().LocalPosition().x, 10.0f);
            EXPECT_TRUE(tw.IsPlaying());
        }
    }
    // The expected count is 1 / frame rounded up: 4 for 0.25, and also 4 for 0.3, where 3.33 is
    // rounded up. Subtracting 1e-6 keeps a quotient that rounding left just above a whole number
    // from asking for one frame too many.
    EXPECT_EQ(frames, static_cast<int>(std::llround(std::ceil(1.0 / frame - 1e-6))));
    EXPECT_EQ(t().LocalPosition().x, 10.0f);
    EXPECT_FALSE(tw.IsActive()); // auto-killed at completion
}

// A frame of 0.3 s does not divide the second evenly: the fourth one reaches 1.2 s, and the move
// must still end at exactly 10.
INSTANTIATE_TEST_SUITE_P(FrameTimes, TweenTiming, ::testing::Values(0.1, 1.0 / 60.0, 1.0 / 30.0, 0.25, 0.3));

TEST_F(TweenTest, TimeScaleZeroHoldsGameTimeTweensUnscaledOnesGoOn) {
    auto& other = GameObject::Create("other")->transform();
    Tween game = MoveX(1.0f);
    Tween real = tween::LocalMove(other, {10, 0, 0}, 1.0f).SetEase(Ease::Linear).SetUnscaled();
    Frames(2, 0.25);
    // Both moves stand at 5 here. The next four frames last one real second, enough to finish the
    // unscaled move, but add no game time to the other.
    scene.clock().timeScale = 0;
    Frames(4, 0.25);
    EXPECT_NEAR(t().LocalPosition().x, 5.0f, 1e-4f);
    EXPECT_TRUE(game.IsPlaying());
    EXPECT_EQ(other.LocalPosition().x, 10.0f);
    EXPECT_FALSE(real.IsActive());
    scene.clock().timeScale = 0.5;
    Frames(4, 0.25); // 0.5 s of game time
    EXPECT_EQ(t().LocalPosition().x, 10.0f);
}

TEST_F(TweenTest, DelayWaitsAndTheStartIsReadWhenTheTweenStarts) {
    std::vector<std::string> events;
    Tween tw = MoveX(1.0f).SetDelay(0.5f).OnStart([&] { events.push_back("start"); });
    Frames(1, 0.25);
    EXPECT_TRUE(events.empty());
    t().SetLocalPosition({4, 0, 0}); // moved during the delay: the tween starts from here
    Frames(1, 0.25);                 // 0.5 s: the delay is over, the tween starts
    EXPECT_EQ(events, (std::vector<std::string>{"start"}));
    EXPECT_EQ(t().LocalPosition().x, 4.0f);
    // Half the duration has passed since the start at 4, and 6 units remain from there to 10, so x
    // is 4 + 3 = 7.
    Frames(2, 0.25);
    EXPECT_NEAR(t().LocalPosition().x, 4.0f + 6.0f * 0.5f, 1e-4f);
    // This makes 1.25 s in total, of which only 0.75 s belong to the tween, so it is still active.
    Frames(1, 0.25);
    EXPECT_TRUE(tw.IsActive());
    Frames(1, 0.25); // 1.5 s
    EXPECT_FALSE(tw.IsActive());
    EXPECT_EQ(t().LocalPosition().x, 10.0f);
}

TEST_F(TweenTest, LeftoverOfTheDelayCountsTowardsTheTween) {
    MoveX(1.0f).SetDelay(0.1f);
    Frames(1, 0.25);
    // The frame outlasts the delay by 0.15 s, and that remainder already moves the tween to 1.5.
    EXPECT_NEAR(t().LocalPosition().x, 1.5f, 1e-4f);
}

// ---- Loops -----------------------------------------------------------------------------------

struct LoopCase {
    const char* name;
    int loops;
    LoopType type;
    std::vector<std::pair<int, float>> samples; ///< frames of 0.25 s run so far → x
    float end;                                  ///< x once complete
};

class TweenLoops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(TweenLoops, ValuesAlongTheLoops) {
    const LoopCase& c = GetParam();
    Tween tw = MoveX(1.0f).SetLoops(c.loops, c.type);
    int done = 0;
    for (auto [frames, x] : c.samples) {
        // Samples hold total frame counts, so only the difference from the frames already run is
        // played. The restart case with 1, 4, 5 and 11 plays 1, 3, 1 and 6 frames.
        Frames(frames - done, 0.25);
        done = frames;
        EXPECT_NEAR(t().LocalPosition().x, x, 1e-3f) << c.name << " after " << frames * 0.25 << " s";
        EXPECT_TRUE(tw.IsActive()) << c.name;
    }
    // One loop takes four frames of 0.25 s, so three loops end at frame 12, and after the sample
    // at 11 one frame is left.
    Frames(4 * c.loops - done, 0.25);
    EXPECT_FALSE(tw.IsActive()) << c.name;
    EXPECT_NEAR(t().LocalPosition().x, c.end, 1e-3f) << c.name;
}

// Frame 4 falls on the border between two loops: restart is already back at 0, while yoyo is at 10
// and about to turn round. Incremental carries each loop's end over to the next, so frame 10,
// which is 2.5 loops in, gives 25. Yoyo ends at 0 after an even number of loops and at 10 after an
// odd one.
INSTANTIATE_TEST_SUITE_P(
    Table, TweenLoops,
    ::testing::Values(
        LoopCase{"restart", 3, LoopType::Restart, {{1, 2.5f}, {4, 0.0f}, {5, 2.5f}, {11, 7.5f}}, 10},
        LoopCase{"yoyo", 2, LoopType::Yoyo, {{1, 2.5f}, {4, 10.0f}, {5, 7.5f}, {7, 2.5f}}, 0},
        LoopCase{"yoyo odd", 3, LoopType::Yoyo, {{5, 7.5f}, {9, 2.5f}}, 10},
        LoopCase{"incremental", 3, LoopType::Incremental, {{1, 2.5f}, {5, 12.5f}, {10, 25.0f}}, 30}),
    [](const ::testing::TestParamInfo<LoopCase>& param) {
        // Names of parameterised tests may hold only letters, digits and underscores, so a case
        // name with a space in it has to be changed.
        std::string n = param.param.name;
        std::replace(n.begin(), n.end(), ' ', '_');
        return n;
    });

TEST_F(TweenTest, EndlessLoopsNeverComplete) {
    bool completed = false;
    Tween tw = MoveX(1.0f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { completed = true; });
    Frames(401, 0.25); // 100.25 s: loop 100 (forwards) a quarter in
    EXPECT_TRUE(tw.IsPlaying());
    EXPECT_FALSE(completed);
    EXPECT_EQ(tw.CompletedLoops(), 100);
    EXPECT_EQ(tw.Loops(), -1);
    EXPECT_NEAR(t().LocalPosition().x, 2.5f, 1e-3f);
}

TEST_F(TweenTest, ManyLoopsInOneLongFrame) {
    // A stall must not spin through loops one by one, nor lose the remainder.
    scene.clock().maximumDeltaTime = 1000;
    Tween tw = MoveX(0.01f).SetLoops(-1, LoopType::Incremental);
    loop.Frame(100.005);
    EXPECT_NEAR(tw.CompletedLoops(), 10000, 1);
    // 100.005 s at 0.01 s a loop is 10000.5 loops: 10 for each finished one and 5 for the half.
    // The expected value uses the count the tween reports, so being one loop off through rounding
    // does not upset it.
    EXPECT_NEAR(t().LocalPosition().x, 10.0f * static_cast<float>(tw.CompletedLoops()) + 5.0f, 0.5f);
}

TEST_F(TweenTest, ZeroDurationCompletesAtTheFirstUpdate) {
    bool completed = false;
    MoveX(0.0f).OnComplete([&] { completed = true; });
    Tween endless = tween::Scale(t(), {3, 3, 3}, 0.0f).SetLoops(-1);
    // Creating a tween writes nothing, not even with zero duration; the jump to 10 comes with the
    // first frame.
    EXPECT_EQ(t().LocalPosition().x, 0.0f);
    Frames(1, 0.02);
    EXPECT_TRUE(completed);
    EXPECT_EQ(t().LocalPosition().x, 10.0f);
    ExpectNear(t().LocalScale(), {3, 3, 3});
    EXPECT_TRUE(endless.IsActive()); // rests at its end without looping on the spot
}

// ---- Easing ----------------------------------------------------------------------------------

TEST_F(TweenTest, EaseAndCurveShapeTheProgress) {
    auto& other = GameObject::Create("other")->transform();
    tween::LocalMove(t(), {10, 0, 0}, 1.0f).SetEase(Ease::InQuad);
    // A curve over 0..2: its time span stands for the tween's duration.
    auto curve = engine::AnimationCurve::Linear(0, 0, 2, 2);
    curve.AddKey({1, 0.2f, 0, 0});
    tween::LocalMove(other, {10, 0, 0}, 1.0f).SetEase(curve);
    Frames(2, 0.25);
    // InQuad squares the progress: 0.5 * 0.5 = 0.25 of the way to 10.
    EXPECT_NEAR(t().LocalPosition().x, 2.5f, 1e-4f);
    // Half the duration maps to time 1, the middle of the curve's span 0..2, where the extra key
    // sits. The curve's value is used as the factor without being limited to 1, which is how the
    // move can later end at 20.
    EXPECT_NEAR(other.LocalPosition().x, 10.0f * curve.Evaluate(1.0f), 1e-4f);
    Frames(2, 0.25);
    EXPECT_NEAR(other.LocalPosition().x, 20.0f, 1e-4f); // the curve's end value
}

TEST_F(TweenTest, DefaultEaseIsOutQuad) {
    tween::LocalMove(t(), {10, 0, 0}, 1.0f);
    Frames(2, 0.25);
    // OutQuad at half time is 1 - 0.5 * 0.5 = 0.75, so the move is already at 7.5.
    EXPECT_NEAR(t().LocalPosition().x, 7.5f, 1e-4f);
}

// ---- Callbacks and control -------------------------------------------------------------------

TEST_F(TweenTest, CallbacksInOrder) {
    std::vector<std::string> events;
    MoveX(0.5f)
        .SetDelay(0.25f)
        .OnStart([&] { events.push_back("start"); })
        .OnUpdate([&] { events.push_back("update " + std::to_string(t().LocalPosition().x)); })
        .OnComplete([&] { events.push_back("complete"); })
        .OnKill([&] { events.push_back("kill"); });
    // The first frame uses up the delay exactly and starts the tween with no time left over, hence
    // an update at 0. Frames two and three give 5 and 10, and completion and kill follow the last
    // update. The remaining two frames must add no events.
    Frames(5, 0.25);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "update 0.000000", "update 5.000000",
                                                "update 10.000000", "complete", "kill"}));
}

TEST_F(TweenTest, PausePlayRestart) {
    Tween tw = MoveX(1.0f);
    Frames(2, 0.25);
    tw.Pause();
    EXPECT_FALSE(tw.IsPlaying());
    EXPECT_TRUE(tw.IsActive());
    Frames(4, 0.25);
    EXPECT_NEAR(t().LocalPosition().x, 5.0f, 1e-4f);
    tw.PlayForward();
    Frames(1, 0.25);
    EXPECT_NEAR(t().LocalPosition().x, 7.5f, 1e-4f);

    int starts = 0;
    // Registered after the tween has already started once, so the single count below can only come
    // from the restart.
    tw.OnStart([&] { ++starts; });
    tw.Restart();
    EXPECT_EQ(t().LocalPosition().x, 0.0f); // back to the start it read, at once
    Frames(3, 0.25);
    EXPECT_EQ(starts, 1);
    EXPECT_NEAR(t().LocalPosition().x, 7.5f, 1e-4f);
    Frames(1, 0.25);
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweenTest, WithoutAutoKillACompleteTweenStaysAndRestarts) {
    Tween tw = MoveX(0.5f).SetAutoKill(false);
    Frames(2, 0.25);
    EXPECT_TRUE(tw.IsActive());
    EXPECT_TRUE(tw.IsComplete());
    EXPECT_FALSE(tw.IsPlaying());
    tw.Play(); // nothing to play
    Frames(1, 0.25);
    EXPECT_TRUE(tw.IsComplete());
    // With auto-kill off the handle still refers to a live tween, so it can run again; one frame
    // is half of its 0.5 s, which gives 5.
    tw.Restart();
    Frames(1, 0.25);
    EXPECT_NEAR(t().LocalPosition().x, 5.0f, 1e-4f);
    tw.Kill();
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweenTest, KillWithAndWithoutCompleting) {
    auto& other = GameObject::Create("other")->transform();
    std::vector<std::string> events;
    Tween a = MoveX(1.0f).OnComplete([&] { events.push_back("a complete"); }).OnKill([&] {
        events.push_back("a kill");
    });
    Tween b = tween::LocalMove(other, {10, 0, 0}, 1.0f).SetLoops(3, LoopType::Yoyo).OnComplete([&] {
        events.push_back("b complete");
    });
    Frames(1, 0.25);
    a.Kill();
    // Passing true finishes the tween first: the value jumps to its end and OnComplete fires. The
    // plain kill above fires only OnKill and leaves the value alone.
    b.Kill(true);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    EXPECT_NEAR(t().LocalPosition().x, 2.5f, 1e-3f); // stays where it was
    EXPECT_EQ(other.LocalPosition().x, 10.0f);       // the end of the last (third, forward) loop
    EXPECT_EQ(events, (std::vector<std::string>{"a kill", "b complete"}));
    a.Kill(true); // a killed tween stays killed
    Frames(4, 0.25);
    EXPECT_NEAR(t().LocalPosition().x, 2.5f, 1e-3f);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TweenTest, CompleteBeforeTheStartReadsTheStartAndFiresStart) {
    std::vector<std::string> events;
    t().SetLocalPosition({2, 0, 0});
    Tween tw = tween::LocalMove(t(), {3, 0, 0}, 1.0f)
                   .SetRelative()
                   .SetDelay(5)
                   .OnStart([&] { events.push_back("start"); })
                   .OnComplete([&] { events.push_back("complete"); });
    // Completing skips the 5 s delay but not the start: the tween first reads x = 2, then adds the
    // relative 3 and lands on 5.
    tw.Complete();
    EXPECT_EQ(t().LocalPosition().x, 5.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "complete"}));
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweenTest, KillByTargetLeavesOtherTargetsAlone) {
    auto& other = GameObject::Create("other")->transform();
    Tween a = MoveX(1.0f);
    Tween b = tween::Scale(t(), {2, 2, 2}, 1.0f);
    Tween c = tween::LocalMove(other, {10, 0, 0}, 1.0f);
    EXPECT_TRUE(manager->IsTweening(&t()));
    // The result counts the tweens that were ended: the move and the scale share this target, the
    // third tween has another one.
    EXPECT_EQ(tween::Kill(t()), 2);
    EXPECT_FALSE(a.IsActive());
    EXPECT_FALSE(b.IsActive());
    EXPECT_TRUE(c.IsActive());
    EXPECT_FALSE(manager->IsTweening(&t()));
    Frames(1, 0.25);
    EXPECT_EQ(manager->ActiveCount(), 1u);
    EXPECT_EQ(t().LocalPosition().x, 0.0f);
}

TEST_F(TweenTest, CallbacksMayKillAndCreateTweens) {
    auto& other = GameObject::Create("other")->transform();
    // Created before the victim, so it is updated first and its callback runs ahead of the
    // victim's turn.
    Tween killer = MoveX(0.5f);
    Tween victim = tween::LocalMove(other, {10, 0, 0}, 1.0f);
    bool made = false;
    killer.OnUpdate([&] {
        victim.Kill(); // before the victim's turn in this very update
        if (!made) {
            made = true;
            tween::Scale(t(), {3, 3, 3}, 0.25f).SetEase(Ease::Linear);
        }
    });
    Frames(1, 0.25);
    EXPECT_EQ(other.LocalPosition().x, 0.0f);
    ExpectNear(t().LocalScale(), {1, 1, 1}); // made during the update: runs from the next one
    // The scale tween lasts 0.25 s, so its first own frame already takes it to the end.
    Frames(1, 0.25);
    ExpectNear(t().LocalScale(), {3, 3, 3});
}

TEST_F(TweenTest, ACallbackMayReplaceItself) {
    int first = 0, second = 0;
    Tween tw = MoveX(1.0f);
    // The callback replaces itself while it is running, so the running one has to stay alive until
    // it returns. Frame one counts in first, frames two and three in second.
    tw.OnUpdate([&] {
        ++first;
        tw.OnUpdate([&] { ++second; });
    });
    Frames(3, 0.25);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

// ---- Targets and lifetimes -------------------------------------------------------------------

TEST_F(TweenTest, DestroyedTargetEndsItsTweensQuietly) {
    bool called = false;
    Tween tw = MoveX(1.0f).OnUpdate([&] { called = true; }).OnComplete([&] { called = true; });
    Tween other = tween::Rotate(t(), {0, 0, 90}, 1.0f);
    engine::Destroy(obj);
    Frames(1, 0.25); // the object goes at the end of this frame
    // Callbacks during the frame of the destruction are allowed, so the flag is cleared; from here
    // on none may fire.
    called = false;
    Frames(3, 0.25);
    EXPECT_FALSE(called);
    EXPECT_FALSE(tw.IsActive());
    EXPECT_FALSE(other.IsActive());
    tw.Complete(); // safe on a dead tween
    tw.Restart();
    EXPECT_EQ(manager->ActiveCount(), 0u);
}

TEST_F(TweenTest, LinkedOwnerAndBoundValueTarget) {
    auto* owner = GameObject::Create("owner");
    float volume = 1.0f;
    // This tween works through a getter and a setter and has no object of its own whose end could
    // stop it, so the link ties it to the owner.
    Tween fade = tween::To([&] { return volume; }, [&](float v) { volume = v; }, 0.0f, 1.0f)
                     .SetEase(Ease::Linear)
                     .SetLink(owner);
    Frames(2, 0.25);
    EXPECT_NEAR(volume, 0.5f, 1e-4f);
    engine::Destroy(owner);
    // Only the first of these frames moves the volume, from 0.5 to 0.25; if the second did so too,
    // it would reach 0.
    Frames(2, 0.25);
    EXPECT_FALSE(fade.IsActive());
    EXPECT_NEAR(volume, 0.25f, 1e-4f); // the frame of the destruction still ran it

    engine::Color colour = engine::Color::Black();
    tween::To([&] { return colour; }, [&](engine::Color c) { colour = c; }, engine::Color::White(), 1.0f)
        .SetEase(Ease::Linear)
        .SetTarget(obj);
    Frames(2, 0.25);
    EXPECT_NEAR(colour.r, 0.5f, 1e-4f);
    EXPECT_EQ(colour.a, 1.0f);
    // The tween writes to a local variable, but SetTarget has put it under obj, so killing by
    // object finds it.
    EXPECT_EQ(tween::Kill(*obj), 1);
}

TEST_F(TweenTest, HandlesOutliveTheirManager) {
    // Declared outside the block so that the handle is still there after the inner loop and scene
    // have been destroyed.
    Tween tw;
    {
        Scene other;
        other.MakeCurrent();
        Loop otherLoop{other};
        TweenManager::Install(otherLoop);
        tw = tween::LocalMove(GameObject::Create("x")->transform(), {1, 0, 0}, 1.0f);
        EXPECT_TRUE(tw.IsActive());
    }
    // The inner scene was the current one and no longer exists, so the fixture's scene has to take
    // its place again.
    scene.MakeCurrent();
    EXPECT_FALSE(tw.IsActive());
    tw.Kill(true);
    // Setters on a dead handle change nothing but still return something to chain on.
    tw.SetDelay(1).Pause();
    EXPECT_EQ(tw, tw);
    // A handle whose tween is gone remains distinct from one that never had a tween.
    EXPECT_FALSE(tw == Tween());
}

TEST_F(TweenTest, NoManagerMeansNoTweenAndAnError) {
    Scene bare;
    bare.MakeCurrent();
    std::vector<std::string> lines;
    int id =
        engine::Log::AddListener([&](engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
    Tween tw = tween::Move(GameObject::Create("lonely")->transform(), {1, 1, 1}, 1.0f);
    // The listener refers to the local lines, so it is removed before that vector goes out of
    // scope.
    engine::Log::RemoveListener(id);
    scene.MakeCurrent();
    EXPECT_FALSE(tw.IsActive());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("no TweenManager"), std::string::npos);
}

TEST_F(TweenTest, InstallTwiceHooksOnce) {
    // A second hook would advance each tween twice a frame, and the move below would be at 5
    // instead of 2.5.
    EXPECT_EQ(&TweenManager::Install(loop), manager);
    MoveX(1.0f);
    Frames(1, 0.25);
    EXPECT_NEAR(t().LocalPosition().x, 2.5f, 1e-4f);
}

// ---- Kinds of tween --------------------------------------------------------------------------

TEST_F(TweenTest, WorldMoveUnderAScaledParent) {
    auto& parent = GameObject::Create("parent")->transform();
    parent.SetLocalScale({2, 2, 2});
    parent.SetPosition({1, 0, 0});
    t().SetParent(&parent, false);
    tween::Move(t(), {9, 4, 0}, 1.0f).SetEase(Ease::Linear);
    Frames(2, 0.25);
    ExpectNear(t().Position(), {5, 2, 0}); // halfway in world space from (1, 0, 0)
    Frames(2, 0.25);
    ExpectNear(t().Position(), {9, 4, 0});
    // The world offset from the parent is (8, 4, 0); its scale of 2 halves that in local space.
    ExpectNear(t().LocalPosition(), {4, 2, 0});
}

TEST_F(TweenTest, RotateTakesTheShortestWay) {
    t().SetEulerAngles({0, 0, 350});
    // Going from 350 to 10 through 0 takes 20 degrees, with the halfway point at 0. Interpolating
    // the plain numbers would pass 180 instead.
    tween::Rotate(t(), {0, 0, 10}, 1.0f).SetEase(Ease::Linear);
    Frames(2, 0.25);
    EXPECT_NEAR(Quat::Angle(t().Rotation(), Quat::Euler(0, 0, 0)), 0.0f, 1e-2f);
    Frames(2, 0.25);
    EXPECT_NEAR(Quat::Angle(t().Rotation(), Quat::Euler(0, 0, 10)), 0.0f, 1e-2f);
}

TEST_F(TweenTest, RotateByKeepsFullTurnsAndAddsPerLoopWhenIncremental) {
    t().SetLocalEulerAngles({0, 0, 30});
    // Two full turns end in the same orientation they began in, so a shortest-way rotation would
    // not move at all.
    tween::RotateBy(t(), {0, 0, 720}, 1.0f).SetEase(Ease::Linear);
    Frames(1, 0.25); // 180° on
    EXPECT_NEAR(Quat::Angle(t().LocalRotation(), Quat::Euler(0, 0, 210)), 0.0f, 1e-2f);
    Frames(1, 0.125); // 270° on
    EXPECT_NEAR(Quat::Angle(t().LocalRotation(), Quat::Euler(0, 0, 300)), 0.0f, 1e-2f);
    // These frames run past the full second, and 30 + 720 is the same orientation as 30.
    Frames(3, 0.25);
    EXPECT_NEAR(Quat::Angle(t().LocalRotation(), Quat::Euler(0, 0, 30)), 0.0f, 1e-2f);

    auto& other = GameObject::Create("other")->transform();
    tween::RotateBy(other, {0, 0, 45}, 1.0f).SetEase(Ease::Linear).SetLoops(3, LoopType::Incremental);
    // Twelve frames are three loops, each adding 45 degrees to the last: 135 in all.
    Frames(12, 0.25);
    EXPECT_NEAR(Quat::Angle(other.LocalRotation(), Quat::Euler(0, 0, 135)), 0.0f, 1e-2f);
}

TEST_F(TweenTest, AnchoredPositionOfAUiNode) {
    auto ui = engine::RectTransform::CreateUIObject("panel");
    // The scene takes over ownership of the object, so node is a plain pointer into it. The cast
    // relies on a UI object having a RectTransform as its transform.
    auto* node = static_cast<engine::RectTransform*>(&scene.Adopt(std::move(ui))->transform());
    node->SetAnchoredPosition({100, 0});
    tween::AnchorPos(*node, {0, 50}, 1.0f).SetEase(Ease::Linear);
    tween::AnchorPosY(*node, 50, 0.5f); // a second tween on y: the later one writes last
    Frames(2, 0.25);
    EXPECT_NEAR(node->AnchoredPosition().x, 50.0f, 1e-3f);
    // The first tween alone would have y at 25 by now; the second has just finished at 50 and
    // wrote after it.
    EXPECT_NEAR(node->AnchoredPosition().y, 50.0f, 1e-3f);
    EXPECT_NEAR(node->LocalPosition().x, 50.0f, 1e-3f);
    // This one ends at -20 after a single frame. In the next frame the first tween is alone on x
    // and takes it to its own end, 0.
    tween::AnchorPosX(*node, -20, 0.25f).SetEase(Ease::Linear);
    Frames(2, 0.25);
    EXPECT_NEAR(node->AnchoredPosition().x, 0.0f, 1e-3f); // the first tween ran on and wrote last
}

} // namespace
