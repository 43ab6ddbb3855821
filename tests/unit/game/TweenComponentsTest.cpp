/*
 * Drives the move, rotate and scale tween components and the panel slide controller through a
 * simulated frame loop, and checks positions, event counts and tween handles after exact amounts
 * of time. The fixture builds a canvas, installs the tween manager on the loop, and hands out
 * elements whose fields are set before they are enabled; their start, update and complete events
 * feed three counters shared by all elements of a test. Frames last 0.25 s by default and tweens 1
 * s, so four frames finish a tween and two reach its middle. The last tests record field names and
 * defaults without a scene.
 */
#include "game/ui/DoMove.h"
#include "game/ui/DoRotation.h"
#include "game/ui/DoScale.h"
#include "game/ui/GameTweenBase.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/ui/TweenExtensions.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"
#include "engine/tween/TweenManager.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using engine::GameObject;
using engine::Quat;
using engine::RectTransform;
using engine::Scene;
using engine::Vec2;
using engine::Vec3;
using engine::tween::Ease;

namespace {

// Compares each axis on its own, so a failure names the axis that is off. The default tolerance of
// 0.001 absorbs the float error of summed frame times.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

class TweenComponentsTest : public ::testing::Test {
protected:
    // The order matters: the scene is made current and the tween manager is hooked to the loop
    // before an element exists, because elements build their tweens as soon as they are placed
    // under the canvas.
    void SetUp() override {
        scene.MakeCurrent();
        engine::tween::TweenManager::Install(loop);
        canvas = &scene.Adopt(RectTransform::CreateUIObject("Canvas"))->transform();
        static_cast<RectTransform*>(canvas)->SetRootSize({1080, 1920});
    }

    /// A UI element under the canvas carrying a T configured by `setup` before it is first enabled
    /// (as a template's values are). The tweens ease linearly unless `setup` says otherwise.
    template <class T>
    T& Element(const std::function<void(T&)>& setup = nullptr, bool ui = true) {
        // The object starts detached, so adding the component does not enable it yet. That leaves
        // room to fill in fields first; a tween built from defaults would ignore whatever `setup`
        // writes afterwards.
        auto obj = ui ? RectTransform::CreateUIObject("element") : GameObject::CreateDetached("element");
        auto* c = obj->template AddComponent<T>();
        c->time = 1.0f;
        c->curveType = GameTweenBase::CurveType::TweenCurve;
        c->tweenCurve = Ease::Linear;
        // Listeners go on before the element is placed because onStart fires during placement. The
        // counters belong to the fixture, so a test with two elements sees their sum: two tweens
        // that both finish give completes == 2.
        c->onStart.AddListener([this] { ++starts; });
        c->onUpdate.AddListener([this] { ++updates; });
        c->onComplete.AddListener([this] { ++completes; });
        if (setup) {
            setup(*c);
        }
        // Placing the object under the canvas enables the component, which sets up its tween
        // within this call. Ownership passes to the canvas, while the raw pointer `c` stays usable
        // because the object itself does not move.
        GameObject* placed = canvas->gameObject().AddChild(std::move(obj));
        // With `ui` false the object has a plain transform, the cast gives null and there is no
        // layout to bring up to date.
        if (auto* rt = dynamic_cast<RectTransform*>(&placed->transform())) {
            rt->ForceUpdateRectTransforms();
        }
        return *c;
    }
    void Frames(int n, double seconds = 0.25) { loop.RunFrames(n, seconds); }

