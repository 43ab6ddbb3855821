// Props, the time wall and the moving obstacles, in a stepped physics scene.

#include "LogCapture.h"
#include "PropWorld.h"
#include "game/base/CarSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/common/AudioMgr.h"
#include "game/data/SeveCtrl.h"
#include "game/world/DynamicMapCtrl.h"
#include "game/world/PingPong.h"
#include "game/world/PropCtrl.h"
#include "game/world/PropLook.h"
#include "game/world/Rotate.h"
#include "game/world/RotateCtrl.h"
#include "game/world/TimeWallCtrl.h"

#include "engine/assets/AssetLoader.h"
#include "engine/assets/Assets.h"
#include "engine/core/AnimationCurve.h"
#include "engine/core/Clock.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleBurst.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using engine::Vec2;
using halvex_test::EventLog;
using halvex_test::LogCapture;
using halvex_test::PropWorld;
using Lines = std::vector<std::string>;

namespace {

// The events handed to every EventLog in the tests below. The expected lists are compared whole,
// so adding a key here means an event that used to pass unnoticed must also be listed in the cases
// that send it.
const std::vector<EventKey> kRunEvents = {EventKey::SPEED_UP,  EventKey::SPEED,      EventKey::SUCCESS,
                                          EventKey::GAMEOVER,  EventKey::INITROTATE, EventKey::SHOW_TIP,
                                          EventKey::LIGHTSTAR, EventKey::ADDTIME,    EventKey::TEACHING};

// ---- Moving obstacles ----------------------------------------------------------------------

struct ObstacleDef {
    // The cases fill these fields through designated initializers, which C++ accepts only in
    // declaration order, so reordering the fields breaks the tables below.
    DynamicMapCtrl::State type = DynamicMapCtrl::State::None;
    DynamicMapCtrl::RotateDirection dir = DynamicMapCtrl::RotateDirection::Positive;
    float moveSpeed = 0, rotateSpeed = 0, angle = 0, waitTime = 0;
    // Given in the space of the piece and not as a way from the start: with the piece at 100 and
    // `local.x` at 1, a target of 10 ends the slide near 110, not 111.
    Vec2 target{}, target1{};
    bool speedUp = false;
    Vec2 local{};    ///< start position in the piece
    float start = 0; ///< start angle, degrees
};

// Each obstacle gets a piece of its own as parent, so a test can destroy, switch off or move the
// piece and watch what that does to the obstacle below it.
class ObstacleTest : public PropWorld {
protected:
    // Not zero, so that a target in piece space and a position in the world differ: a target of 10
    // has to show up as 110.
    static constexpr float kPieceX = 100;

    /// An obstacle (kinematic body, 1 x 0.2 box) under a piece at (kPieceX, 0).
    DynamicMapCtrl* Obstacle(const ObstacleDef& s, const std::string& tag = "Map") {
        // Both objects are built detached and adopted last, because the fields must be set before
        // the scene activates the components. The glow test reads the outline straight after this
        // call, with no frame between.
        auto piece = engine::GameObject::CreateDetached("piece");
        piece->SetTag("Map");
        piece->transform().SetLocalPosition({kPieceX, 0, 0});
        auto ob = engine::GameObject::CreateDetached("ob");
        ob->SetTag(tag);
        ob->transform().SetLocalPosition({s.local.x, s.local.y, 0});
        ob->transform().SetLocalEulerAngles({0, 0, s.start});
        ob->AddComponent<engine::Rigidbody2D>();
        ob->AddComponent<engine::BoxCollider2D>()->SetSize({1, 0.2f});
        auto* c = ob->AddComponent<DynamicMapCtrl>();
        c->type = s.type;
        c->Dir = s.dir;
        c->MoveSpeed = s.moveSpeed;
        c->RotateSpeed = s.rotateSpeed;
        c->Angle = s.angle;
        c->WaitTime = s.waitTime;
        c->Target = s.target;
        c->Target1 = s.target1;
        c->IsSpeedUp = s.speedUp;
        // `ob` is given away here, but `c` stays usable: the component lives in the object the
        // piece now holds, until that piece is destroyed.
        piece->AddChild(std::move(ob));
        scene.Adopt(std::move(piece));
        return c;
    }

    /// Delivers the beginning of a contact of a collider tagged `tag` with the obstacle.
    void Touch(DynamicMapCtrl& c, const std::string& tag = "Player") {
        // Made on the first call and then reused under whatever tag is asked for. It stands at x =
        // -500, far from the obstacles near 100, so the physics step adds no contact of its own to
        // the ones delivered by hand.
        if (!toucher) {
            toucher = Make("toucher", {-500, 0});
            toucher->AddComponent<engine::BoxCollider2D>();
        }
        toucher->SetTag(tag);
        // The contact is assembled by hand and passed straight to the component, so its effect is
        // there when Touch returns, before another frame runs. The touching collider goes first
        // and the obstacle's second, with the contact details left empty.
        engine::Collision2D collision(*toucher->GetComponent<engine::Collider2D>(),
                                      *c.GetComponent<engine::Collider2D>(), {}, {});
        engine::ComponentCallbacks::CollisionEnter(c, collision);
    }

