// An endless run end to end: streaming by difficulty step, flips banked into the grade, a crash
// on the roof, a continue that keeps the score, and the end of the run.

#include "GameApp.h"
#include "GameScenario.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/world/AutoDriver.h"
#include "game/world/MapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RotateAdd.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/platform/App.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace halvex_test {
namespace {

/// Degrees away from upright, in [-180, 180).
float Tilt(float rotation) {
    return rotation - 360.0f * std::round(rotation / 360.0f);
}

class EndlessRun : public GameScenario {
protected:
    PlayerCtrl* Car() {
        engine::GameObject* car = Main().CurrPlayer.Get();
        return car && !car->IsDestroying() ? car->GetComponent<PlayerCtrl>() : nullptr;
    }

    /// The endless play screen's flip labels (that screen is not built yet): the total and the
    /// latest turn start at the origin and bank by flying to a target 500 units up.
    RotateAdd& AddFlipLabels() {
        engine::GameObject* canvas = App().scene().Find("Canvas");
        engine::Transform* mainRect = canvas ? canvas->transform().Find("Main") : nullptr;
        EXPECT_NE(mainRect, nullptr) << "the scene's screen root";
        engine::GameObject* main = mainRect ? &mainRect->gameObject() : canvas;
        auto holder = engine::RectTransform::CreateUIObject("FlipLabels");
        auto* flip = holder->AddComponent<RotateAdd>();
        auto child = [&holder](const char* name, float y) {
            auto g = engine::RectTransform::CreateUIObject(name);
            g->transform().SetLocalPosition({0, y, 0});
            return &static_cast<engine::RectTransform&>(holder->AddChild(std::move(g))->transform());
        };
        flip->Text1 = child("Text1", 0);
        flip->Text2 = child("Text2", 0);
        flip->Target = child("Target", 500);
        engine::GameObject* added = main->AddChild(std::move(holder));
        return *added->GetComponent<RotateAdd>();
    }

    /// What a SetVelocity prop does: the car flies off at `v` (units per second).
    static void FlyOff(engine::Vec2 v) {
        EventMessageArgs args;
        args.AddOrReplaceMessage("Speed", v);
        EventManager::PostEvent(EventKey::SPEED, &args);
    }

    /// The score rule of the controller, recomputed from its fields.
    std::int32_t ExpectedGrade() {
        const float grade =
            Main().MaxDis / static_cast<float>(Main().disGrade) + static_cast<float>(Main().RotateGrade);
        return Main().lastGrade + static_cast<std::int32_t>(std::trunc(grade));
    }
};

TEST_F(EndlessRun, StreamsClimbsBanksFlipsCrashesContinuesWithItsScoreAndEnds) {
    Launch launch;
    launch.autopilot = true;
    ASSERT_TRUE(Start(launch));
    AddFlipLabels();
    ASSERT_TRUE(Frames(2));
    ASSERT_EQ(Main().disGrade, 2u) << "the shipped tuning scores one point per 2 units";

    // The mode selection's start.
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Endless);
    ASSERT_EQ(Main().CurrState, GameMain::GameState::Play);
    EXPECT_FALSE(Main().IsKeep);
    EXPECT_EQ(Main().MapPath, "AllMaps/Endless/Map0/Map{0}");
    EXPECT_EQ(Probe().Names(Probe().events().size() - 2),
              (std::vector<std::string>{"GAMESTAR", "PLAYERISLOAD"}));
    ASSERT_NE(Car(), nullptr);
    EXPECT_EQ(MapCtrl::Run().CurrMaps.size(), 6u) << "the start piece and the five after it";

    // Driving streams pieces ahead of the car until the score passes the first step's grade.
    ASSERT_TRUE(RunUntil([] { return MapCtrl::Run().CurrDiff >= 1; }, 2500))
        << "still on step 0 with grade " << Main().CurrGrade;
    EXPECT_GT(Main().CurrGrade, Main().EndlessSetting->Endless[0].Grade);
    EXPECT_EQ(Main().MapPath, "AllMaps/Endless/Map1/Map{0}");
    EXPECT_GT(MapCtrl::Run().CurrInt, 6) << "pieces were laid ahead of the car as it drove";
    EXPECT_TRUE(!MapCtrl::Run().Maps.empty() &&
                std::all_of(MapCtrl::Run().Maps.begin(), MapCtrl::Run().Maps.end(),
                            [](std::int32_t key) { return key / MapCtrl::MapAdj == 1; }))
        << "the coming pieces are drawn from step 1";
    ASSERT_NE(Car(), nullptr) << "the automatic driver keeps the car on its wheels";
    EXPECT_EQ(Main().RotateGrade, 0);
    EXPECT_EQ(Main().CurrGrade, ExpectedGrade());