    // Declared before `loop`, which is constructed from it. Members are built in declaration
    // order, so swapping the two would hand the loop a scene that does not exist yet.
    Scene scene;
    engine::Loop loop{scene};
    engine::Transform* canvas = nullptr;
    int starts = 0, updates = 0, completes = 0;
};

// ---- Set-up and the kinds --------------------------------------------------------------------

TEST_F(TweenComponentsTest, EnabledComponentSetsUpAndPlaysAtOnce) {
    auto& move = Element<DoMove>([](DoMove& m) { m.endValue = {100, 0, 0}; });
    // No frame has run yet, so this start came from placing the element and not from the first
    // update.
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(move.anim.IsPlaying());
    // Two frames of 0.25 s are half of the 1 s tween, so linear easing puts x at 50. Each frame
    // raises onUpdate once, which gives the count of 2.
    Frames(2);
    ExpectNear(move.transform().LocalPosition(), {50, 0, 0});
    EXPECT_EQ(updates, 2);
    Frames(2);
    ExpectNear(move.transform().LocalPosition(), {100, 0, 0});
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(move.anim); // forgotten at completion
}

// Mixes two coordinate systems on purpose: the start value is read as an anchored position under
// the parent, the end value as a world position. The element is built by hand here because it
// needs a parent of its own, away from the origin.
TEST_F(TweenComponentsTest, StartValueIsTakenWhenItsLocationIsOff) {
    auto& parent = RectTransform::CreateUIChild(*canvas, "parent");
    parent.SetAnchoredPosition({200, 0});
    auto obj = RectTransform::CreateUIObject("element");
    auto* move = obj->AddComponent<DoMove>();
    move->time = 1;
    move->curveType = GameTweenBase::CurveType::TweenCurve;
    move->tweenCurve = Ease::Linear;
    move->itsLocation = false;
    move->startValue = {-50, 10, 0}; // anchored, in the parent's layout
    move->endValue = {350, 10, 0};   // world
    move->space = GameTweenBase::Space::World;
    auto& rt = static_cast<RectTransform&>(parent.gameObject().AddChild(std::move(obj))->transform());
    // Put into its start state by onStart when it was set up, before the first update.
    ExpectNear(rt.AnchoredPosition3D(), {-50, 10, 0});
    // The parent sits at x = 200, so an anchored x of -50 is 200 - 50 = 150 in the world. Half way
    // to 350 is then 250, the value expected two frames later.
    ExpectNear(rt.Position(), {150, 10, 0});
    Frames(2);
    ExpectNear(rt.Position(), {250, 10, 0});
    Frames(2);
    ExpectNear(rt.Position(), {350, 10, 0});
}

TEST_F(TweenComponentsTest, RotationKinds) {
    auto& world = Element<DoRotation>([](DoRotation& r) {
        r.space = GameTweenBase::Space::World;
        r.itsLocation = false;
        // From 350 to 10 degrees the short way is 20 degrees through 0, so the middle of the tween
        // is 0. Interpolating the plain numbers would pass through 180 instead.
        r.startValue = {0, 0, 350};
        r.endValue = {0, 0, 10};
    });
    auto& local = Element<DoRotation>([](DoRotation& r) {
        r.space = GameTweenBase::Space::Local;
        r.endValue = {0, 0, 90};
    });
    // Set before the component is enabled, as a template would have it.
    auto& other = Element<DoRotation>([](DoRotation& r) {
        // A value that is neither World nor Local. No tween is built for it, so the handle stays
        // empty, the rotation keeps its 30 degrees and onStart is not raised.
        r.space = static_cast<GameTweenBase::Space>(7);
        r.transform().SetLocalEulerAngles({0, 0, 30});
    });
    EXPECT_EQ(starts, 2); // the third made no tween and so never set up
    EXPECT_FALSE(other.anim);
    local.transform().SetLocalEulerAngles({0, 0, 30}); // before its first update: the "by" adds to it
    Frames(2);
    EXPECT_NEAR(Quat::Angle(world.transform().Rotation(), Quat::Euler(0, 0, 0)), 0.0f,
                0.01f); // via 0, not 180
    // The local kind adds its end value to the angle found at the first update: 30 + 90 / 2 = 75
    // at half time, and 30 + 90 = 120 at the end.
    EXPECT_NEAR(Quat::Angle(local.transform().LocalRotation(), Quat::Euler(0, 0, 75)), 0.0f, 0.01f);
    Frames(2);
    EXPECT_NEAR(Quat::Angle(world.transform().Rotation(), Quat::Euler(0, 0, 10)), 0.0f, 0.01f);
    EXPECT_NEAR(Quat::Angle(local.transform().LocalRotation(), Quat::Euler(0, 0, 120)), 0.0f, 0.01f);
    EXPECT_NEAR(Quat::Angle(other.transform().LocalRotation(), Quat::Euler(0, 0, 30)), 0.0f, 0.01f);
}

TEST_F(TweenComponentsTest, ScaleIgnoresTheSpaceAndUsesTheCurve) {
    engine::AnimationCurve curve = engine::AnimationCurve::Linear(0, 0, 1, 1);
    // Bends the straight curve so that it reads 0.1 at half time. The scale there is 1 + 0.1 * (3
    // - 1) = 1.2, where linear easing would give 2; z goes from 1 to 1 and does not move.
    curve.AddKey({0.5f, 0.1f, 0, 0});
    auto& scale = Element<DoScale>([&](DoScale& s) {
        s.space = GameTweenBase::Space::World;
        s.itsLocation = false;
        s.startValue = {1, 1, 1};
        s.endValue = {3, 3, 1};
        s.curveType = GameTweenBase::CurveType::AnimationCurve;
        s.animCurve = curve;
    });
    Frames(2);
    ExpectNear(scale.transform().LocalScale(), {1.2f, 1.2f, 1});
    Frames(2);
    ExpectNear(scale.transform().LocalScale(), {3, 3, 1});
}

// Passing false for `ui` makes a plain object. Without a RectTransform neither enabling nor an
// explicit Play builds a tween, so the scale stays at 1 and onStart is never raised.
TEST_F(TweenComponentsTest, KindsNeedARectTransform) {
    auto& plain = Element<DoScale>([](DoScale& s) { s.endValue = {2, 2, 2}; }, false);
    EXPECT_FALSE(plain.anim);
    EXPECT_EQ(starts, 0);
    plain.Play();
    Frames(4);
    ExpectNear(plain.transform().LocalScale(), {1, 1, 1});
    EXPECT_EQ(starts, 0);
}

TEST_F(TweenComponentsTest, DelayHoldsTheStart) {
    auto& move = Element<DoMove>([](DoMove& m) {
        m.delay = 0.5f;
        m.endValue = {100, 0, 0};
    });
    // These two frames use up the 0.5 s delay without moving the element. The next two cover half
    // of the tween itself, hence x = 50 after a full second.
    Frames(2);
    ExpectNear(move.transform().LocalPosition(), {0, 0, 0});
    Frames(2);
    ExpectNear(move.transform().LocalPosition(), {50, 0, 0});
}

// ---- Loops -----------------------------------------------------------------------------------

TEST_F(TweenComponentsTest, LoopCountZeroLoopsForEverAndReadsMinusOne) {
    auto& move = Element<DoMove>([](DoMove& m) {
        m.loop = true;
        m.loopCount = 0;
        m.loopType = engine::tween::LoopType::Yoyo;
        m.endValue = {100, 0, 0};
    });
    EXPECT_EQ(move.loopCount, -1);
    // That is 205 frames. Loops count from 0, so even ones run forward and odd ones back; a
    // quarter into loop 51 the element has come back from 100 to 75.
    Frames(4 * 51 + 1); // 51.25 s: loop 51 runs back
    EXPECT_TRUE(move.anim.IsPlaying());
    EXPECT_EQ(completes, 0);
    ExpectNear(move.transform().LocalPosition(), {75, 0, 0});
}

TEST_F(TweenComponentsTest, LoopCountIsUsedOnlyWhenLooping) {
    auto& once = Element<DoMove>([](DoMove& m) {
        m.loopCount = 0; // not looping: left alone, plays once
        m.endValue = {100, 0, 0};
    });
    auto& thrice = Element<DoMove>([](DoMove& m) {
        m.loop = true;
        m.loopCount = 3;
        m.loopType = engine::tween::LoopType::Incremental;
        m.endValue = {100, 0, 0};
    });
    EXPECT_EQ(once.loopCount, 0);
    // One second ends the single tween but just the first of the three loops. The eight frames
    // after it cover the other two.
    Frames(4);
    EXPECT_FALSE(once.anim);
    Frames(8);
    // Incremental loops start where the last one ended, so three loops of 100 add up to 300.
    // onComplete fires once for the whole run and not per loop, which makes 2 with the single
    // tween.
    ExpectNear(thrice.transform().LocalPosition(), {300, 0, 0});
    EXPECT_EQ(completes, 2);
}

// ---- Play, Stop, enabling --------------------------------------------------------------------

TEST_F(TweenComponentsTest, WithoutPlayOnAwakeItIsSetUpButWaitsForPlay) {
    auto& move = Element<DoMove>([](DoMove& m) {
        m.playOnAwake = false;
        m.itsLocation = false;
        m.startValue = {-40, 0, 0};
        m.endValue = {60, 0, 0};
    });
    EXPECT_EQ(starts, 1);
    // Setting up already applies the start value, although nothing plays yet. The tween exists but
    // is paused, so eight frames neither move it nor raise onUpdate.
    ExpectNear(move.transform().LocalPosition(), {-40, 0, 0});
    EXPECT_TRUE(move.anim.IsActive());
    EXPECT_FALSE(move.anim.IsPlaying());
    Frames(8);
    ExpectNear(move.transform().LocalPosition(), {-40, 0, 0});
    EXPECT_EQ(updates, 0);
    move.Play();
    // Play raises onStart a second time, after the one from setting up. A listener on onStart
    // therefore has to cope with being called twice for one visible run.
    EXPECT_EQ(starts, 2);
    Frames(2);
    ExpectNear(move.transform().LocalPosition(), {10, 0, 0});
}

TEST_F(TweenComponentsTest, PlayAfterCompletionBuildsANewTweenFromTheCurrentState) {
    auto& scale = Element<DoScale>([](DoScale& s) { s.endValue = {2, 2, 2}; });
    // Keeps a copy of the first handle, since the component clears its own at completion.
    // Comparing with it later proves that Play built a new tween and did not rewind the old one.
    engine::tween::Tween first = scale.anim;
    Frames(4);
    EXPECT_EQ(completes, 1);
    EXPECT_FALSE(scale.anim);
    // Moves the scale away from where the first tween left it. The new tween starts from this 6,
    // so half way to 2 is 4; reusing the old start of 1 would give 1.5.
    scale.transform().SetLocalScale({6, 6, 6});
    scale.Play();
    EXPECT_EQ(starts, 2);
    EXPECT_TRUE(scale.anim.IsPlaying());
    EXPECT_FALSE(scale.anim == first);
    Frames(2);
    ExpectNear(scale.transform().LocalScale(), {4, 4, 4});
    Frames(2);
    ExpectNear(scale.transform().LocalScale(), {2, 2, 2});
    EXPECT_EQ(completes, 2);
}

TEST_F(TweenComponentsTest, PlayFromAnOnCompleteListenerRestartsTheElement) {
    int rounds = 0;
    auto& move = Element<DoMove>([&](DoMove& m) {
        m.itsLocation = false;
        m.startValue = {0, 0, 0};
        m.endValue = {100, 0, 0};
        // Capturing `m` by reference is fine because it refers to the component itself, which
        // outlives this setup function. Rounds 1 and 2 start another run and round 3 does not, so
        // the chain ends after three tweens.
        m.onComplete.AddListener([&rounds, &m] {
            if (++rounds < 3) {
                m.Play();
            }
        });
    });
    Frames(4);
    EXPECT_TRUE(move.anim.IsPlaying()); // the listener's Play made a new one
    // The restart applies the start value at once, within the frame that completed the previous
    // run, so the element is already back at 0 and not at 100.
    ExpectNear(move.transform().LocalPosition(), {0, 0, 0});
    Frames(8);
    EXPECT_EQ(rounds, 3);
    EXPECT_FALSE(move.anim);
    ExpectNear(move.transform().LocalPosition(), {100, 0, 0});
}

TEST_F(TweenComponentsTest, StopAndDisableKillTheTween) {
    auto& a = Element<DoMove>([](DoMove& m) { m.endValue = {100, 0, 0}; });
    auto& b = Element<DoMove>([](DoMove& m) { m.endValue = {100, 0, 0}; });
    auto& c = Element<DoMove>([](DoMove& m) {
        m.playOnAwake = false;
        m.endValue = {100, 0, 0};
    });
    // One frame brings both running tweens to x = 25. They must stay there after being stopped or
    // disabled, while the paused third tween is left active by Stop.
    Frames(1);
    a.Stop();
    b.SetEnabled(false);
    c.Stop(); // not playing: kept
    EXPECT_FALSE(a.anim.IsActive());
    EXPECT_FALSE(b.anim.IsActive());
    EXPECT_TRUE(c.anim.IsActive());
    Frames(4);
    ExpectNear(a.transform().LocalPosition(), {25, 0, 0});
    ExpectNear(b.transform().LocalPosition(), {25, 0, 0});
    EXPECT_EQ(completes, 0);

    starts = 0;
    b.SetEnabled(true); // set up again, from where it stands
    EXPECT_EQ(starts, 1);
    Frames(2);
    // The new tween covers the remaining 75 in a full second, so after half of it x is 25 + 37.5 =
    // 62.5. Resuming the old tween would have reached 75.
    ExpectNear(b.transform().LocalPosition(), {62.5f, 0, 0});
}

TEST_F(TweenComponentsTest, OneStartStateListenerHoweverOftenItIsSetUp) {
    auto& scale = Element<DoScale>([](DoScale& s) {
        s.itsLocation = false;
        s.startValue = {0.5f, 0.5f, 0.5f};
        s.endValue = {2, 2, 2};
    });
    // Each round sets the component up again. If setting up added its start state listener without
    // looking for the earlier one, the count would end at 7 instead of 2.
    for (int i = 0; i < 5; ++i) {
        scale.SetEnabled(false);
        scale.SetEnabled(true);
    }
    EXPECT_EQ(scale.onStart.ListenerCount(), 2u); // the test's counter and the start state
    ExpectNear(scale.transform().LocalScale(), {0.5f, 0.5f, 0.5f});
}

TEST_F(TweenComponentsTest, DestroyedElementEndsItsTweenQuietly) {
    auto& move = Element<DoMove>([](DoMove& m) { m.endValue = {100, 0, 0}; });
    Frames(1);
    engine::Destroy(&move.gameObject());
    Frames(1);
    // Read one frame after Destroy, so an update raised before the object is really gone does not
    // count against the test. From here on the counter must stand still.
    int seen = updates;
    Frames(8);
    EXPECT_EQ(updates, seen);
    EXPECT_EQ(completes, 0);
}

TEST_F(TweenComponentsTest, CopiesOfALiveElementGetTheirOwnTween) {
    auto& move = Element<DoMove>([](DoMove& m) { m.endValue = {100, 0, 0}; });
    Frames(2);
    // Copied half way, at x = 50. The copy's tween runs from there to 100 in its own second, so
    // two frames later it is at 75 while the original has arrived.
    GameObject* copy = scene.Instantiate(move.gameObject(), canvas);
    auto* copied = copy->GetComponent<DoMove>();
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(copied->anim.IsPlaying());
    EXPECT_FALSE(copied->anim == move.anim);
    EXPECT_EQ(copied->endValue, Vec3(100, 0, 0));
    EXPECT_EQ(copied->onComplete.ListenerCount(), 0u); // runtime listeners stay with the original
    Frames(2);
    ExpectNear(move.transform().LocalPosition(), {100, 0, 0});
    ExpectNear(copy->transform().LocalPosition(), {75, 0, 0}); // its own 1 s tween, from where it was copied
}

// ---- Lookups ---------------------------------------------------------------------------------

TEST_F(TweenComponentsTest, TweenExtensionsFindTheComponents) {
    auto obj = RectTransform::CreateUIObject("multi");
    // The order of the two calls decides the result: the single lookup returns the component added
    // first, and the list keeps the order of adding.
    auto* scale = obj->AddComponent<DoScale>();
    auto* move = obj->AddComponent<DoMove>();
    EXPECT_EQ(TweenExtensions::GetTween(*obj), scale);
    EXPECT_EQ(TweenExtensions::GetTween(obj->transform()), scale);
    EXPECT_EQ(TweenExtensions::GetTweens(*obj), (std::vector<GameTweenBase*>{scale, move}));
    auto none = GameObject::CreateDetached("none");
    EXPECT_EQ(TweenExtensions::GetTween(*none), nullptr);
    EXPECT_TRUE(TweenExtensions::GetTweens(none->transform()).empty());
}

// ---- Panel slide -----------------------------------------------------------------------------

class OpenUIAniCtrlTest : public TweenComponentsTest {
protected:
    // The base set-up comes first because it creates the canvas the panel is placed under. The
    // controller's fields are filled while the panel is detached, and the panel then starts at its
    // closed position, 2000 below the open one.
    void SetUp() override {
        TweenComponentsTest::SetUp();
        auto panelObj = RectTransform::CreateUIObject("Bg");
        auto* content = panelObj->AddChild(GameObject::CreateDetached("content"));
        ctrl = panelObj->AddComponent<OpenUIAniCtrl>();
        ctrl->Child = content;
        ctrl->DurTime = 1;
        ctrl->OpenPos = {0, 0};
        ctrl->ClosePos = {0, -2000};
        panel = static_cast<RectTransform*>(&canvas->gameObject().AddChild(std::move(panelObj))->transform());
        panel->SetAnchoredPosition({0, -2000});
        child = content;
    }
    // Reads the content's own switch and not whether it is visible in the hierarchy, because that
    // switch is what the controller flips.
    bool ChildShown() const { return child->activeSelf(); }