    static Vec2 Pos(const DynamicMapCtrl& c) { return c.transform().Position().xy(); }

    engine::GameObject* toucher = nullptr;
};

struct Sample {
    int frame; ///< frames (one physics step each) after the start
    float x, y, angle;
    // Applies to x and the angle; y has a fixed limit. Where the exact end depends on rounding,
    // the expected value sits between two steps: 10.05 with 0.051 accepts a stop at 10.0 as well
    // as one step later at 10.1.
    float tolerance;
};

// Samples must be in ascending frame order, since the loop runs only the difference from one
// sample to the next.
struct MotionCase {
    std::string name;
    ObstacleDef def;
    bool touch; ///< touched by the car right after activation
    std::vector<Sample> samples;
};

TEST_F(ObstacleTest, EachMotionKindFollowsItsPathOverTime) {
    using S = DynamicMapCtrl::State;
    using D = DynamicMapCtrl::RotateDirection;
    // Slides, tilts and swings cover the whole way times speed times 0.02 s in each step: 10 * 0.5
    // * 0.02 = 0.1 for the slide and 30 * 0.5 * 0.02 = 0.3 for the tilts, where the whole way of
    // the downward one is 40 - 10. A spin instead takes its speed as degrees per second: 90 * 0.02
    // = 1.8.
    const float X = kPieceX;
    // Frames count from the activation; a triggered obstacle is touched after the first one.
    const std::vector<MotionCase> cases = {
        // 0.1 per step toward x + 10 once 0.5 s have passed since the touch; ends past the target.
        {"slide after its wait",
         {.type = S::EMove, .moveSpeed = 0.5f, .waitTime = 0.5f, .target = {10, 0}},
         true,
         {{25, X, 0, 0, 1e-4f},
          {26, X + 0.1f, 0, 0, 1e-3f},
          {31, X + 0.6f, 0, 0, 1e-3f},
          {201, X + 10.05f, 0, 0, 0.051f}}},
        {"slide waits for the car",
         {.type = S::EMove, .moveSpeed = 0.5f, .target = {10, 0}},
         false,
         {{100, X, 0, 0, 1e-4f}}},
        // 0.3 degrees per step up to 30.
        {"tilt up",
         {.type = S::ERotate, .rotateSpeed = 0.5f, .angle = 30},
         true,
         {{2, X, 0, 0.3f, 1e-3f}, {51, X, 0, 15, 1e-2f}, {151, X, 0, 30, 1e-2f}}},
        // From 40 down past 10: the test reads the transform's angle, so it ends one step beyond.
        {"tilt down",
         {.type = S::ERotate, .dir = D::Reverse, .rotateSpeed = 0.5f, .angle = 10, .start = 40},
         true,
         {{11, X, 0, 37, 1e-2f}, {151, X, 0, 9.7f, 1e-2f}}},
        // 0.04 per step from x to x + 4 and back, turning within one step past each end.
        {"swing",
         {.type = S::PingPong, .moveSpeed = 0.5f, .target = {4, 0}},
         false,
         {{50, X + 2, 0, 0, 1e-3f}, {150, X + 2.04f, 0, 0, 0.045f}, {250, X + 1.92f, 0, 0, 0.085f}}},
        // 1.8 degrees per step.
        {"spin",
         {.type = S::Rotate, .rotateSpeed = 90},
         false,
         {{50, X, 0, 90, 1e-2f}, {100, X, 0, 180, 1e-2f}}},
        {"spin back",
         {.type = S::Rotate, .dir = D::Reverse, .rotateSpeed = 90},
         false,
         {{50, X, 0, -90, 1e-2f}}},
        {"slide and tilt",
         {.type = S::EMoveAndRotate, .moveSpeed = 0.5f, .rotateSpeed = 0.5f, .angle = 30, .target = {10, 0}},
         true,
         {{51, X + 5, 0, 15, 1e-2f}, {201, X + 10.05f, 0, 30, 0.051f}}},
        {"nothing",
         {.type = S::None, .moveSpeed = 0.5f, .rotateSpeed = 90, .angle = 30, .target = {10, 0}},
         true,
         {{50, X, 0, 0, 1e-4f}}},
    };
    for (const MotionCase& c : cases) {
        SCOPED_TRACE(c.name);
        DynamicMapCtrl* ob = Obstacle(c.def);
        Frames(1);
        // Checked after the first frame and before any touch: the obstacle has to be moved by its
        // own component and not by gravity.
        ASSERT_TRUE(ob->Rig->isKinematic());
        if (c.touch) {
            Touch(*ob);
        }
        // The activation frame above already counts as frame 1. For the first case the loop
        // therefore runs 24, 1, 5 and 170 frames to reach samples 25, 26, 31 and 201.
        int done = 1;
        for (const Sample& s : c.samples) {
            Frames(s.frame - done);
            done = s.frame;
            EXPECT_NEAR(Pos(*ob).x, s.x, s.tolerance) << "frame " << s.frame;
            EXPECT_NEAR(Pos(*ob).y, s.y, 1e-3f) << "frame " << s.frame;
            EXPECT_NEAR(ob->Rig->rotation(), s.angle, s.tolerance) << "frame " << s.frame;
        }
        // Destroying the piece takes the obstacle with it. All cases use the same place, so a
        // leftover would stand in the way of the next one.
        scene.Destroy(&ob->transform().Parent()->gameObject());
        Frames(1);
    }
}

TEST_F(ObstacleTest, EasedSlideTakesTheCurveOfItsTimeEveryStep) {
    // The step is the rest of the way times MoveSpeed times RotateMode(seconds of motion).
    setting.RotateMode = engine::AnimationCurve::Linear(0, 0, 1, 1);
    const ObstacleDef def{
        .type = DynamicMapCtrl::State::EMove, .moveSpeed = 0.5f, .target = {10, 0}, .speedUp = true};
    DynamicMapCtrl* ob = Obstacle(def);
    Frames(1);
    Touch(*ob);
    const float target = kPieceX + 10;
    for (int step = 1; step <= 25; ++step) {
        const float before = Pos(*ob).x;
        Frames(1);
        // Dividing by the way still left before the step isolates the eased share. The distance
        // itself would not grow evenly, because the rest shrinks while the curve rises.
        const float share = (Pos(*ob).x - before) / (target - before);
        ASSERT_NEAR(share, 0.5f * 0.02f * static_cast<float>(step), 1e-3f) << "step " << step;
    }
    // Each step takes only a part of the rest, so the slide is still running: after 25 steps about
    // 0.28 of the 10 units remain.
    EXPECT_TRUE(ob->isShow);
}

// Unlike the eased slide, the share here is taken from the whole turn and not from what is left of
// it, so the steps grow evenly: 0.06 degrees, then 0.12, then 0.18.
TEST_F(ObstacleTest, EasedTiltTurnsByTheCurveOfTheWholeTurn) {
    setting.RotateMode = engine::AnimationCurve::Linear(0, 0, 1, 1);
    const ObstacleDef def{
        .type = DynamicMapCtrl::State::ERotate, .rotateSpeed = 0.1f, .angle = 30, .speedUp = true};
    DynamicMapCtrl* ob = Obstacle(def);
    Frames(1);
    Touch(*ob);
    float angle = 0;
    // Twenty steps add up to 0.06 * 210 = 12.6 degrees, well short of the 30 at which the tilt
    // would end and the sum would no longer hold.
    for (int step = 1; step <= 20; ++step) {
        Frames(1);
        angle += 30 * 0.1f * 0.02f * static_cast<float>(step);
        ASSERT_NEAR(ob->Rig->rotation(), angle, 1e-3f) << "step " << step;
    }
}

TEST_F(ObstacleTest, SlideRunsOncePerActivationAndComesBackWithItsPiece) {
    // The way is 9, from local x 1 to 10, so a step is 9 * 2.5 * 0.02 = 0.45 and the slide needs
    // about 20 steps. The 10 frames before the second touch leave it midway, and the 40 after it
    // are more than enough to finish.
    DynamicMapCtrl* ob = Obstacle(
        {.type = DynamicMapCtrl::State::EMove, .moveSpeed = 2.5f, .target = {10, 0}, .local = {1, 2}});
    Frames(1);
    Touch(*ob);
    Frames(10);
    Touch(*ob); // a second touch during the motion changes nothing
    Frames(40);
    ASSERT_FALSE(ob->isShow);
    const float end = Pos(*ob).x;
    // A little more than one step of 0.45, because the slide may stop on the first step past its
    // target.
    EXPECT_NEAR(end, kPieceX + 10, 0.51f);

    // After the end a new touch keeps the old step: the target is behind, so it stops at once.
    Touch(*ob);
    Frames(5);
    EXPECT_FALSE(ob->isShow);
    EXPECT_FLOAT_EQ(Pos(*ob).x, end);

    engine::GameObject& piece = ob->transform().Parent()->gameObject();
    // Switching the piece off must put the obstacle back at its start at once; no frame runs
    // before the next two checks.
    piece.SetActive(false);
    EXPECT_EQ(ob->transform().LocalPosition().x, 1.0f);
    EXPECT_EQ(ob->transform().LocalPosition().y, 2.0f);
    // Moved while inactive, so the activation that follows has to work out the target anew.
    // Starting from 301 toward 310 the step is 0.45 again; a target kept from the old place would
    // lie near 110, behind the obstacle.
    piece.transform().SetPosition({300, 0, 0}); // reused further on, then activated again
    piece.SetActive(true);
    Frames(1);
    Touch(*ob);
    Frames(10);
    EXPECT_NEAR(Pos(*ob).x, 301 + 10 * 0.45f, 1e-3f) << "armed again, aiming at the target of the new place";
}

TEST_F(ObstacleTest, SwingPlacedBeyondItsTargetTurnsInTheFirstStep) {
    // The start at local x 6 already lies 2 beyond the target at 4. A swing that turned only on
    // reaching the target from below would run away from it.
    DynamicMapCtrl* ob = Obstacle(
        {.type = DynamicMapCtrl::State::PingPong, .moveSpeed = 0.5f, .target = {4, 0}, .local = {6, 0}});
    Frames(2); // the activation step, then the first swing step
    EXPECT_FALSE(ob->moveDirection);
}

TEST_F(ObstacleTest, DropFallsOnceItsWaitIsOverAndIsKinematicAgainWhenReactivated) {
    // A wait of 0.1 s is five steps of 0.02 s. The checks after 4 and 6 steps leave one step on
    // either side, so rounding in the summed time cannot tip them.
    DynamicMapCtrl* ob = Obstacle({.type = DynamicMapCtrl::State::EDrop, .waitTime = 0.1f});
    Frames(1);
    Touch(*ob);
    Frames(4);
    EXPECT_TRUE(ob->Rig->isKinematic());
    Frames(2);
    EXPECT_FALSE(ob->Rig->isKinematic());
    Frames(20);
    EXPECT_LT(Pos(*ob).y, -0.1f);

    engine::GameObject& piece = ob->transform().Parent()->gameObject();
    piece.SetActive(false);
    piece.SetActive(true);
    // No touch follows the reactivation, so the obstacle has to stay put for longer than its wait:
    // neither the earlier trigger nor the speed of the fall may carry over.
    Frames(20);
    EXPECT_TRUE(ob->Rig->isKinematic());
    EXPECT_FLOAT_EQ(Pos(*ob).y, 0.0f);
}

TEST_F(ObstacleTest, OnlyTheCrashColliderOnAMapObstacleEndsTheRun) {
    struct Case {
        // `obstacleTag` goes on the obstacle alone. Its piece keeps the tag "Map" in every row, so
        // the "Untagged" row proves that the obstacle's own tag decides.
        std::string obstacleTag, otherTag;
        Lines events;
    };
    const std::vector<Case> cases = {
        {"Map", "Die", {"INITROTATE", "GAMEOVER"}},
        {"Map", "Player", {}},
        {"Untagged", "Die", {}},
        {"Map", "Untagged", {}},
    };
    // One log serves all rows. Taking the lines after each row hands them over, so a row sees only
    // its own events.
    EventLog log(kRunEvents);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.obstacleTag + " touched by " + c.otherTag);
        DynamicMapCtrl* ob = Obstacle(
            {.type = DynamicMapCtrl::State::PingPong, .moveSpeed = 0.5f, .target = {4, 0}}, c.obstacleTag);
        Frames(1);
        Touch(*ob, c.otherTag);
        EXPECT_EQ(log.Take(), c.events);
        scene.Destroy(&ob->transform().Parent()->gameObject());
        Frames(1);
    }
}

