// Two installations of the game against one game server: each is its own player, and the run one
// of them uploads is the ghost the other one races.

#include "TwoPlayerScenario.h"
#include "game/base/EventMessageArgs.h"
#include "game/net/RacNetCtrl.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RecordCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"

#include <cmath>

namespace halvex_test {
namespace {

using TwoPlayers = TwoPlayerScenario;

// Values needed from player one's session are copied into locals, because Stop ends that game
// before player two's checks compare against them.
TEST_F(TwoPlayers, EachInstallationIsItsOwnPlayerAndOnePlayersRunIsTheOthersGhost) {
    ASSERT_TRUE(StartAs(Player::One, Session()));
    const std::string one = MachineId();
    ASSERT_TRUE(Frames(2));
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Racing, 0, 0);
    ASSERT_TRUE(RunUntilEvent(EventKey::SUCCESS, 6000)) << "player one never finished";
    auto* car = Main().CurrPlayer->GetComponent<PlayerCtrl>();
    const std::int32_t carId = car->ID;
    // Frames driven become hundredths of a second; rounding keeps a product such as 1234.9999 from
    // being cut to 1234.
    const std::int64_t time = std::llround(car->fram * kFrameSeconds * 100);
    const std::vector<Tumbrax::AFrameDate> frames = GameMain::GetArray(PlayerCtrl::Run().CarRecord);
    // -1 means no standing has arrived yet, which the wait below relies on.
    std::int32_t rank = -1;
    Probe().Watch([&](EventKey event, EventMessageArgs* a) {
        if (event == EventKey::GRADEBACK) {
            rank = *a->GetMessage<std::int32_t>("rank");
        }
    });
    // The network calls number the first race 1, 1, while PostRun and GetRecord use 0, 0 for it.
    Main().RacNetCtrl->SendRacRecord(1, 1, carId, time, frames);
    ASSERT_TRUE(WaitFor([&] { return rank >= 0; }, 10.0)) << "no standing from the server";
    // The database is new for this test, so the only uploaded run ranks first.
    EXPECT_EQ(rank, 1);
    // The callback holds a reference to a local, so it is removed once the answer is in.
    Probe().Watch({});
    Stop();

    ASSERT_TRUE(StartAs(Player::Two, Session()));
    const std::string two = MachineId();
    EXPECT_NE(one, two) << "two installations are two players";
    ASSERT_TRUE(Frames(2));
    // What the hall asks on a first visit: the ghosts of the first racing chapter.
    Main().RacNetCtrl->GetRacRecord(1, 1);
    // Waiting for the full recording before the race starts matters: the ghost is read right after
    // PostRun, with no frame run between.
    ASSERT_TRUE(WaitFor([&] { return RecordCtrl::GetRecord(RecordType::Target, 0, 0).af == frames; }, 10.0))
        << "player one's run never arrived";
    EXPECT_EQ(RecordCtrl::GetRecord(RecordType::Target, 0, 0).carId, carId);
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Racing, 0, 0);
    engine::GameObject* ghost = Main().CurrGhostPlayer.Get();
    ASSERT_NE(ghost, nullptr) << "player two races player one's ghost";
    EXPECT_EQ(ghost->GetComponent<GhostPlayerCtrl>()->ID, carId);
    // The start position is taken first, so the check measures distance covered over 200 frames.
    const float start = ghost->transform().Position().x;
    ASSERT_TRUE(Frames(200));
    EXPECT_GT(ghost->transform().Position().x, start + 10) << "the ghost drives";
    Stop();

    // Player one's data directory is reused here, so the machine id must match the first
    // session's.
    ASSERT_TRUE(StartAs(Player::One, Session()));
    EXPECT_EQ(MachineId(), one) << "a restart is the same player";
}

} // namespace
} // namespace halvex_test