    OpenUIAniCtrl* ctrl = nullptr;
    RectTransform* panel = nullptr;
    GameObject* child = nullptr;
};

TEST_F(OpenUIAniCtrlTest, TakesItsNodeWhenCreated) {
    EXPECT_EQ(ctrl->Rect, panel);
}

TEST_F(OpenUIAniCtrlTest, OpenShowsTheContentOnlyAfterTheSlide) {
    child->SetActive(false);
    std::vector<std::string> events;
    // The callback notes whether the content is showing at the moment it runs, which pins the
    // order: slide, then show the content, then call back.
    ctrl->Open([&] { events.push_back(ChildShown() ? "act, content shown" : "act, content hidden"); });
    // Three frames are 0.75 s of the 1 s slide, so the panel must still be short of its goal. The
    // fourth frame ends it, exactly on the open position.
    Frames(3);
    EXPECT_FALSE(ChildShown());
    EXPECT_TRUE(events.empty());
    EXPECT_LT(panel->AnchoredPosition().y, -1.0f);
    Frames(1);
    EXPECT_EQ(panel->AnchoredPosition(), Vec2(0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"act, content shown"}));
}

TEST_F(OpenUIAniCtrlTest, CloseHidesTheContentBeforeTheSlide) {
    panel->SetAnchoredPosition({0, 0});
    bool done = false;
    ctrl->Close([&] { done = true; });
    // Checked before a frame has run: closing hides the content inside the call, while the
    // callback waits for the slide to end.
    EXPECT_FALSE(ChildShown());
    Frames(3);
    EXPECT_FALSE(done);
    Frames(1);
    EXPECT_TRUE(done);
    EXPECT_EQ(panel->AnchoredPosition(), Vec2(0, -2000));
    ctrl->Close(); // without a callback
    Frames(4);
    EXPECT_FALSE(ChildShown());
}

