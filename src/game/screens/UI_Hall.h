#pragma once

#include "game/screens/RewardedAd.h"
#include "game/ui/UIMain.h"

#include "engine/core/AnimationCurve.h"
#include "engine/core/DateTime.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class EventMessageArgs;
class HallGiftAni;
class StarCtrl;
class UIBurst;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class Image;
class RectTransform;
class Slider;
class Text;
class Toggle;
} // namespace engine

/// The hall "UI/UI_Hall", the menu between runs: gold, the last and the best endless grade, the
/// nickname and country flag, the current task with a progress bar that pays the task when it
/// fills, a gift box that opens every GameSetting.GiftTime minutes (at once after a rewarded
/// advertisement in the last GetGiftTime minutes of the wait), a shop button that pulses when a
/// draw is affordable, the settings panel and the first-visit hint. Its buttons lead to the mode
/// selection ("btn_Level"), the level selection ("btn_StartEndless"), the rank, profile and
/// nickname screens, and the shop ("btn_Shop") when GameMain::ShopEnabled, else the shop's
/// waiting tip. Drawn on the SceneBack layer, under every other screen.
class UI_Hall : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Hall)

public:
    /// The gift icon's rest pose while the box waits: this size and no rotation.
    static constexpr engine::Vec2 GiftIconRest{48, 48};

    UI_Hall() = default;
    /// Copies the authored fields.
    UI_Hall(const UI_Hall& other);
    ~UI_Hall() override;

    // --- Authored fields ---------------------------------------------------------------------

    engine::Ref<engine::GameObject> Set; ///< the settings panel, hidden when the hall opens
    std::vector<engine::Ref<engine::Toggle>>
        SetToggle;                              ///< toggle k stands for GameInfo value k (may be null)
    engine::Ref<engine::Toggle> SetButton;      ///< the settings button: shows the panel while on
    engine::Ref<engine::GameObject> Teach;      ///< the first-visit hint overlay
    engine::Ref<engine::GameObject> Gift;       ///< the gift box button "btn_LiWu"
    engine::Ref<HallGiftAni> GiftAni;           ///< the gift icon's animation, on while the box is ready
    engine::Ref<engine::GameObject> DaoJiShiAD; ///< the count-down group
    engine::Ref<engine::Text> DaoJiShi;         ///< the count-down, "mm:ss"
    engine::Ref<engine::Image> GiftAD;          ///< the image of "btn_GiftAD", the advertisement skip
    engine::Ref<engine::GameObject> AD;         ///< that button's advertisement badge
    engine::Ref<engine::Text> Gold;             ///< gold owned
    engine::Ref<engine::Text> Grade;            ///< grade of the last endless run
    engine::Ref<engine::Text> MaxGrade;         ///< best endless grade
    engine::Ref<engine::Text> Nick;             ///< nickname
    engine::Ref<engine::Image> MyCountry;       ///< country flag
    engine::Ref<engine::Text> TaskContent;      ///< the task's text
    engine::Ref<engine::Text> TaskNum;          ///< "{0}/{1}" progress
    engine::Ref<engine::Slider> TaskSlider;     ///< the progress bar (0..1)
    engine::Ref<engine::GameObject> Mask;       ///< blocks input while the bar animates
    engine::AnimationCurve Curve;               ///< easing of the bar; lasts as many seconds as it has keys
    engine::Ref<UIBurst> RenWuPS;               ///< the burst of a completed task
    engine::Ref<StarCtrl> Shop;                 ///< the shop button's pulse
    engine::Ref<engine::GameObject> ShopSuoObj; ///< the shop's lock
    engine::Ref<engine::GameObject> ShowShopEffect;  ///< shown when the shop unlocks
    engine::Ref<engine::GameObject> ShowLevelEffect; ///< hidden when the hall opens
    engine::Ref<engine::RectTransform> GoldPS;       ///< the flying gold icon
    engine::Ref<engine::RectTransform> GoldImg;      ///< the gold icon it flies to (carries a StarCtrl)
    engine::Ref<engine::RectTransform> GiftPS;       ///< the flying gift icon (flies to the shop button)

    // --- State -------------------------------------------------------------------------------

    std::int32_t second = 0; ///< whole seconds until the gift box opens; 0 or less: ready
    float min = 0;           ///< task bar start value
    float diff = 0;          ///< distance from the start to the end value
    float time = 0;          ///< seconds into the bar animation
    bool isShow = false;     ///< the bar animates
    RewardedAd giftAd;       ///< the advertisement that skips the gift wait (isLoad, isCha, aDPlayHelper)

    /// How long the bar animation lasts: one second per key of Curve.
    float TaskAnimSeconds() const { return static_cast<float>(Curve.length()); }
    /// Whether the count-down routine runs.
    bool CountingDown() const { return static_cast<bool>(m_countDown); }

    // --- Operations --------------------------------------------------------------------------

    /// Each toggle k of SetToggle shows whether GameInfo value k is 1; the sound settings apply.
    void GetPut();
    /// Shows the current task's text and "{0}/{1}" progress and sets GameMain::CurrTaskIsOver;
    /// empties the labels and hides the bar when the list is finished. The bar goes to 0.
    void SetTask();
    /// Starts the bar's animation from GameMain::LastNum to the current progress.
    void PlayTask();
    /// Gold shows GameInfo.Gold.
    void RefreshGold();
    /// Starts the shop pulse (and unlocks the shop) when a draw is affordable and a lottery car is
    /// still to win; stops it otherwise.
    void CanGetCar();
    /// Shows the count-down from the time since SeveCtrl::LastGetGiftTime, or the ready box.
    void GetGiftTime();
    /// Nickname and country flag from the save; the handler of "CHANGEINFO" (argument unused).
    void SetMyInfo(EventMessageArgs* a = nullptr);
    /// Starts the gift-skip advertisement offer (rules 0 and 1).
    void EnableAd();
    /// Ends it.
    void DisableAD();
    /// The waiting box: `t` is the time since the last gift; starts CoundDown.
    void ShowDaoJiShi(engine::TimeSpan t);
    /// The ready box: shown, animated, clickable; the count-down stops.
    void DJSOK();
    /// Opens the ready box: a random gold, car or theme prize and the award pop-up; the wait
    /// starts again. Nothing while the box waits.
    void OpenGift();
    /// "GOLDPS": flies the collected prize to its counter ("type": TaskAward, "num": int32).
    void GiftBack(EventMessageArgs* a);
    /// The ad center's load results: rule 3 plays at once when it loaded.
    void LoadBack(std::int32_t a, const std::optional<std::string>& b);
    /// The ad center's play results: rule 3 reports "ab_banner" or loads again.
    void PlayADBack(std::int32_t a, const std::optional<std::string>& b);
    /// Settings toggle `a` changed: saves GameInfo value `a` as 1 (on) or 0 (off).
    void SetPut(std::int32_t a);
    /// The settings button was pressed: analytics "setting".
    void ClickSet();
    /// Clears the scene's sky: the main camera clears to its plain background colour.
    void ChangeSkybox();

    ::OrvelBasic::UI::UIType UIType() const override { return ::OrvelBasic::UI::UIType::SceneBack; }
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Binds SetPut to the settings toggles and the settings button to its panel and ClickSet.
    void Awake() override;
    /// Registers the events and fills every part of the hall.
    void Start() override;
    /// Runs the task bar animation.
    void Update() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& b) override;

private:
    /// The 1-second count-down of the gift box.
    engine::Routine CoundDown();
    void ShowSecond();
    void OfferSkip(bool offered);
    void UnlockShop();
    void FinishTask();
    /// Opens "UI/UI_{name}"; false when it could not be opened.
    bool OpenScreen(std::string_view name);
    void Report(const std::string& key) const;
    void ApplySound(std::int32_t a, bool on) const;
    void Unsubscribe();

    engine::RoutineHandle m_countDown;
    bool m_subscribed = false;
    /// The ad center's own results (the gift skip's rule 3).
    OrvelBasic::AD::ADCenterLink m_centerLink;
};
