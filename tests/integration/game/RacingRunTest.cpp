// A racing run: the car's pose is sampled every 10 physics steps, a ghost replays the stored run
// to beat, and the finished run goes to the embedded server, whose standing comes back.

#include "GameScenario.h"
#include "game/base/EventMessageArgs.h"
#include "game/data/SeveCtrl.h"
#include "game/net/RacNetCtrl.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/RecordCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/store/SettingsStore.h"

#include <cmath>

namespace halvex_test {
namespace {

using RacingRun = GameScenario;

/// A run to beat: car 3 going along at 15 units per second, one frame per 10 physics steps.
std::vector<Tumbrax::AFrameDate> TargetRun() {
    std::vector<Tumbrax::AFrameDate> af;
    for (int i = 0; i < 60; ++i) {
        af.push_back({static_cast<std::int16_t>(i * 300), static_cast<std::int16_t>(150 + i), 0});
    }
    return af;
}

TEST_F(RacingRun, RecordsRacesTheTargetGhostAndGetsItsStandingFromTheServer) {
    Launch launch;
    launch.autopilot = true;
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(Frames(2));
    const std::vector<Tumbrax::AFrameDate> target = TargetRun();
    ASSERT_TRUE(RecordCtrl::SeveRecord(RecordType::Target, 0, 0, 3, target));

    // A race button's start.
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Racing, 0, 0);
    EXPECT_EQ(Main().MapPath, "AllMaps/Racing/Units0/Level0/Map{0}");
    EXPECT_EQ(RacingMapCtrl::Run().PlayerStartPosY, Main().RacingSetting->Racing[0].Levels[0].StarPosY);
    engine::GameObject* car = Main().CurrPlayer.Get();
    engine::GameObject* ghost = Main().CurrGhostPlayer.Get();
    ASSERT_NE(car, nullptr);
    ASSERT_NE(ghost, nullptr) << "the ghost comes from the stored target run";
    auto* replay = ghost->GetComponent<GhostPlayerCtrl>();
    ASSERT_NE(replay, nullptr);
    EXPECT_EQ(replay->ID, 3) << "the ghost drives the target run's car";
    EXPECT_EQ(GhostPlayerCtrl::Run().Record, GameMain::GetRecord(target));
    EXPECT_EQ(ghost->transform().Position(), (engine::Vec3{0, 1.5f + 2, 10}))
        << "2 units above the first pose, behind the player's car";
    auto* player = car->GetComponent<PlayerCtrl>();

    // The ghost covers each recorded segment in 10 steps: after 100 steps it is at pose 10.
    ASSERT_TRUE(RunUntil([&] { return player->fram >= 100; }, 200));
    const std::int32_t atGhostCheck = player->fram;
    EXPECT_NEAR(ghost->transform().Position().x, GhostPlayerCtrl::Run().Record[10].x, 0.35f)
        << "after " << atGhostCheck << " steps";

    std::int64_t rank = -1;
    std::int64_t serverTime = -1;
    Probe().Watch([&](EventKey event, EventMessageArgs* a) {
        if (event == EventKey::GRADEBACK) {
            rank = *a->GetMessage<std::int32_t>("rank");
            serverTime = *a->GetMessage<std::int64_t>("time");
        }
    });
    ASSERT_TRUE(RunUntilEvent(EventKey::SUCCESS, 4000))
        << "the car stopped at x " << (Main().CurrPlayer ? car->transform().Position().x : 0.0f) << " after "
        << Probe().Count(EventKey::GAMEOVER) << " crashes";
    ASSERT_EQ(Main().CurrPlayer.Get(), car) << "the finished car stays";
    EXPECT_EQ(Probe().Count(EventKey::GAMEOVER), 0);
    EXPECT_EQ(Main().CurrState, GameMain::GameState::Stop);

    // One pose per 10 steps from the first step on, each where the car was then.
    const std::int32_t steps = player->fram;
    ASSERT_EQ(PlayerCtrl::Run().CarRecord.size(), static_cast<std::size_t>((steps + 9) / 10));
    const engine::Vec3 first = PlayerCtrl::Run().CarRecord.front();
    EXPECT_NEAR(first.y, Main().RacingSetting->Racing[0].Levels[0].StarPosY + 0.6f, 0.05f);
    EXPECT_GT(PlayerCtrl::Run().CarRecord.back().x, first.x + 50) << "the race covers the track";
    ASSERT_TRUE(Frames(1));
    EXPECT_EQ(Main().CurrGhostPlayer.Get(), nullptr) << "the ghost goes at the finish";

    // What the racing screen does at the finish: a new best is kept locally and uploaded with its
    // frames (chapter and race counted from 1, the time in hundredths of a second).
    const std::int64_t time = static_cast<std::int64_t>(std::lround(steps * kFrameSeconds * 100));
    SeveCtrl::MyRacingData& record = SeveCtrl::RacingRecord()[0][0];
    ASSERT_LT(time, record.Time) << "a first finish beats the never-finished time";
    const std::vector<Tumbrax::AFrameDate> frames = GameMain::GetArray(PlayerCtrl::Run().CarRecord);
    record.Pass = true;
    record.Time = time;
    record.CarID = player->ID;
    ASSERT_TRUE(RecordCtrl::SeveRecord(RecordType::MyMax, 0, 0, player->ID, frames));
    Main().RacNetCtrl->SendRacRecord(1, 1, player->ID, time, frames);

    ASSERT_TRUE(WaitFor([&] { return rank >= 0; }, 10.0)) << "no standing from the server";
    EXPECT_EQ(rank, 1) << "the only player of this race leads it";
    EXPECT_EQ(serverTime, time);
    EXPECT_EQ(SeveCtrl::RacingRecord()[0][0].Rank, 1);
    EXPECT_EQ(SeveCtrl::RacingRecord()[0][0].Time, time);
    engine::SettingsStore* store = engine::SettingsStore::Shared();
    EXPECT_EQ(store->GetInt("racingRank0_0", 0), 1);
    EXPECT_EQ(store->GetString("racingTime0_0", ""), std::to_string(time));

    const LocalSeve mine = RecordCtrl::GetRecord(RecordType::MyMax, 0, 0);
    EXPECT_EQ(mine.carId, player->ID);
    EXPECT_EQ(mine.af, frames);
}

} // namespace
} // namespace halvex_test