TEST_F(OpenUIAniCtrlTest, ANewSlideReplacesTheRunningOne) {
    child->SetActive(false);
    bool opened = false, closed = false;
    ctrl->Open([&] { opened = true; });
    Frames(2);
    ctrl->Close([&] { closed = true; });
    // Two seconds are longer than either slide, so a leftover open would have had time to finish,
    // set `opened` and show the content.
    Frames(8);
    EXPECT_FALSE(opened);
    EXPECT_TRUE(closed);
    EXPECT_FALSE(ChildShown()); // the dropped open never shows the content of a closed panel
    EXPECT_EQ(panel->AnchoredPosition(), Vec2(0, -2000));
}

TEST_F(OpenUIAniCtrlTest, WithoutARectTransformItLogsAndDoesNothing) {
    auto obj = GameObject::CreateDetached("plain");
    auto* content = obj->AddChild(GameObject::CreateDetached("content"));
    auto* plain = obj->AddComponent<OpenUIAniCtrl>();
    plain->Child = content;
    scene.Adopt(std::move(obj));
    std::vector<std::string> lines;
    // Records log lines during the two calls below. Each should leave exactly one line, touch
    // neither the content nor the callback, and start no slide that could finish later.
    int id =
        engine::Log::AddListener([&](engine::LogLevel, std::string_view text) { lines.emplace_back(text); });
    bool called = false;
    plain->Close([&] { called = true; });
    plain->Open([&] { called = true; });
    engine::Log::RemoveListener(id);
    Frames(4);
    EXPECT_FALSE(called);
    EXPECT_TRUE(content->activeSelf());
    EXPECT_EQ(lines.size(), 2u);
}

