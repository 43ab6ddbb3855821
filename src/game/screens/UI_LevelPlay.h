#pragma once

#include "game/core/GameMain.h"
#include "game/screens/LevelPlayRules.h"
#include "game/screens/RunScreen.h"
#include "game/screens/TipText.h"

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

#include <cstdint>
#include <vector>

class EventMessageArgs;
class StarCtrl;
class UIBurst;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class RectTransform;
class Text;
} // namespace engine

/// The level play screen "UI/UI_LevelPlay", over one try of a level run: the stars taken so far,
/// the keys owned, tips, a pause panel; on the finish the win panel (best stars saved, teaching
/// video unlocked, keys paid, next level offered), on a crash the lose panel (retry, and from
/// chapter index 4 on the teaching video offer). Every retry, restart and next level costs a key;
/// without one the key advertisement prompt "UI/UI_ADSTip" opens instead. Before the hall was
/// ever shown (IsAgainGame 0) the tries are the tutorial: its pages show and a failure shows the
/// tutorial's own panel with a free retry.
class UI_LevelPlay : public RunScreen {
    ENGINE_COMPONENT(UI_LevelPlay)

public:
    /// The music of a level try, and the hall's music that leaving starts.
    static constexpr std::string_view LevelMusic = "GuanQia";
    static constexpr std::string_view HallMusic = "DaTing";
    /// Seconds a tip stays on the line; flights of a star and of the bonus key.
    static constexpr float TipSeconds = TipLine::kSeconds;
    static constexpr float StarFlySeconds = 0.8f;
    static constexpr float KeyFlySeconds = 0.5f;

    UI_LevelPlay() = default;
    /// Copies the authored fields.
    UI_LevelPlay(const UI_LevelPlay& other);
    ~UI_LevelPlay() override;

    engine::Ref<engine::GameObject> Look;                  ///< the HUD's button to an unlocked teaching video
    engine::Ref<engine::GameObject> TeachFail;             ///< the failure panel of the tutorial tries
    std::vector<engine::Ref<engine::GameObject>> Stars;    ///< the HUD's lit stars, lit one by one
    std::vector<engine::Ref<engine::GameObject>> WinStars; ///< the win panel's stars of this try
    engine::Ref<engine::Text> Award;                       ///< a pass's key bonus, "+1" or "+2"
    engine::Ref<StarCtrl> Video;                           ///< pulse of the lose panel's video offer
    engine::Ref<StarCtrl> Ti;                              ///< pulse of the HUD's key icon
    engine::Ref<engine::RectTransform> TiLiPS;             ///< the flying bonus key
    engine::Ref<engine::RectTransform> Target;             ///< where the bonus key flies to
    std::vector<engine::Ref<engine::RectTransform>> Pos;   ///< the slots the flying stars land on
    engine::Ref<engine::GameObject> StarP;                 ///< template of a flying star

    bool isPause = false;      ///< the pause panel was opened in this try
    std::int32_t startNum = 0; ///< HUD stars lit
    std::int32_t resetNum = 0; ///< retries by "btn_Again" since opening or the last next level
    engine::Vec3 startPos;     ///< where the flying bonus key starts

    // --- Bus handlers (registered when the screen first runs) ----------------------------------

    /// "SUCCESS": the win panel; stars, video, progress and keys are recorded.
    void Pass(EventMessageArgs* a);
    /// "GAMEOVER": the lose panel (the tutorial's failure panel while IsAgainGame is 0); ignored
    /// once a panel shows.
    void GameOver(EventMessageArgs* a);
    /// "GAMESTAR": a new try.
    void GameStart(EventMessageArgs* a);
    /// "LIGHTSTAR": a star flies to its HUD slot and lights it.
    void LightStar(EventMessageArgs* a);
    /// "VIDEOADOVER": the teaching video was unlocked: the viewer takes over and this screen closes.
    void LookADBack(EventMessageArgs* a);

    // --- Steps ---------------------------------------------------------------------------------

    /// Starts a try: panels hidden, counters and HUD cleared, tutorial page or video button set.
    void InitPlay();
    /// Saves a better star count and moves progress on; a first pass of the frontier level pays
    /// its key bonus and flies the key.
    void RecordLevel();
    /// Shows or hides the next-level group.
    void JudgeNextPass();
    /// Leaves for the level selection or the hall: maps and car removed, hall music on.
    void SelectMode();
    /// Starts the next level for a key.
    void NextPass();
    /// Retries the level for a key.
    void Again();
    /// Restarts the level from the pause panel for a key.
    void GameReset();

    /// Pause, Win, Lose, Next, Return, Look, Teach, TeachFail, Stars, WinStars, Tip, TiLi, Award,
    /// Video, Ti, TiLiPS, Target, Pos, WinP, LoseP, StarP.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Registers the handlers, starts the first try and the level music, shows the tutorial.
    void Start() override;
    /// Clears a tip after two seconds; counts the try's time.
    void Update() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    /// The chapter and level of the try (0_0 without a game controller).
    LevelPlayRules::LevelId CurrentLevel() const;
    /// Sends an analytics key ending in the chapter and level numbers from 1.
    void SendLevelEvent(std::string_view format);
    /// Puts the flying key back and removes stars still in flight.
    void StopFlights();
    void Unregister();

    bool m_registered = false;
    engine::tween::Tween m_keyFlight;
    struct StarFlight {
        engine::Ref<engine::GameObject> star;
        engine::tween::Tween tween;
    };
    std::vector<StarFlight> m_starFlights;
};