    // A high jump: the driver turns the car over in the air and lands upright; the landing banks
    // 1 + 2 + ... + n points for n turns.
    std::int16_t turns = 0;
    Probe().Watch([&turns](EventKey event, EventMessageArgs* a) {
        if (event == EventKey::ROTATE) {
            turns = *a->GetMessage<std::int16_t>("num");
        }
    });
    ASSERT_TRUE(RunUntil([&] { return Car() && Car()->collNum > 0; }, 200));
    FlyOff({8, 16});
    ASSERT_TRUE(RunUntil([&] { return Main().RotateGrade > 0; }, 600))
        << "turns " << turns << ", car " << (Car() ? "on the track" : "gone");
    EXPECT_GE(turns, 1);
    EXPECT_EQ(Main().RotateGrade, turns * (turns + 1) / 2);
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(Main().CurrGrade, ExpectedGrade()) << "the banked points are part of the grade";
    Probe().Watch(nullptr);

    // Held all the time the car turns on and on in the air; sooner or later it comes down on its
    // roof, whose "Die" collider ends the run on the track.
    Run().driver.reset();
    engine::Input::OnKey(engine::Key::Space, true);
    float crashTilt = 0;
    float crashY = 0;
    Probe().Watch([&](EventKey event, EventMessageArgs*) {
        if (event == EventKey::GAMEOVER && Car()) {
            crashTilt = Tilt(Car()->m_Rig->rotation());
            crashY = Car()->m_Rig->position().y;
        }
    });
    const std::size_t beforeCrash = Probe().events().size();
    int grounded = 0;
    ASSERT_TRUE(RunUntil(
        [&] {
            if (Probe().Count(EventKey::GAMEOVER) > 0) {
                return true;
            }
            grounded = Car() && Car()->collNum > 0 ? grounded + 1 : 0;
            if (grounded == 20) {
                FlyOff({6, 11});
            }
            return false;
        },
        3000));
    Probe().Watch(nullptr);
    const std::vector<std::string> crash = Probe().Names(beforeCrash);
    const auto over = std::find(crash.begin(), crash.end(), "GAMEOVER");
    ASSERT_NE(over, crash.begin());
    EXPECT_EQ(*(over - 1), "INITROTATE") << "a crash drops unbanked turns first";
    EXPECT_GT(std::fabs(crashTilt), 60.0f) << "the roof is down";
    EXPECT_GT(crashY, PlayerCtrl::kFallOutY) << "crashed on the track, not fallen out";
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Stop);
    const std::int32_t crashGrade = Main().CurrGrade;
    ASSERT_TRUE(Frames(30));
    EXPECT_EQ(Main().CurrPlayer.Get(), nullptr) << "the crashed car removes itself";
    EXPECT_EQ(Main().CurrGrade, crashGrade) << "the score stands still while the run is stopped";
    engine::Input::OnKey(engine::Key::Space, false);

    // The continue offer accepted: the run goes on from the start of a fresh chain with its score.
    const std::int32_t diff = MapCtrl::Run().CurrDiff;
    ASSERT_TRUE(MapCtrl::Run().CurrMap);
    // The number in the touched piece's name picks the piece of the current step to resume on;
    // a key of a later step is no piece number, which gives piece 0.
    std::int32_t touched = 0;
    const std::string& touchedName = MapCtrl::Run().CurrMap->gameObject().name();
    std::from_chars(touchedName.data(), touchedName.data() + touchedName.size(), touched);
    const std::int32_t pieces = Main().EndlessSetting->Endless[static_cast<std::size_t>(diff)].MapNum;
    const std::int32_t resumeKey = diff * MapCtrl::MapAdj + (touched < pieces ? touched : 0);
    EventManager::PostEvent(EventKey::REVIVE);
    EXPECT_EQ(Main().lastGrade, crashGrade);
    EXPECT_EQ(Main().RotateGrade, 0);
    EXPECT_EQ(Main().MaxDis, 0.0f);
    EXPECT_TRUE(Main().IsKeep);
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Play);
    EXPECT_EQ(Probe().Names(Probe().events().size() - 2),
              (std::vector<std::string>{"REVIVE", "PLAYERISLOAD"}));
    ASSERT_NE(Car(), nullptr);
    EXPECT_EQ(MapCtrl::Run().CurrDiff, diff) << "a continue stays on its difficulty step";
    ASSERT_EQ(MapCtrl::Run().CurrMaps.size(), 6u);
    EXPECT_EQ(MapCtrl::Run().CurrMaps.front()->gameObject().name(), std::to_string(resumeKey))
        << "the last touched piece was " << touchedName;
    EXPECT_LT(std::fabs(Car()->m_Rig->position().x), 5.0f) << "the new car starts at the chain's start";

    Run().driver = std::make_unique<AutoDriver>();
    Run().driver->Attach(App().loop());
    ASSERT_TRUE(Frames(300));
    ASSERT_NE(Car(), nullptr);
    EXPECT_GT(Main().MaxDis, 20.0f);
    EXPECT_EQ(Main().CurrGrade, ExpectedGrade());
    EXPECT_GT(Main().CurrGrade, crashGrade) << "the new life adds its distance to the carried score";

    // The count-down ran out: the screen ends the run.
    const std::int32_t finalGrade = Main().CurrGrade;
    EventManager::PostEvent(EventKey::GAMEOVER);
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Stop);
    ASSERT_TRUE(Frames(5));
    EXPECT_EQ(Main().CurrPlayer.Get(), nullptr);
    EXPECT_EQ(Main().CurrGrade, finalGrade);
}

} // namespace
} // namespace halvex_test