TEST_F(OpenUIAniCtrlTest, DestroyedPanelDropsItsCallback) {
    bool called = false;
    ctrl->Open([&] { called = true; });
    Frames(1);
    engine::Destroy(&ctrl->gameObject());
    Frames(8);
    EXPECT_FALSE(called);
}

// ---- Fields ----------------------------------------------------------------------------------

class NameRecorder final : public engine::FieldVisitor {
public:
    // Collects names in visiting order into one flat list. Names from inside a list or record
    // would land in the same list with no sign of nesting, because the End calls do nothing.
    std::vector<std::string> names;
    void Value(std::string_view n, bool&) override { names.emplace_back(n); }
    void Value(std::string_view n, std::int64_t&) override { names.emplace_back(n); }
    void Value(std::string_view n, double&) override { names.emplace_back(n); }
    void Value(std::string_view n, std::string&) override { names.emplace_back(n); }
    void Value(std::string_view n, Vec2&) override { names.emplace_back(n); }
    void Value(std::string_view n, Vec3&) override { names.emplace_back(n); }
    void Value(std::string_view n, engine::Color&) override { names.emplace_back(n); }
    void Value(std::string_view n, engine::AnimationCurve&) override { names.emplace_back(n); }
    void ObjectRef(std::string_view n, GameObject*&) override { names.emplace_back(n); }
    void ComponentRef(std::string_view n, engine::Component*&, bool (*)(const engine::Component*),
                      std::string_view) override {
        names.emplace_back(n);
    }
    void Asset(std::string_view n, engine::AssetSlot&) override { names.emplace_back(n); }
    bool BeginList(std::string_view n, std::size_t&) override {
        names.emplace_back(n);
        return true;
    }
    void EndList() override {}
    bool BeginRecord(std::string_view n) override {
        names.emplace_back(n);
        return true;
    }
    void EndRecord() override {}
};

