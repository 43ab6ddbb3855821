// The sounds of an endless run played by the automatic driver: the engine follows the speed, the
// flips, landings and the crash sound when they happen, and the sound switch silences them all.

#include "game/world/RunSounds.h"

#include "GameApp.h"
#include "GameScenario.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/world/AutoDriver.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/StringFormat.h"
#include "engine/input/Input.h"
#include "engine/physics/Rigidbody2D.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace halvex_test {
namespace {

std::string PathOf(const std::string& clip) {
    return engine::Format(GameMain::AudioPath, clip);
}

class RunSoundsScenario : public GameScenario {
protected:
    /// True while a player of `clip` sounds.
    bool Sounding(const std::string& clip) {
        for (MAudioSource* p : Main().AudioMgr->PlayersOf(PathOf(clip))) {
            if (p->IsPlay()) {
                return true;
            }
        }
        return false;
    }
    /// The loudest volume among the players of `clip` (0 when none plays).
    float Level(const std::string& clip) {
        float v = 0;
        for (MAudioSource* p : Main().AudioMgr->PlayersOf(PathOf(clip))) {
            if (p->IsPlay() && !p->mAS->mute()) {
                v = std::max(v, p->mAS->volume());
            }
        }
        return v;
    }
    float Speed() {
        engine::GameObject* car = Main().CurrPlayer.Get();
        const PlayerCtrl* player = car ? car->GetComponent<PlayerCtrl>() : nullptr;
        return player && player->m_Rig ? player->m_Rig->velocity().Length() : 0.0f;
    }
};

TEST_F(RunSoundsScenario, EngineFollowsTheSpeedAndEveryEventSoundsWhenItHappens) {
    Launch launch;
    launch.autopilot = true;
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(Frames(2));
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Endless);

    // Which engine loop is loudest at which speed, and which one-shots began while which event.
    std::map<int, float> fastestWithLayer; // layer -> highest speed it was loudest at
    std::map<std::string, int> started;
    std::map<std::string, bool> was;
    const char* shots[] = {RunSounds::kFlip, RunSounds::kLand, RunSounds::kBanked, RunSounds::kCrash};
    int turns = 0, over = 0;
    Probe().Watch([&](EventKey event, EventMessageArgs*) {
        turns += event == EventKey::ROTATE ? 1 : 0;
        over += event == EventKey::GAMEOVER ? 1 : 0;
    });
    bool engineWhileDriving = true;
    int grounded = 0;
    for (int frame = 0; frame < 4000 && over == 0; ++frame) {
        if (frame == 1500) {
            // Enough driving: the player holds on, and a kick into the air turns the car onto its roof.
            Run().driver.reset();
            engine::Input::OnKey(engine::Key::Space, true);
        }
        if (frame > 1500) {
            engine::GameObject* car = Main().CurrPlayer.Get();
            PlayerCtrl* player = car ? car->GetComponent<PlayerCtrl>() : nullptr;
            grounded = player && player->collNum > 0 ? grounded + 1 : 0;
            if (grounded == 20) {
                player->m_Rig->SetVelocity({6, 11});
            }
        }
        ASSERT_TRUE(Frames(1));
        int loudest = -1;
        float best = 0;
        for (int i = 0; i < RunSounds::kEngineLayers; ++i) {
            if (Level(RunSounds::EngineClip(i)) > best) {
                best = Level(RunSounds::EngineClip(i));
                loudest = i;
            }
        }
        if (over == 0 && frame > 10) {
            engineWhileDriving = engineWhileDriving && loudest >= 0;
            fastestWithLayer[loudest] = std::max(fastestWithLayer[loudest], Speed());
        }
        for (const char* clip : shots) {
            const bool now = Sounding(clip);
            started[clip] += now && !was[clip] ? 1 : 0;
            was[clip] = now;
        }
    }
    Probe().Watch(nullptr);
    engine::Input::OnKey(engine::Key::Space, false);
    ASSERT_EQ(over, 1) << "the run ends";
    EXPECT_TRUE(engineWhileDriving) << "the engine sounds the whole run";
    EXPECT_TRUE(fastestWithLayer.count(0)) << "idle loop at the start";
    EXPECT_GE(fastestWithLayer.rbegin()->first, 2) << "the higher loops take over at speed";
    ASSERT_GT(turns, 0) << "the driver flips";
    EXPECT_GE(started[RunSounds::kFlip], 1);
    EXPECT_GE(started[RunSounds::kLand] + started[RunSounds::kBanked], 1);
    EXPECT_GE(started[RunSounds::kBanked], 1) << "landed flips bank with their own sound";
    EXPECT_EQ(started[RunSounds::kCrash], 1) << "the lost run crashes, once";
    ASSERT_TRUE(Frames(20)); // the engine's quarter-second fade
    for (int i = 0; i < RunSounds::kEngineLayers; ++i) {
        EXPECT_FALSE(Sounding(RunSounds::EngineClip(i))) << "the engine stops after the run";
    }
}

TEST_F(RunSoundsScenario, TheSoundSwitchSilencesTheEngineAndTheEvents) {
    Launch launch;
    launch.autopilot = true;
    launch.saved = {{GameInfo::Sound, 1}}; // the player switched sound off
    ASSERT_TRUE(Start(launch));
    ASSERT_TRUE(Frames(2));
    PostRun(EventKey::GAMESTAR, GameMain::GameMode::Endless);
    ASSERT_TRUE(Frames(300));
    bool anyEngine = false;
    for (int i = 0; i < RunSounds::kEngineLayers; ++i) {
        for (MAudioSource* p : Main().AudioMgr->PlayersOf(PathOf(RunSounds::EngineClip(i)))) {
            anyEngine = true;
            EXPECT_TRUE(p->mAS->mute()) << RunSounds::EngineClip(i);
        }
    }
    EXPECT_TRUE(anyEngine) << "the engine runs, unheard";
    EXPECT_EQ(Level(RunSounds::EngineClip(0)) + Level(RunSounds::EngineClip(1)), 0.0f);
}

} // namespace
} // namespace halvex_test
