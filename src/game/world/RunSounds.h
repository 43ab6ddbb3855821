#pragma once

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <array>
#include <cstdint>
#include <string>

class EventMessageArgs;

/// The sounds of a run, on the effect channel (so the player's sound switch silences them): an
/// engine loop whose pitch follows the car's speed (four loops at rising speeds, cross-faded), a
/// whoosh for every whole turn in the air, a thud on landing, a lift when a landing banks flips,
/// and a crash when the run is lost. Stars and coins sound where they are taken. Listens from
/// "PLAYERISLOAD" until "GAMEOVER" or "SUCCESS". Main thread only.
class RunSounds : public engine::Component {
    ENGINE_COMPONENT(RunSounds)

public:
    RunSounds() = default;
    RunSounds(const RunSounds& other) : engine::Component(other) {}
    ~RunSounds() override;

    static constexpr int kEngineLayers = 4;
    static constexpr float kTopSpeed = 45.0f;   ///< car speed (units/s) of the last engine loop
    static constexpr float kEngineLevel = 0.6f; ///< the engine's share of the effect volume
    static constexpr float kMinAirTime = 0.35f; ///< seconds in the air before a landing is heard

    /// Clip names under GameMain::AudioPath.
    static constexpr const char* kFlip = "RunFlip";
    static constexpr const char* kLand = "RunLand";
    static constexpr const char* kBanked = "RunBanked";
    static constexpr const char* kCrash = "RunCrash";
    static constexpr const char* kCoin = "RunCoin";
    /// "EngineLoop<i>".
    static std::string EngineClip(int i);

    /// Levels (0..1) of the engine loops at `speed` units/s: neighbouring loops cross-faded at
    /// equal power, the whole engine a little louder as it speeds up.
    static std::array<float, kEngineLayers> EngineLevels(float speed);

    bool running() const { return m_running; }

protected:
    void Awake() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void StartEngine(EventMessageArgs* a);
    void Crash(EventMessageArgs* a);
    void Finish(EventMessageArgs* a);
    void Turn(EventMessageArgs* a);
    void StopEngine();
    void Unregister();
    static void Play(const char* name);

    bool m_registered = false;
    bool m_running = false;
    bool m_engineOn = false;
    bool m_inAir = false;
    float m_airTime = 0;
    std::int32_t m_turns = 0; // whole turns in the current flight
};
