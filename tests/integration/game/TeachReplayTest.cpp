// The teaching replay: from a level, the teaching ghost replays a stored run over the level's
// track at its recorded speed, with the camera on it, and reports the end of its record.

#include "GameScenario.h"
#include "game/base/EventManager.h"
#include "game/world/CameraCtrl.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"

namespace halvex_test {
namespace {

using TeachReplay = GameScenario;

TEST_F(TeachReplay, TheTeachingGhostReplaysTheRecordOverTheLevelAndReportsItsEnd) {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(Frames(2));
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Level, 0, 3);
    ASSERT_TRUE(Frames(20));

    // The level screen after the teaching-video advertisement: the run ends, the fetched record
    // is in the ghost's list, and the replay starts.
    EventManager::PostEvent(EventKey::GAMEOVER);
    constexpr int kSamples = 30;
    GhostPlayerCtrl::Run().Record.clear();
    for (int i = 0; i < kSamples; ++i) {
        GhostPlayerCtrl::Run().Record.push_back({3.0f * static_cast<float>(i), 2.0f, i < 20 ? 0.0f : 90.0f});
    }
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::TeachVideo, 0, 3);
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Play);
    EXPECT_EQ(Probe().Names(Probe().events().size() - 2),
              (std::vector<std::string>{"GAMESTAR", "PLAYERISLOAD"}));
    EXPECT_EQ(LevelMapCtrl::Run().LevelMaps.size(),
              static_cast<std::size_t>(Main().LevelSetting->Units[0].Levels[3].MapNum))
        << "the level's track is laid again for the replay";
    engine::GameObject* ghost = Main().CurrPlayer.Get();
    ASSERT_NE(ghost, nullptr);
    auto* replay = ghost->GetComponent<GhostPlayerCtrl>();
    ASSERT_NE(replay, nullptr) << "the current car of a replay is the teaching ghost";
    EXPECT_EQ(replay->ID, 255);
    EXPECT_EQ(ghost->transform().Position(), (engine::Vec3{0, 4, 0}));
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(App().scene().FindObjectOfType<PlayerCtrl>(), nullptr) << "a replay has no player car";
    auto* camera = App().scene().FindWithTag("MainCamera")->GetComponent<CameraCtrl>();
    EXPECT_EQ(camera->player.Get(), ghost) << "the camera watches the ghost";

    // At its recorded speed: pose k is reached 10 k steps after the start.
    ASSERT_TRUE(RunUntil([&] { return replay->fram >= 100; }, 200));
    EXPECT_NEAR(ghost->transform().Position().x, GhostPlayerCtrl::Run().Record[10].x, 0.01f);
    EXPECT_NEAR(ghost->transform().Position().y, GhostPlayerCtrl::Run().Record[10].y, 0.01f);

    // The record runs out: five more samples' time, then the end of the video.
    // The ghost goes at the end of that frame: what it is like is read while the event is posted.
    std::int32_t endStep = -1;
    float endAngle = 0;
    Probe().Watch([&](EventKey event, EventMessageArgs*) {
        if (event == EventKey::TEACHVIDEOOVER) {
            endStep = replay->fram;
            endAngle = ghost->transform().EulerAngles().z;
        }
    });
    ASSERT_TRUE(RunUntilEvent(EventKey::TEACHVIDEOOVER, 400));
    Probe().Watch(nullptr);
    EXPECT_EQ(endStep, 10 * (kSamples + 5)) << "it ends in its step 10 (n + 5) + 1";
    EXPECT_NEAR(endAngle, 90.0f, 1.0f) << "it turned toward the later poses";
    EXPECT_EQ(Main().CurrPlayer.Get(), nullptr) << "the ghost removed itself";
    EXPECT_EQ(Probe().Count(EventKey::TEACHVIDEOOVER), 1);
}

} // namespace
} // namespace halvex_test
