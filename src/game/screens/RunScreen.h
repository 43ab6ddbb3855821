#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <string_view>

class EventMessageArgs;
class GameMain;
class UIBurst;

namespace engine {
class FieldVisitor;
class GameObject;
class Text;
} // namespace engine

/// The base of the play screens over keyed runs (levels and races): the panels every try shows
/// (pause, win with its next and return groups, lose, the tutorial), the tip line, the key label
/// and the steps both screens take the same way: pausing and resuming, the tip of "SHOW_TIP",
/// paying for a try with a key (PlayKeys), the run's music and leaving the car behind.
class RunScreen : public OrvelBasic::UI::UIMain {
public:
    engine::Ref<engine::GameObject> Pause;  ///< the pause panel
    engine::Ref<engine::GameObject> Win;    ///< the win panel
    engine::Ref<engine::GameObject> Lose;   ///< the lose panel
    engine::Ref<engine::GameObject> Next;   ///< the next-run group of the win panel
    engine::Ref<engine::GameObject> Return; ///< the return group of the win panel
    engine::Ref<engine::GameObject> Teach;  ///< the tutorial overlay (a Teaching component)
    engine::Ref<engine::Text> Tip;          ///< the tip line
    engine::Ref<engine::Text> TiLi;         ///< keys owned
    engine::Ref<UIBurst> WinP;              ///< burst on a win
    engine::Ref<UIBurst> LoseP;             ///< burst on a loss

    bool isTip = false;   ///< a tip is showing
    bool isStart = false; ///< the try is running (its time counts)
    float t = 0;          ///< seconds of the current try (of its current minute in a race)
    float tipT = 0;       ///< seconds the tip has been showing

    /// "SHOW_TIP": the tip of the event's type on the tip line for TipLine::kSeconds; an
    /// unknown type logs "没有该类型".
    void ShowTip(EventMessageArgs* a);
    /// "KEYADSOVER": keys were paid: the key label refreshes.
    void LookKeyADOver(EventMessageArgs* a);

protected:
    RunScreen() = default;
    /// Copies the authored fields.
    RunScreen(const RunScreen& other);

    /// Pause, Win, Lose, Next, Return, Teach, Tip, TiLi, WinP, LoseP: a screen's VisitFields
    /// calls it with its own fields.
    void VisitRunFields(engine::FieldVisitor& visitor);

    /// The game controller the screen took when it was created (null without one).
    GameMain* Main() const { return gameMain; }
    /// "btn_Pause": state Pause, the pause panel, time scale 0.
    void PauseRun();
    /// "btn_Continue": state Play, the pause panel hidden, time scale 1.
    void ResumeRun();
    /// Clears a tip that has shown long enough; call every frame with its time.
    void AgeTip(float dt);
    /// True when the player owns a key; otherwise opens the key prompt (PlayKeys::HaveOrAsk).
    bool HaveKeyOrAsk();
    /// Spends a key (PlayKeys::Spend).
    void SpendKey();
    /// The key label shows the saved keys.
    void ShowKeys();
    /// Opens the screen "UI/UI_<name>" (logged without a screen manager).
    void Open(std::string_view name);
    static void SetActive(const engine::Ref<engine::GameObject>& object, bool active);
    static bool IsActive(const engine::Ref<engine::GameObject>& object);
    /// Plays "Assets/Zandor/Resources/Music/<name>" as the looping background music.
    void PlayMusic(std::string_view name);
    /// Stops the background music playing.
    void StopMusic();
    /// Removes the player's car, if there is one.
    void RemoveCar();
};
