#pragma once

#include "game/screens/RewardedAd.h"
#include "game/screens/TipText.h"
#include "game/ui/UIMain.h"

#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EventMessageArgs;
namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class Image;
class RectTransform;
class Text;
} // namespace engine

/// The endless play screen "UI/UI_Play": over the run it shows the grade, the gold owned, the
/// count-down with its hourglass (red and pulsing in the last HourglassTime seconds) and short
/// tips; at the end of the run the game-over panel first offers one continue by a rewarded
/// advertisement (a radial count-down of KeepTime seconds around "btn_Keep"), then settles: gold
/// for the grade and a new best grade, saved and sent to the ranking. "btn_Back" and the pause
/// panel's "btn_GoBack" return to the hall. One screen lives for one run and its continue.
class UI_Play : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Play)

public:
    /// The hourglass widget's entry: run the sand (isShow) and whether the time is nearly up (isEnd).
    using ShowHourglass = std::function<void(bool isShow, bool isEnd)>;

    /// Seconds gathered before the count-down takes a step, and the warning sound's interval.
    static constexpr float kStep = 0.1f;
    static constexpr float kWarnInterval = 1.0f;
    /// Seconds a tip stays on the line.
    static constexpr float kTipSeconds = TipLine::kSeconds;
    /// Seconds the flying clock and gold icons take.
    static constexpr float kClockFlight = 1.0f;
    static constexpr float kGoldFlight = 0.5f;
    static constexpr std::string_view WarnSound = "a12WJDJSLEAV10S";
    static constexpr std::string_view Music = "WuJin";

    UI_Play();
    /// Copies the authored references.
    UI_Play(const UI_Play& other);
    ~UI_Play() override;

    engine::Ref<engine::GameObject> Pause;     ///< the pause panel
    engine::Ref<engine::GameObject> Over;      ///< the game-over panel
    engine::Ref<engine::GameObject> Keep;      ///< the continue offer (its image is the radial count-down)
    engine::Ref<engine::GameObject> Back;      ///< the settlement group with "btn_Back"
    engine::Ref<engine::GameObject> Teach;     ///< the first-run tutorial overlay (carries Teaching)
    engine::Ref<engine::Text> Gold;            ///< gold owned (carries a StarCtrl)
    engine::Ref<engine::Text> Grade;           ///< the run's grade
    engine::Ref<engine::Text> Tip;             ///< the tip line
    engine::Ref<engine::Text> DownTime;        ///< the remaining time (carries a StarCtrl)
    engine::Ref<engine::RectTransform> NaoPS;  ///< the clock icon flying to DownTime
    engine::Ref<engine::RectTransform> GoldPS; ///< the gold icon flying to Gold
    /// Optional: the game-over panel's grade and the settlement's gold earned and best grade.
    engine::Ref<engine::Text> FinalGrade;
    engine::Ref<engine::Text> EarnGold;
    engine::Ref<engine::Text> BestGrade;

    ShowHourglass showHourglass;     ///< set by the hourglass widget
    engine::Ref<engine::Image> keep; ///< Keep's image: 1 (full) to 0 over KeepTime
    bool isKeep = false;             ///< the continue offer runs
    bool isTip = false;              ///< a tip shows
    float duration = 0;              ///< seconds played (sum of the count-down steps)
    float KeepTime = 0;              ///< seconds of the continue offer
    float downTime = 0;              ///< seconds left
    float t = 0;                     ///< seconds into the continue offer
    float tipT = 0;                  ///< seconds the tip has shown
    float timeT = 0;                 ///< seconds gathered towards the next count-down step
    float mucT = 0;                  ///< seconds gathered towards the next warning sound
    engine::Vec3 naov;               ///< the clock icon's starting local position

    /// The continue's advertisement (rules 0 and 1): isLoad, isCha and aDPlayHelper live there.
    RewardedAd& Ad() { return *m_ad; }

    /// "GAMESTAR": a new run, a fresh count-down and offer.
    void GameStart(EventMessageArgs* a);
    /// "GAMEOVER": the continue offer, or the settlement for a run already continued.
    void GameOver(EventMessageArgs* a);
    /// "SHOW_TIP": "type" r, f, r&f or prop ("num": turns, or the tip text of a prop).
    void ShowTip(EventMessageArgs* a);
    /// "ADDTIME": "time" (float) seconds more; "type" 0 (a pickup: the clock icon flies) or 1.
    void AddTime(EventMessageArgs* a);
    /// The ad center's load results: rule 0 sets isLoad.
    void LoadBack(std::int32_t a, const std::optional<std::string>& b);
    /// The ad center's play results: a rewarded rule 0 revives the run; a failed one loads rule 3.
    void PlayADBack(std::int32_t a, const std::optional<std::string>& b);

    /// A fresh count-down: full StartTime, panels hidden, Gold current, a new advertisement load.
    void InitPlay();
    /// Arms the continue's advertisement (a new ADPlayHelper that loads rules 0 and 1).
    void EnableAd();
    /// Releases it.
    void DisableAD();
    /// Pays gold for the grade (the gold icon flies in) and records a new best grade.
    void DataSettlement();
    /// The leaving analytics: time and score buckets and "endlessgameover".
    void DataStatistics();
    /// Reports the run to the current task ("TASK").
    void PostEvent();
    /// Back to the hall: analytics, the timed interstitial, the music stops, pieces recycled.
    void Exit();

    /// Pause, Over, Keep, Back, Teach, Gold, Grade, Tip, DownTime, NaoPS, GoldPS, FinalGrade, EarnGold,
    /// BestGrade.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    void Register();
    void Unregister();
    void EndOffer();
    void WriteTime();
    void CountDownStep(float step);
    void SetGoldLabel(std::int32_t gold);

    std::unique_ptr<RewardedAd> m_ad;
    /// The ad center's own results (the continue pays on rule 0); safe when the center goes first.
    OrvelBasic::AD::ADCenterLink m_centerLink;
    bool m_registered = false;
    bool m_runOver = false; ///< this run has ended; later ends of it are the same end
    bool m_naovSet = false;
};
