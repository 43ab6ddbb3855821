#include "game/screens/UI_Shop.h"

#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/screens/DrawPrice.h"
#include "game/screens/ShopItemCtrl.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <array>
#include <string>

namespace {

constexpr std::array<std::string_view, 8> kCarButtons{
    "btn_ZiXingChe",  "btn_BJiChe",  "btn_SanLunChe",  "btn_ShengHuaChe",
    "btn_ZiXingCheL", "btn_BJiCheH", "btn_SanLunCheM", "btn_MoTuoChe",
};
// The first three are the classic themes; the later ones are named by number.
constexpr std::array<std::string_view, 8> kThemeButtons{
    "btn_Lan", "btn_Cheng", "btn_Zi", "btn_Theme3", "btn_Theme4", "btn_Theme5", "btn_Theme6", "btn_Theme7",
};

template <class T>
T* At(const std::vector<engine::Ref<T>>& list, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? list[static_cast<std::size_t>(i)].Get()
                                                               : nullptr;
}

bool Owned(const std::vector<bool>& table, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < table.size() && table[static_cast<std::size_t>(i)];
}

void ScaleTheme(engine::RectTransform* rect, float scale) {
    if (rect) {
        engine::tween::Kill(*rect);
        engine::tween::Scale(*rect, {scale, scale, 1}, ShopItemCtrl::kRaiseSeconds);
    }
}

} // namespace

std::span<const std::string_view> UI_Shop::CarButtons() {
    return kCarButtons;
}

std::span<const std::string_view> UI_Shop::ThemeButtons() {
    return kThemeButtons;
}

UI_Shop::UI_Shop(const UI_Shop& other)
    : UIMain(other), Bg(other.Bg), DrawMask(other.DrawMask), SGold(other.SGold), Gold(other.Gold),
      Range(other.Range), Cars(other.Cars), Themes(other.Themes), ThemesClose(other.ThemesClose),
      Draw(other.Draw) {}

UI_Shop::~UI_Shop() {
    Unsubscribe();
}

void UI_Shop::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "DrawMask", DrawMask);
    engine::Field(visitor, "SGold", SGold);
    engine::Field(visitor, "Gold", Gold);
    engine::Field(visitor, "Range", Range);
    engine::Field(visitor, "Cars", Cars);
    engine::Field(visitor, "Themes", Themes);
    engine::Field(visitor, "ThemesClose", ThemesClose);
    engine::Field(visitor, "Draw", Draw);
}

void UI_Shop::Awake() {
    UIMain::Awake();
    if (engine::Toggle* range = Range.Get()) {
        engine::Ref<UI_Shop> self(this);
        range->onValueChanged.AddListener([self](const bool&) {
            if (self) {
                self->RangeCar();
            }
        });
    }
}

void UI_Shop::Start() {
    EventManager::RegisterEvent(EventKey::DRAWOVER, this, &UI_Shop::DrawStop);
    m_subscribed = true;
    GetCar();
    ShowDrawGold();
    GetTheme();
    if (engine::Toggle* range = Range.Get()) {
        range->SetIsOnWithoutNotify(gameMain && gameMain->IsRangeCar);
    }
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open();
    }
}

void UI_Shop::OnDestroy() {
    Unsubscribe();
}

void UI_Shop::Unsubscribe() {
    if (m_subscribed) {
        EventManager::UnRegisterEvent(EventKey::DRAWOVER, this, &UI_Shop::DrawStop);
        m_subscribed = false;
    }
}

void UI_Shop::GetCar() {
    const auto& owned = SeveCtrl::PlayerCar();
    // Car 0 too: it is always owned, and its entry needs its grade like every other.
    for (std::size_t id = 0; id < Cars.size(); ++id) {
        if (ShopItemCtrl* item = Cars[id].Get()) {
            item->Init(static_cast<std::int32_t>(id), Owned(owned, static_cast<std::int32_t>(id)));
        }
    }
    if (ShopItemCtrl* selected = At(Cars, SeveCtrl::PlayerInfo()[GameInfo::LastCar])) {
        last = engine::Ref<ShopItemCtrl>(selected);
        selected->Select();
    }
    ChangeCarColor();
}

