#pragma once

#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

class EventMessageArgs;
class OpenUIAniCtrl;
class ShopItemCtrl;

namespace engine {
class Button;
class FieldVisitor;
class GameObject;
class RectTransform;
class Text;
class Toggle;
} // namespace engine

/// The shop "UI/UI_Shop": the player picks the car and the colour theme of the next runs, switches
/// random car choice on or off, and buys a lottery draw (the pop-up "UI/UI_Draw") whose price
/// doubles with each draw. Locked cars and themes cannot be chosen. "btn_ShopReturn" goes back to
/// the hall. Refreshes its entries, gold and price when a draw ends ("DRAWOVER").
class UI_Shop : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Shop)

public:
    /// Button names of the car entries, index = car number, and of the theme swatches.
    static std::span<const std::string_view> CarButtons();
    static std::span<const std::string_view> ThemeButtons();
    /// Grey of the car pictures not selected.
    static constexpr float kUnselectedGrey = 0.5f;

    UI_Shop() = default;
    /// Copies the authored fields.
    UI_Shop(const UI_Shop& other);
    ~UI_Shop() override;

    engine::Ref<OpenUIAniCtrl> Bg;               ///< the sliding panel
    engine::Ref<engine::GameObject> DrawMask;    ///< covers the draw button while no draw is possible
    engine::Ref<engine::Text> SGold;             ///< gold owned
    engine::Ref<engine::Text> Gold;              ///< price of the next draw
    engine::Ref<engine::Toggle> Range;           ///< random car choice
    std::vector<engine::Ref<ShopItemCtrl>> Cars; ///< index = car number
    std::vector<engine::Ref<engine::RectTransform>> Themes;   ///< index = theme number
    std::vector<engine::Ref<engine::GameObject>> ThemesClose; ///< each theme's lock cover
    engine::Ref<engine::Button> Draw;                         ///< opens the draw

    /// Every car entry shows its car as owned or locked; the saved LastCar's entry is raised.
    void GetCar();
    /// SGold shows the gold, Gold the next price ("--" when none can be paid); Draw is clickable
    /// exactly when DrawPrice::CanDraw, and DrawMask shows when it is not.
    void ShowDrawGold();
    /// Each theme's cover shows while it is locked; the saved LastTheme's swatch is raised.
    void GetTheme();
    /// The selected entry's picture is white, every other one grey.
    void ChangeCarColor();
    /// The toggle changed: GameMain::IsRangeCar follows it; analytics "random".
    void RangeCar();
    /// Chooses owned car `id` (saved as LastCar, its entry raised, the previous lowered); a car
    /// not owned or outside the table is refused (false), nothing changes.
    bool SelectACar(std::int32_t id);
    /// Chooses owned theme `id` (saved as LastTheme, its swatch raised); refused like SelectACar.
    bool SelectATheme(std::int32_t id);
    /// "DRAWOVER": GetCar and ShowDrawGold.
    void DrawStop(EventMessageArgs* a);

    /// The selected entry (null before GetCar).
    ShopItemCtrl* Selected() const { return last.Get(); }
    /// The selected theme's swatch (null before GetTheme).
    engine::RectTransform* SelectedTheme() const { return themeLast.Get(); }

    /// Bg, DrawMask, SGold, Gold, Range, Cars, Themes, ThemesClose, Draw.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Binds the toggle to RangeCar.
    void Awake() override;
    /// Registers DrawStop, fills every part, shows IsRangeCar and slides the panel in.
    void Start() override;
    void OnDestroy() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    void Unsubscribe();
    void OpenDraw();

    engine::Ref<ShopItemCtrl> last;
    engine::Ref<engine::RectTransform> themeLast;
    bool m_subscribed = false;
};
