/*
 * Plays the sounds of a run: looping engine layers mixed by speed, and single sounds for crashes,
 * turns and landings. Bus events start and end the run, and Update adjusts the layers and watches
 * for touchdown in between. m_running says that a player-driven car is being followed, while
 * m_engineOn says that the loops were started and still have to be stopped. Turn events raise
 * m_turns, which Update reads at the next landing to choose the sound.
 */
#include "game/world/RunSounds.h"

#include "game/base/EventManager.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/StringFormat.h"
#include "engine/physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>

namespace {

::AudioMgr* Mixer() {
    return GameMain::Ins ? GameMain::Ins->AudioMgr : nullptr;
}

std::string PathOf(const std::string& clip) {
    return engine::Format(GameMain::AudioPath, clip);
}

} // namespace

RunSounds::~RunSounds() {
    // Covers an object destroyed without OnDestroy, since the bus would otherwise keep a pointer
    // to it; after OnDestroy this does nothing.
    Unregister();
}

std::string RunSounds::EngineClip(int i) {
    return "EngineLoop" + std::to_string(i);
}

std::array<float, RunSounds::kEngineLayers> RunSounds::EngineLevels(float speed) {
    std::array<float, kEngineLayers> levels{};
    // NaN is caught first because clamp would let it through and its conversion to int is
    // undefined.
    const float s = std::isnan(speed) ? 0.0f : std::clamp(std::abs(speed) / kTopSpeed, 0.0f, 1.0f);
    const float at = s * static_cast<float>(kEngineLayers - 1);
    // Capped at the last but one layer so that low + 1 stays in range. At top speed `at` is
    // kEngineLayers - 1, which gives frac = 1 and leaves the last layer alone audible.
    const int low = std::min(kEngineLayers - 2, static_cast<int>(at));
    const float frac = at - static_cast<float>(low);
    const float loudness = kEngineLevel * (0.6f + 0.4f * s);
    // Cosine and sine over a quarter turn keep the summed power constant through the crossfade: at
    // frac = 0.5 both layers get about 0.71 of the loudness. The loudness itself rises from 0.6 of
    // kEngineLevel at rest to the full level at top speed.
    levels[static_cast<std::size_t>(low)] = loudness * std::cos(frac * 1.5707964f);
    levels[static_cast<std::size_t>(low + 1)] = loudness * std::sin(frac * 1.5707964f);
    return levels;
}

void RunSounds::Awake() {
    // The flag keeps a repeated Awake from registering the handlers twice.
    if (m_registered) {
        return;
    }
    m_registered = true;
    EventManager::RegisterEvent(EventKey::PLAYERISLOAD, this, &RunSounds::StartEngine);
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &RunSounds::Crash);
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &RunSounds::Finish);
    EventManager::RegisterEvent(EventKey::ROTATE, this, &RunSounds::Turn);
}

void RunSounds::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::PLAYERISLOAD, this, &RunSounds::StartEngine);
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &RunSounds::Crash);
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &RunSounds::Finish);
    EventManager::UnRegisterEvent(EventKey::ROTATE, this, &RunSounds::Turn);
}

void RunSounds::OnDisable() {
    // m_running is left alone here; the loops start again with the next PLAYERISLOAD.
    StopEngine();
}

void RunSounds::OnDestroy() {
    StopEngine();
    Unregister();
}

void RunSounds::Play(const char* name) {
    if (GameMain::Ins) {
        GameMain::Ins->PlaySoundByName(name);
    }
}

void RunSounds::StartEngine(EventMessageArgs*) {
    // Only a car the player drives has an engine; a teaching replay's ghost glides silently.
    const GameMain* main = GameMain::Ins;
    const engine::GameObject* car = main ? main->CurrPlayer.Get() : nullptr;
    m_running = car && car->GetComponent<PlayerCtrl>();
    // The flight counters restart with the car, so air time and turns of the previous run cannot
    // trigger a landing sound.
    m_inAir = false;
    m_airTime = 0;
    m_turns = 0;
    if (!m_running) {
        return;
    }
    if (::AudioMgr* mixer = Mixer()) {
        const auto levels = EngineLevels(0);
        // All layers are started together, and from then on only their levels change. At speed 0
        // the first one gets 0.6 of kEngineLevel and the others 0.
        for (int i = 0; i < kEngineLayers; ++i) {
            const std::string path = PathOf(EngineClip(i));
            mixer->Play(path, true, ::AudioMgr::PlayType::OnlyOne, ::AudioMgr::AudioType::effect, true);
            mixer->SetLevel(path, levels[static_cast<std::size_t>(i)]);
        }
        m_engineOn = true;
    }
}

void RunSounds::Crash(EventMessageArgs*) {
    if (m_running) {
        Play(kCrash);
    }
    // Cleared so that a second GAMEOVER, or one that follows SUCCESS, plays no crash sound.
    m_running = false;
    StopEngine();
}

void RunSounds::Finish(EventMessageArgs*) {
    m_running = false;
    StopEngine();
}

void RunSounds::Turn(EventMessageArgs*) {
    if (m_running) {
        ++m_turns;
        Play(kFlip);
    }
}

void RunSounds::StopEngine() {
    // Makes repeated calls harmless, as when OnDisable is followed by OnDestroy.
    if (!m_engineOn) {
        return;
    }
    m_engineOn = false;
    if (::AudioMgr* mixer = Mixer()) {
        for (int i = 0; i < kEngineLayers; ++i) {
            mixer->Stop(PathOf(EngineClip(i)), 0.25f);
        }
    }
}

void RunSounds::Update() {
    if (!m_running) {
        return;
    }
    const GameMain* main = GameMain::Ins;
    engine::GameObject* car = main ? main->CurrPlayer.Get() : nullptr;
    const PlayerCtrl* player = car ? car->GetComponent<PlayerCtrl>() : nullptr;
    // The car or its body can vanish without a GAMEOVER or SUCCESS; the run then counts as ended
    // until the next PLAYERISLOAD.
    if (!player || !player->m_Rig) {
        m_running = false;
        StopEngine();
        return;
    }
    // A paused run (pause screen, a lesson) keeps its engine quiet.
    const float speed = engine::Time::TimeScale() > 0 ? player->m_Rig->velocity().Length() : 0.0f;
    if (::AudioMgr* mixer = Mixer(); mixer && m_engineOn) {
        const auto levels = EngineLevels(speed);
        for (int i = 0; i < kEngineLayers; ++i) {
            // Speed 0 alone would still leave the first layer at its idle level, so a pause sets
            // each layer to 0 explicitly.
            mixer->SetLevel(PathOf(EngineClip(i)),
                            engine::Time::TimeScale() > 0 ? levels[static_cast<std::size_t>(i)] : 0.0f);
        }
    }
    const bool onGround = player->collNum > 0;
    // No contact means flight: air time adds up and the frame ends here, so the landing code below
    // runs only with a contact.
    if (!onGround) {
        m_inAir = true;
        m_airTime += engine::Time::DeltaTime();
        return;
    }
    if (m_inAir) {
        // Whole turns and an upright landing bank the flips; a long flight lands with a thud.
        if (m_turns > 0) {
            Play(kBanked);
        } else if (m_airTime >= kMinAirTime) {
            Play(kLand);
        }
    }
    m_inAir = false;
    m_airTime = 0;
    m_turns = 0;
}