// Here the contact comes from the physics step and not from Touch, which shows that a kinematic
// obstacle really gets told about a part falling on it.
TEST_F(ObstacleTest, ACrashColliderLandingOnASwingingObstacleEndsTheRun) {
    EventLog log(kRunEvents);
    Obstacle({.type = DynamicMapCtrl::State::PingPong, .moveSpeed = 0.5f, .target = {4, 0}});
    // The part hangs at the place the swing passes on its way: 30 steps of 0.04 bring the
    // obstacle's centre to 1.2.
    engine::BoxCollider2D* crash = CarPart("crash", {kPieceX + 1.2f, 2}, "Die");
    crash->attachedRigidbody()->SetGravityScale(1);
    Frames(60);
    // The part may touch the obstacle more than once within 60 frames, so only the first two
    // events are compared. The size check must stop the test first, or the range below would run
    // past the end of the list.
    ASSERT_GE(log.lines.size(), 2u);
    EXPECT_EQ(Lines(log.lines.begin(), log.lines.begin() + 2), (Lines{"INITROTATE", "GAMEOVER"}));
}

TEST_F(ObstacleTest, AnUndrawnObstacleGlowsInTheThemeColour) {
    engine::Material map;
    map.SetColor(engine::Material::kGlowColor, {0.1f, 0.9f, 1.0f});
    main->MapMat = &map;
    DynamicMapCtrl* ob = Obstacle({.type = DynamicMapCtrl::State::Rotate, .rotateSpeed = 10});
    auto lines = ob->gameObject().GetComponentsInChildren<engine::LineRenderer>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]->positionCount(), 4);
    EXPECT_EQ(lines[0]->glowColor(), (engine::Color{0.1f, 0.9f, 1.0f}));

    map.SetColor(engine::Material::kGlowColor, {1, 0.5f, 0});
    // Switching the obstacle off and on makes it read the material again. The check uses the
    // renderer found earlier, so the existing outline has to be recoloured; a second one in the
    // new colour would not pass.
    ob->gameObject().SetActive(false);
    ob->gameObject().SetActive(true);
    EXPECT_EQ(lines[0]->glowColor(), (engine::Color{1, 0.5f, 0})) << "a reused piece takes the current theme";
    // The material lives on this test's stack, so `main` must let go of it before the test
    // returns.
    main->MapMat = nullptr;
}

