// The shipped teaching records: every level has one, written for the teaching ghost, starting
// where the level's car starts; it loads through the game's teaching-record loader, and the
// teaching ghost replays it over its level past the finish line before the end of the video.

#include "HeadlessGame.h"
#include "RunDrive.h"
#include "game/base/CarSetting.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/world/GhostPlayerCtrl.h"
#include "game/world/PropCtrl.h"
#include "game/world/RecordCtrl.h"
#include "game/world/RecordFile.h"

#include "engine/assets/Assets.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"
#include "engine/platform/App.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

using Frames = std::vector<Tumbrax::AFrameDate>;
using halvex::RunId;

/// Hosts the loading routines.
class RoutineHost : public engine::Component {
    ENGINE_COMPONENT(RoutineHost)
};

class TeachRecords : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_dir = std::filesystem::temp_directory_path() /
                ("halvex-teach-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_dir);
        halvex::HeadlessGame::Options options;
        options.dataDir = m_dir;
        ASSERT_TRUE(m_game.Start(options));
        ASSERT_NE(GameMain::Ins->LevelSetting, nullptr);
        m_levels = halvex::ShippedLevels(*GameMain::Ins->LevelSetting);
        ASSERT_FALSE(m_levels.empty());
        m_host = engine::GameObject::Create("host")->AddComponent<RoutineHost>();
    }

    void TearDown() override {
        m_game.Stop();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    /// The level's teaching record as the game's loader hands it over; nullopt when it hands
    /// nothing over within a few frames (the loader has logged why).
    std::optional<std::optional<Frames>> Load(const RunId& id) {
        std::optional<std::optional<Frames>> got;
        m_host->StartRoutine(RecordCtrl::LoadTeachVideo(
            id.units, id.level, [&got](std::optional<Frames> frames) { got = std::move(frames); }));
        for (int i = 0; i < 10 && !got; ++i) {
            m_game.Step();
        }
        return got;
    }

    static void PostRun(GameMain::GameMode mode, const RunId& id) {
        EventMessageArgs args;
        args.AddOrReplaceMessage("mode", mode);
        args.AddOrReplaceMessage("units", id.units);
        args.AddOrReplaceMessage("level", static_cast<std::uint8_t>(id.level));
        EventManager::PostEvent(EventKey::GAMESTAR, &args);
    }

    halvex::HeadlessGame m_game;
    std::filesystem::path m_dir;
    std::vector<RunId> m_levels;
    RoutineHost* m_host = nullptr;
};

TEST_F(TeachRecords, EveryLevelHasOneForTheTeachingGhostThatTheGameLoads) {
    const PlyerCar& freeCar = GameMain::Ins->CarSetting->Players.at(0);
    for (const RunId& id : m_levels) {
        const std::filesystem::path file =
            engine::Assets::Root() / RecordCtrl::TeachVideoPath(id.units, id.level);
        std::vector<std::uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(RecordFile::Read(file, bytes, error)) << id.Text() << ": " << error;
        LocalSeve seve;
        ASSERT_TRUE(RecordFile::Decode(bytes, seve, error)) << id.Text() << ": " << error;
        EXPECT_EQ(seve.carId, 255) << id.Text() << ": the teaching ghost's car";
        ASSERT_TRUE(seve.af && seve.af->size() > 1) << id.Text() << ": a run of poses";

        // Its first pose is where the level puts the car, upright, in the run's first step.
        const float startY =
            freeCar.Position.y + GameMain::Ins->LevelSetting->Units[id.units].Levels[id.level].StarPosY;
        const Tumbrax::AFrameDate first = seve.af->front();
        EXPECT_NEAR(first.X / 100.0f, freeCar.Position.x, 0.011f) << id.Text();
        EXPECT_NEAR(first.Y / 100.0f, startY, 0.011f) << id.Text();
        EXPECT_EQ(first.R, 0) << id.Text();

        const auto loaded = Load(id);
        ASSERT_TRUE(loaded.has_value()) << id.Text() << ": the loader handed nothing over";
        EXPECT_EQ(*loaded, seve.af) << id.Text() << ": the loader hands over the file's poses";
    }
}

TEST_F(TeachRecords, TheTeachingGhostReplaysOneOverItsLevelPastTheFinish) {
    const RunId id = m_levels.back(); // the last level: the longest track
    // The level screen after the teaching-video advertisement: the run ends, the loaded record
    // goes into the ghost's list, and the replay starts on the level's track.
    PostRun(GameMain::GameMode::Level, id);
    ASSERT_TRUE(m_game.Step(2));
    EventManager::PostEvent(EventKey::GAMEOVER);
    const auto loaded = Load(id);
    ASSERT_TRUE(loaded && *loaded && !(*loaded)->empty()) << id.Text();
    GhostPlayerCtrl::Run().Record = GameMain::GetRecord(**loaded);
    const auto samples = static_cast<std::int32_t>(GhostPlayerCtrl::Run().Record.size());
    PostRun(GameMain::GameMode::TeachVideo, id);

    engine::GameObject* ghost = GameMain::Ins->CurrPlayer.Get();
    ASSERT_NE(ghost, nullptr);
    const auto* replay = ghost->GetComponent<GhostPlayerCtrl>();
    ASSERT_NE(replay, nullptr) << "the car of a replay is the teaching ghost";
    EXPECT_EQ(replay->ID, 255);
    float finishX = std::numeric_limits<float>::max();
    for (const PropCtrl* prop : m_game.app().scene().FindObjectsOfType<PropCtrl>()) {
        // The replay lays the track anew: the old pieces go at the end of this frame.
        if (prop->Type == PropCtrl::PropType::Pass && !prop->gameObject().IsDestroying()) {
            finishX = std::min(finishX, prop->transform().Position().x);
        }
    }
    ASSERT_NE(finishX, std::numeric_limits<float>::max()) << id.Text() << " has a finish line";

    // The ghost goes at the end of the frame of the video's end: what it is like is read then.
    int ends = 0;
    std::int32_t endStep = -1;
    float endX = 0;
    const EventHandler onEnd = EventManager::RegisterEvent(EventKey::TEACHVIDEOOVER, [&](EventMessageArgs*) {
        ++ends;
        endStep = replay->fram;
        endX = ghost->transform().Position().x;
    });
    float lastX = ghost->transform().Position().x;
    float longestStep = 0; // along x in one frame (one physics step)
    float longestAt = 0;
    for (int frame = 0; frame < 10 * (samples + 8) && ends == 0; ++frame) {
        ASSERT_TRUE(m_game.Step());
        if (ends == 0) {
            const float x = ghost->transform().Position().x;
            if (std::fabs(x - lastX) > longestStep) {
                longestStep = std::fabs(x - lastX);
                longestAt = lastX;
            }
            lastX = x;
        }
    }
    EventManager::UnRegisterEvent(EventKey::TEACHVIDEOOVER, onEnd);

    ASSERT_EQ(ends, 1) << "the video ends once";
    EXPECT_EQ(endStep, 10 * (samples + 5)) << "at the recorded speed, five samples after the last";
    // Box2D moves the car at most 2 units per step, so the replay of its run never jumps.
    EXPECT_LE(longestStep, 2.0f) << "the ghost jumps " << longestStep << " units at x " << longestAt;
    EXPECT_GT(endX, finishX) << "the replay ends at x " << endX << ", before the finish at " << finishX;
    EXPECT_EQ(GameMain::Ins->CurrPlayer.Get(), nullptr) << "the ghost removed itself";
}

} // namespace
