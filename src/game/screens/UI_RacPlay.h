#pragma once

#include "game/screens/RunScreen.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <string_view>

class EventMessageArgs;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class Text;
} // namespace engine

/// The racing play screen "UI/UI_RacPlay", over the tries of one race against a ghost: the race
/// clock "mm:ss.ff" (flip seconds banked by the screen's RetateReduce come off it), the distance to
/// the ghost with the ahead or behind marker, tips, the keys, a pause panel; on the finish the win
/// panel (a new best time and run kept and sent to the server, next race offered), on a crash the
/// lose panel. Retries, restarts and next races cost a key; without one the key advertisement
/// prompt opens and nothing is spent. The first race ever shows the racing tutorial first.
class UI_RacPlay : public RunScreen {
    ENGINE_COMPONENT(UI_RacPlay)

public:
    /// The music of a race, and the hall's music that leaving starts.
    static constexpr std::string_view RaceMusic = "JingSu";
    static constexpr std::string_view HallMusic = "DaTing";

    UI_RacPlay() = default;
    /// Copies the authored fields.
    UI_RacPlay(const UI_RacPlay& other);
    ~UI_RacPlay() override;

    engine::Ref<engine::GameObject> ZuoTu; ///< marker: the car is ahead of the ghost
    engine::Ref<engine::GameObject> YuoTu; ///< marker: the car is behind the ghost
    engine::Ref<engine::Text> TimeClock;   ///< the race clock
    engine::Ref<engine::Text> Zuo;         ///< distance to the ghost while ahead, "12.50m"
    engine::Ref<engine::Text> You;         ///< distance to the ghost while behind
    engine::Ref<engine::Text> WinTime;     ///< the finish time on the win panel
    std::int32_t min = 0;                  ///< whole minutes of the race

    // --- Bus handlers (registered when the screen first runs) ----------------------------------

    /// "SUCCESS": the win panel; the time is recorded (RecordLevel).
    void Pass(EventMessageArgs* a);
    /// "GAMEOVER": the lose panel; ignored once a panel shows.
    void GameOver(EventMessageArgs* a);
    /// "GAMESTAR": a new try (InitPlay).
    void GameStart(EventMessageArgs* a);
    /// "GRADEBACK": nothing (the server's standing reaches the race button through the save).
    void GradeBack(EventMessageArgs* a);

    // --- Steps ---------------------------------------------------------------------------------

    /// Starts a try: panels hidden, the clock at 0 and running, distances cleared, keys shown.
    void InitPlay();
    /// The finished race: Pass set; a new best time keeps its run (MyMax) and uploads both, else
    /// only the time goes to the server.
    void RecordLevel();
    /// Shows the next-race group unless the race is the last of its chapter.
    void JudgeNextPass();
    /// Leaves for the racing selection: maps and car removed, hall music on.
    void SelectMode();
    /// Starts the next race of the chapter for a key.
    void NextPass();
    /// Retries the race for a key (the controller rebuilds track, car and ghost).
    void Again();
    /// Restarts the race from the pause panel for a key.
    void GameReset();
    /// Takes banked flip seconds off the race clock (RetateReduce's landing).
    void ReduceTime(float seconds);

    /// The shared run fields, ZuoTu, YuoTu, TimeClock, Zuo, You, WinTime.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Registers the handlers, starts the first try and the race music, hooks the flip seconds,
    /// shows the tutorial on the first race ever.
    void Start() override;
    /// The race clock, in physics steps.
    void FixedUpdate() override;
    /// The tip line and the distance to the ghost.
    void Update() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    void ShowClock();
    void ShowDistance();
    /// Sends an analytics key ending in the race number from 1.
    void SendRaceEvent(std::string_view format);
    void Unregister();

    bool m_registered = false;
};