// ---- Decorative animators ------------------------------------------------------------------

TEST(PingPongFold, GoesUpAndBackOncePerTwoLengths) {
    struct Case {
        float t, p;
    };
    // With length 1 the pattern repeats every 2: 2.75 folds to 0.75 on the way up, 1.5 to 2 - 1.5
    // = 0.5 on the way back, and -0.5 counts as 1.5 and also gives 0.5.
    for (const Case& c : std::vector<Case>{
             {0, 0}, {0.25f, 0.25f}, {1, 1}, {1.5f, 0.5f}, {2, 0}, {2.75f, 0.75f}, {-0.5f, 0.5f}}) {
        EXPECT_NEAR(PingPong::Fold(c.t, 1), c.p, 1e-6f) << "t = " << c.t;
    }
}

TEST(DecorativeAnimators, SlideSpinAndTurnAsTheyAreTold) {
    engine::Scene scene;
    engine::Loop loop{scene};
    scene.MakeCurrent();
    auto image = engine::RectTransform::CreateUIObject("image");
    // The two coordinates are treated differently: x = 40 stays as the base the slide is added to,
    // while y = 7 has to be replaced by PingPong::kHeight.
    image->transform().SetLocalPosition({40, 7, 0});
    auto* slider = image->AddComponent<PingPong>();
    slider->PingPoing_Image = static_cast<engine::RectTransform*>(&image->transform());
    slider->ChangeX = 100;
    auto* spinner = engine::GameObject::Create("spinner")->AddComponent<Rotate>();
    spinner->transform().SetEulerAngles({10, 20, 0});
    auto* turner = engine::GameObject::Create("turner")->AddComponent<RotateCtrl>();
    turner->Speed = 2;
    scene.Adopt(std::move(image));

    loop.RunFrames(5, 0.1); // half a second of game time, five frames
    const engine::Vec3 at = slider->PingPoing_Image->LocalPosition();
    EXPECT_NEAR(at.x, 40 + 0.5f * 100, 1e-3f);
    EXPECT_EQ(at.y, PingPong::kHeight);
    // The spin goes on from the angle the object already had, 20, and leaves the tilt of 10 about
    // x alone, as the next check shows.
    EXPECT_NEAR(spinner->angle.y, 20 + 50, 1e-3f);
    EXPECT_NEAR(spinner->transform().EulerAngles().x, 10, 1e-3f);
    // Counted by frames and not by time: five frames at a speed of 2 give 10, however long each
    // frame lasts.
    EXPECT_NEAR(turner->transform().EulerAngles().y, 5 * 2, 1e-3f) << "degrees per frame";
}