void UI_Shop::ShowDrawGold() {
    if (SGold) {
        SGold->SetText(std::to_string(SeveCtrl::PlayerInfo()[GameInfo::Gold]));
    }
    if (Gold) {
        const auto price = DrawPrice::Next();
        Gold->SetText(price ? std::to_string(*price) : std::string("--"));
    }
    const bool can = DrawPrice::CanDraw();
    if (Draw) {
        Draw->SetInteractable(can);
    }
    if (DrawMask) {
        DrawMask->SetActive(!can);
    }
}

void UI_Shop::GetTheme() {
    const auto& owned = SeveCtrl::Theme();
    for (std::size_t id = 0; id < ThemesClose.size(); ++id) {
        if (engine::GameObject* cover = ThemesClose[id].Get()) {
            cover->SetActive(!Owned(owned, static_cast<std::int32_t>(id)));
        }
    }
    if (engine::RectTransform* selected = At(Themes, SeveCtrl::PlayerInfo()[GameInfo::LastTheme])) {
        themeLast = engine::Ref<engine::RectTransform>(selected);
        ScaleTheme(selected, ShopItemCtrl::kRaised);
    }
}

void UI_Shop::ChangeCarColor() {
    const ShopItemCtrl* selected = last.Get();
    for (const auto& ref : Cars) {
        if (ShopItemCtrl* item = ref.Get(); item && item->Icon) {
            const float v = item == selected ? 1.0f : kUnselectedGrey;
            item->Icon->SetColor({v, v, v, 1});
        }
    }
}

void UI_Shop::RangeCar() {
    const bool on = Range && Range->isOn();
    if (gameMain) {
        gameMain->IsRangeCar = on;
        if (gameMain->ICMgr) {
            gameMain->ICMgr->SendEvent("random", InformationCollection::IcSdkEnum::All);
        }
    }
}

bool UI_Shop::SelectACar(std::int32_t id) {
    ShopItemCtrl* item = At(Cars, id);
    if (!item || !Owned(SeveCtrl::PlayerCar(), id)) {
        return false;
    }
    SeveCtrl::SeveInfo(GameInfo::LastCar, id);
    if (ShopItemCtrl* previous = last.Get(); previous && previous != item) {
        previous->Reply();
    }
    item->Select();
    last = engine::Ref<ShopItemCtrl>(item);
    ChangeCarColor();
    return true;
}

bool UI_Shop::SelectATheme(std::int32_t id) {
    engine::RectTransform* swatch = At(Themes, id);
    if (!swatch || !Owned(SeveCtrl::Theme(), id)) {
        return false;
    }
    SeveCtrl::SeveInfo(GameInfo::LastTheme, id);
    if (engine::RectTransform* previous = themeLast.Get(); previous && previous != swatch) {
        ScaleTheme(previous, 1);
    }
    ScaleTheme(swatch, ShopItemCtrl::kRaised);
    themeLast = engine::Ref<engine::RectTransform>(swatch);
    return true;
}

void UI_Shop::DrawStop(EventMessageArgs*) {
    GetCar();
    ShowDrawGold();
}

void UI_Shop::OpenDraw() {
    // The button is covered while no draw is possible; a tap that gets through anyway pays nothing.
    if (!DrawPrice::CanDraw()) {
        ShowDrawGold();
        return;
    }
    if (!gameMain || !gameMain->UIMgr) {
        engine::Log::Error("UI_Shop: no screen manager to open the draw");
        return;
    }
    gameMain->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "Draw"), true);
    if (gameMain->ICMgr) {
        gameMain->ICMgr->SendEvent("draw", InformationCollection::IcSdkEnum::All);
    }
}

void UI_Shop::OnButtonClick(engine::Button& btn) {
    if (gameMain) {
        gameMain->PlaySoundByName("a10Button");
    }
    if (Closing()) {
        return;
    }
    const std::string& name = btn.name();
    for (std::size_t i = 0; i < kCarButtons.size(); ++i) {
        if (name == kCarButtons[i]) {
            SelectACar(static_cast<std::int32_t>(i));
            return;
        }
    }
    for (std::size_t i = 0; i < kThemeButtons.size(); ++i) {
        if (name == kThemeButtons[i]) {
            SelectATheme(static_cast<std::int32_t>(i));
            return;
        }
    }
    if (name == "btn_Draw") {
        OpenDraw();
    } else if (name == "btn_ShopReturn") {
        if (gameMain) {
            gameMain->OpenHall();
        }
        CloseAfter(Bg.Get());
    } else {
        LogUnknownButton(btn);
    }
}