TEST(TweenComponentFields, EveryAuthoredFieldIsListed) {
    DoMove move;
    NameRecorder a;
    move.VisitFields(a);
    // The comparison covers names and order, so renaming, adding, dropping or reordering a visited
    // field fails here. Rect, which the slide controller takes from its own object, is not among
    // the names expected for it.
    EXPECT_EQ(a.names,
              (std::vector<std::string>{"time", "delay", "playOnAwake", "loop", "loopCount", "loopType",
                                        "space", "itsLocation", "startValue", "endValue", "curveType",
                                        "tweenCurve", "animCurve", "onStart", "onUpdate", "onComplete"}));
    OpenUIAniCtrl slide;
    NameRecorder b;
    slide.VisitFields(b);
    EXPECT_EQ(b.names, (std::vector<std::string>{"Child", "DurTime", "OpenPos", "ClosePos"}));
}

TEST(TweenComponentFields, AuthoredDefaults) {
    GameTweenBase t;
    EXPECT_TRUE(t.playOnAwake);
    EXPECT_EQ(t.loopCount, 1);
    EXPECT_EQ(t.space, GameTweenBase::Space::Local);
    EXPECT_TRUE(t.itsLocation);
    EXPECT_EQ(t.curveType, GameTweenBase::CurveType::None);
    // The numbers are checked as well as the names, so reordering the enumerators fails here even
    // if the rest still compiles.
    EXPECT_EQ(static_cast<int>(GameTweenBase::Space::World), 0);
    EXPECT_EQ(static_cast<int>(GameTweenBase::CurveType::AnimationCurve), 2);
}

} // namespace