// ---- Props ---------------------------------------------------------------------------------

class PropTest : public PropWorld {
protected:
    // The in-memory store keeps the key count off the disk and starts empty for each test, and it
    // has to be shared before a prop changes the player's data.
    void SetUp() override {
        store = engine::SettingsStore::InMemory();
        engine::SettingsStore::SetShared(store.get());
        main->CarSetting = &cars;
        main->LevelSetting = &levels;
        main->RacingSetting = &racing;
    }
    // The shared store is a bare pointer to the `store` member, so it must be cleared before the
    // fixture is destroyed. The run state is reset so that a finished or lost run does not reach
    // the next test.
    void TearDown() override {
        RunState::Current().Reset();
        engine::SettingsStore::SetShared(nullptr);
    }

    /// A 2 x 2 trigger prop at the origin.
    PropCtrl* Prop(PropCtrl::PropType type, float num0 = 0, engine::Vec3 num1 = {}, std::string tip = {}) {
        // Covers -1 to 1 on both axes, so parts placed near the origin are inside from the first
        // step on. The kind and its numbers are set before the scene adopts the prop, because its
        // look is chosen then.
        auto g = engine::GameObject::CreateDetached("prop");
        auto* box = g->AddComponent<engine::BoxCollider2D>();
        box->SetSize({2, 2});
        box->SetIsTrigger(true);
        auto* p = g->AddComponent<PropCtrl>();
        p->Type = type;
        p->Num0 = num0;
        p->Num1 = num1;
        p->TipContent = std::move(tip);
        scene.Adopt(std::move(g));
        return p;
    }

    std::int32_t Keys() { return SeveCtrl::PlayerInfo()[GameInfo::TheKey]; }

    std::unique_ptr<engine::SettingsStore> store;
    CarSetting cars;
    LevelSetting levels;
    RacingSetting racing;
};

TEST_F(PropTest, EveryKindActsOnTheCarInside) {
    using T = PropCtrl::PropType;
    struct Case {
        std::string name{};
        T type{};
        float num0 = 0;
        // Only x and y reach the velocity event: {3, 4, 9} comes out as (3,4).
        engine::Vec3 num1{};
        std::string tip{};
        std::string tag = "Player";
        // Matters for the finish only, which needs both layer 12 and the tag "Player"; the rows
        // that lack one of the two expect no event.
        int layer = 0;
        Lines events{}; ///< over three steps inside
        bool activeAfter = true;
        int keys = 0;
        // Left empty, the log is not checked at all. Otherwise the text must come exactly once per
        // step, three times in all.
        std::string log{};
    };
    const Lines die = {"INITROTATE", "GAMEOVER"};
    const std::vector<Case> cases = {
        {.name = "none", .type = T::None, .log = "请选择道具类型"},
        {.name = "speed up every step",
         .type = T::SpeedUp,
         .num0 = 7,
         .events = {"SPEED_UP Speed=7", "SPEED_UP Speed=7", "SPEED_UP Speed=7"}},
        {.name = "finish by the layer-12 part",
         .type = T::Pass,
         .layer = 12,
         .events = {"INITROTATE", "SUCCESS"}},
        {.name = "no finish by other parts", .type = T::Pass},
        {.name = "tip every step",
         .type = T::Tip,
         .tip = "hold!",
         .events = {"SHOW_TIP num=hold! type=prop", "SHOW_TIP num=hold! type=prop",
                    "SHOW_TIP num=hold! type=prop"}},
        {.name = "star once", .type = T::Star, .events = {"LIGHTSTAR"}},
        {.name = "time once, hidden at once",
         .type = T::AddTime,
         .num0 = 5,
         .events = {"ADDTIME time=5 type=0"},
         .activeAfter = false},
        {.name = "deadly every step",
         .type = T::Die,
         .events = {die[0], die[1], die[0], die[1], die[0], die[1]}},
        {.name = "key once", .type = T::AddKey, .keys = 1},
        {.name = "tutorial step, hidden at once",
         .type = T::Teaching,
         .events = {"TEACHING"},
         .activeAfter = false},
        {.name = "velocity once", .type = T::SetVelocity, .num1 = {3, 4, 9}, .events = {"SPEED Speed=(3,4)"}},
        {.name = "unknown kind", .type = static_cast<T>(42), .log = "尚未开发相关逻辑代码"},
        {.name = "deadly ignores the crash collider", .type = T::Die, .tag = "Die"},
        {.name = "speed ignores untagged bodies", .type = T::SpeedUp, .num0 = 7, .tag = "Untagged"},
        {.name = "finish ignores an untagged layer-12 part", .type = T::Pass, .tag = "Untagged", .layer = 12},
    };
    EventLog log(kRunEvents);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PropCtrl* prop = Prop(c.type, c.num0, c.num1, c.tip);
        engine::BoxCollider2D* car = CarPart("car", {0.2f, 0.1f}, c.tag, c.layer);
        // The count runs on through the whole table, so each row is judged by the difference it
        // makes.
        const std::int32_t keysBefore = Keys();
        // Started once the prop and the car part exist, so the texts compared below belong to the
        // three steps.
        LogCapture capture;
        // Three steps tell the kinds apart: a prop that acts on every step reports three times, a
        // one-shot prop once, although the car part never leaves.
        Frames(3);
        EXPECT_EQ(log.Take(), c.events);
        EXPECT_EQ(prop->gameObject().activeSelf(), c.activeAfter);
        EXPECT_EQ(Keys() - keysBefore, c.keys);
        if (!c.log.empty()) {
            EXPECT_EQ(capture.TakeTexts(), (Lines{c.log, c.log, c.log}));
        }
        // Out of the world at once, so nothing of this case reaches the next one.
        prop->gameObject().SetActive(false);
        car->gameObject().SetActive(false);
        scene.Destroy(&prop->gameObject());
        scene.Destroy(&car->gameObject());
        Frames(1);
    }
    // Exactly one row hands out a key, so the store must hold the starting number plus one; this
    // reads the store itself and not the player data in memory.
    EXPECT_EQ(store->GetInt("TheKey"), SeveCtrl::kFirstPlayKeys + 1) << "the key is written through";
}

TEST_F(PropTest, AStarTouchedByTwoPartsLightsOnceAndHidesAQuarterSecondLater) {
    EventLog log(kRunEvents);
    // Over an empty assets folder the sound request shows in the log.
    const auto emptyAssets = std::filesystem::temp_directory_path() / "halvex-props-no-assets";
    std::filesystem::create_directories(emptyAssets);
    engine::Assets::SetRoot(emptyAssets);
    engine::AssetLoader loader;
    main->AudioMgr = AudioMgr::Create(&loader);
    PropCtrl* star = Prop(PropCtrl::PropType::Star);
    ASSERT_TRUE(star->Star) << "an undrawn star gets its pickup burst";
    // The wheel at -0.3 and the body at 0.3 both lie inside the star, so both touch it in the same
    // step and the second has to be ignored.
    CarPart("wheel", {-0.3f, 0});
    CarPart("body", {0.3f, 0});
    LogCapture capture;
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"LIGHTSTAR"}));
    EXPECT_TRUE(star->Star->IsPlaying());
    const Lines logged = capture.TakeTexts();
    // Searched for and not compared whole, since the pickup may log other lines too.
    EXPECT_NE(std::find(logged.begin(), logged.end(), "no audio:Assets/Zandor/Resources/Sound/TZGQCX"),
              logged.end());
    Frames(11); // 0.24 s after the pickup
    EXPECT_TRUE(star->gameObject().activeSelf());
    // The 30 frames that follow last 0.6 s, more than twice the delay, so a timer that ignored the
    // time scale would hide the star here.
    engine::Time::SetTimeScale(0); // a paused game holds the star where it is
    loop.RunFrames(30, 0.02);
    EXPECT_TRUE(star->gameObject().activeSelf());
    // The scale is global: without this the star would stay visible and later tests would stand
    // still.
    engine::Time::SetTimeScale(1);
    Frames(3);
    EXPECT_FALSE(star->gameObject().activeSelf());

    star->gameObject().SetActive(true); // a reused piece or a map reset brings it back armed
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"LIGHTSTAR"}));
    // The audio manager was created with the local `loader` and the asset root points at the empty
    // folder; both have to be undone before the test ends.
    main->AudioMgr = nullptr;
    engine::Assets::Reset();
}

TEST_F(PropTest, InitRearmsAOneShotProp) {
    EventLog log(kRunEvents);
    PropCtrl* velocity = Prop(PropCtrl::PropType::SetVelocity, 0, {1, 2, 0});
    CarPart("car", {0, 0});
    // Two steps inside give a single event, so the prop is spent. The car stays where it is, and
    // the event after Init shows that rearming needs no leaving and entering again.
    Frames(2);
    EXPECT_EQ(log.Take(), (Lines{"SPEED Speed=(1,2)"}));
    velocity->Init();
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"SPEED Speed=(1,2)"}));
}

TEST_F(PropTest, UndrawnPropsGetTheLookOfTheirKindAndDrawnOnesKeepTheirs) {
    using T = PropCtrl::PropType;
    for (T type : {T::SpeedUp, T::Pass, T::Star, T::AddTime, T::Die, T::AddKey, T::SetVelocity}) {
        SCOPED_TRACE(static_cast<int>(type));
        PropCtrl* prop = Prop(type);
        EXPECT_TRUE(PropLook::HasLook(prop->gameObject()));
        // Only these two kinds get a pickup burst along with their look.
        EXPECT_EQ(static_cast<bool>(prop->Star), type == T::Star || type == T::AddKey);
    }
    for (T type : {T::Tip, T::Teaching}) {
        EXPECT_FALSE(PropLook::HasLook(Prop(type)->gameObject())) << "tips and tutorial steps stay invisible";
    }
    auto drawn = engine::GameObject::CreateDetached("drawn");
    // Added before the scene adopts the object, so the prop finds a drawing in place. The count of
    // one below shows that it added none of its own.
    drawn->AddComponent<engine::LineRenderer>();
    auto* own = drawn->AddComponent<PropCtrl>();
    own->Type = T::Star;
    scene.Adopt(std::move(drawn));
    EXPECT_EQ(own->gameObject().GetComponentsInChildren<engine::LineRenderer>().size(), 1u);
    EXPECT_FALSE(own->Star) << "a star drawn by its piece plays only the effect it names";
}

// ---- Time wall -----------------------------------------------------------------------------

TEST(TimeWallJump, TheFirstRowWhoseBandHoldsTheDistanceElseTheLast) {
    struct Case {
        std::vector<AddTimeSetting> table;
        float d;
        float jump;
    };
    const std::vector<AddTimeSetting> two = {{0, 100}, {500, 200}};
    const std::vector<AddTimeSetting> three = {{100, 10}, {500, 20}, {900, 30}};
    const std::vector<Case> cases = {
        {two, 450, 100},  {two, 800, 200},   {two, 0, 100},         {two, 499.9f, 100},
        {two, 500, 200},  {two, -5, 200},    {three, 50, 30},       {three, 100, 10},
        {three, 899, 20}, {three, 5000, 30}, {{{0, 70}}, 1e6f, 70}, {{}, 10, 0},
    };
    // A row holds from its own distance, included, up to the next row's, excluded: 499.9 gives 100
    // and 500 gives 200. A distance before the first row lies in no band and takes the last jump,
    // not the first: -5 gives 200, and 50 in `three` gives 30. An empty table gives 0.
    for (const Case& c : cases) {
        EXPECT_EQ(TimeWallCtrl::JumpFor(c.table, c.d), c.jump)
            << "d = " << c.d << ", rows " << c.table.size();
    }
}

class TimeWallTest : public PropWorld {
protected:
    TimeWallTest() {
        setting.TimeWallPos = 60;
        setting.TimeWall = 8;
        endless.AddTimeSet = {{0, 100}, {500, 200}};
        auto g = engine::GameObject::CreateDetached("TimeWall");
        // Chosen to differ from the result in x and z: Init must set these to 60 and 0 but keep
        // the height of 3.
        g->transform().SetLocalPosition({5, 3, 7});
        auto* box = g->AddComponent<engine::BoxCollider2D>();
        // Once placed at 60 the wall spans 59.5 to 60.5 and is tall enough for parts at any height
        // used here, so all three parts of the car test overlap it in one step.
        box->SetSize({1, 40});
        box->SetIsTrigger(true);
        wall = g->AddComponent<TimeWallCtrl>();
        scene.Adopt(std::move(g));
    }
    float X() const { return wall->transform().Position().x; }

    TimeWallCtrl* wall = nullptr;
};

TEST_F(TimeWallTest, InitPlacesTheWallByModeAndTakesTheTable) {
    main->CurrMode = GameMain::GameMode::Endless;
    wall->Init(25);
    EXPECT_EQ(wall->transform().Position(), (engine::Vec3{60, 3, 0}));
    EXPECT_EQ(wall->LastDistance, 25);
    EXPECT_EQ(wall->m_list.size(), 2u);
    // In these modes the wall is parked at kAway, although TimeWallPos is still 60.
    for (auto mode :
         {GameMain::GameMode::Level, GameMain::GameMode::Racing, GameMain::GameMode::TeachVideo}) {
        main->CurrMode = mode;
        wall->Init(0);
        EXPECT_EQ(X(), TimeWallCtrl::kAway);
    }
}

TEST_F(TimeWallTest, ReachingTheWallAddsTimeOnceAndJumpsByTheCoveredDistance) {
    main->CurrMode = GameMain::GameMode::Endless;
    wall->Init(400);
    EventLog log(kRunEvents);
    // Three parts of one car reach the wall in the same step; the crash collider never counts.
    engine::BoxCollider2D* body = CarPart("body", {59.8f, 3});
    CarPart("wheel", {60.2f, 4});
    CarPart("crash", {60, 2}, "Die");
    // The covered distance is read from this object's x, 59.8, and not from the part that touched
    // the wall; 400 from Init is added to it.
    main->CurrPlayer = &body->gameObject();
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"ADDTIME time=8 type=1"}));
    EXPECT_FLOAT_EQ(X(), 60 + 100) << "d = 59.8 + 400 lies in the first band";
    Frames(1); // the car's parts leave the wall's old place

    // Moves the body alone; the wheel and the crash part stay near 60. The 400 still counts, so d
    // = 160 + 400 = 560 and the wall goes on to 360.
    body->attachedRigidbody()->SetPosition({160, 3});
    Frames(1);
    EXPECT_EQ(log.Take(), (Lines{"ADDTIME time=8 type=1"}));
    EXPECT_FLOAT_EQ(X(), 160 + 200) << "d = 560 lies in the last band";
    main->CurrPlayer = nullptr;
}

TEST_F(TimeWallTest, InALevelRunTheWallIsNeverReached) {
    // The mode is left as the fixture provides it. The part then waits at 60, exactly where an
    // endless run would have its wall, so silence over five steps means the wall is elsewhere.
    wall->Init(0);
    EventLog log(kRunEvents);
    CarPart("body", {60, 3});
    Frames(5);
    EXPECT_TRUE(log.lines.empty());
}

} // namespace
