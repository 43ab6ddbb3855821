/*
 * Opens the award pop-up, unfolds its logo, shows the prize and announces it when the player
 * collects it. The pop-up is created by path without arguments, so CradeAwardUI leaves the prize
 * in the shared RunData and the screen reads it from there. Start opens the panel, ShowAward then
 * fills it and switches the unfold on, and Update widens the logo to its full width. A click on
 * either mask goes to Collect, which slides the panel out and posts GOLDPS. A missing picture is
 * replaced by a drawn disc with a short text.
 */
#include "game/screens/UI_Award.h"

#include "game/base/CarSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/LanguageSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/ui/UIMgr.h"

#include "engine/assets/Assets.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <array>
#include <cmath>

// The data belongs to the current RunState and not to a screen, so it can be filled before the
// pop-up exists; it holds one prize, and a new CradeAwardUI call overwrites it.
UI_Award::RunData& UI_Award::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

/// The logo keeps unfolding until it is this close to its full width (canvas units), then snaps:
/// a tenth of a float-sized gap can round to nothing and leave it a hair short for ever.
constexpr float kUnfoldSnap = 0.5f;

/// Loads a picture by path; null with a warning naming the path when it is missing, so the
/// element keeps its authored look.
std::shared_ptr<engine::Sprite> LoadSprite(const std::string& path) {
    std::string error;
    auto sprite = engine::Assets::TryLoad<engine::Sprite>(path, error);
    if (!sprite) {
        engine::Log::Warning("UI_Award: no picture " + path + ": " + error);
    }
    return sprite;
}

/// Shows `sprite` on `image` in its own colours; false (image untouched) without one.
bool ShowSprite(engine::Image* image, const std::shared_ptr<engine::Sprite>& sprite) {
    if (!image || !sprite) {
        return false;
    }
    image->SetSprite(sprite);
    image->SetColor({1, 1, 1, 1});
    return true;
}

/// The drawn stand-in of the prize picture ("Placeholder" under it): hidden when the picture is
/// shown, else a disc of `color` with `glyph` on it.
void StandIn(engine::Image* image, bool pictured, const std::string& glyph, engine::Color color) {
    engine::Transform* standIn = image ? image->transform().Find("Placeholder") : nullptr;
    if (!standIn) {
        return;
    }
    standIn->gameObject().SetActive(!pictured);
    if (engine::Transform* disc = standIn->Find("Disc")) {
        if (auto* graphic = disc->gameObject().GetComponent<engine::Graphic>()) {
            graphic->SetColor(color);
        }
    }
    if (engine::Transform* mark = standIn->Find("Glyph")) {
        if (auto* label = mark->gameObject().GetComponent<engine::Text>()) {
            // One line inside the disc: longer glyphs get smaller.
            auto letters =
                std::count_if(glyph.begin(), glyph.end(), [](char c) { return (c & 0xC0) != 0x80; });
            // UTF-8 continuation bytes are left out of the count, so "金" is three bytes but one
            // letter and gets size 150; "主题" gets 120, "CAR" 100 and "THEME" 72.
            label->SetFontSize(letters <= 1 ? 150 : letters == 2 ? 120 : letters == 3 ? 100 : 72);
            label->SetText(glyph);
        }
    }
}

} // namespace

// Copies the element references but not m_shown, isUnfold, temp or wide, so a copy does not carry
// on a running unfold.
UI_Award::UI_Award(const UI_Award& other)
    : UIMain(other), Bg(other.Bg), AwardBg(other.AwardBg), Award(other.Award), AwardLogo(other.AwardLogo),
      Num(other.Num), LogoTitle(other.LogoTitle) {}

void UI_Award::CradeAwardUI(TaskAward task, std::int32_t num, std::int32_t awardType) {
    RunData& run = Run();
    // The prize is stored before the screen is created, because the new screen reads it from
    // Run().
    run.Task = task;
    run.NumOrID = num;
    run.AwardLogoType = awardType;
    if (!GameMain::Ins || !GameMain::Ins->UIMgr) {
        engine::Log::Error("UI_Award: no screen manager to open the award pop-up");
        return;
    }
    GameMain::Ins->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "Award"), true);
}

std::string UI_Award::LogoTitleText(std::int32_t awardLogoType, std::int32_t language) {
    static const std::array<std::array<const char*, 3>, 2> titles{{
        {"礼盒奖励", "任务奖励", "星级礼包"},
        {"GIFT BOX", "TASK REWARD", "STAR GIFT"},
    }};
    // A type or language outside the table gets a general title: language 1 with type 3 gives
    // "REWARD", language 2 with type 0 gives "奖励".
    if (language < 0 || language >= 2 || awardLogoType < 0 || awardLogoType >= 3) {
        return language == 1 ? "REWARD" : "奖励";
    }
    return titles[static_cast<std::size_t>(language)][static_cast<std::size_t>(awardLogoType)];
}

std::string UI_Award::CarGradeText(std::int32_t id) {
    const GameMain* main = GameMain::Ins;
    if (!main || !main->CarSetting || id < 0 ||
        static_cast<std::size_t>(id) >= main->CarSetting->Players.size()) {
        return {};
    }
    auto rank = static_cast<std::size_t>(main->CarSetting->Players[static_cast<std::size_t>(id)].Rank);
    auto language = static_cast<std::size_t>(LanguageCtrl::Run().CurrLanguage);
    // The name in the current language wins; when the table lacks it or it is empty the English
    // value name is used, so rank 3 falls back to "Epic", and a rank of 7 is written as "7".
    if (main->LanguageSetting && language < main->LanguageSetting->Setting.size()) {
        const auto& names = main->LanguageSetting->Setting[language].CarGrade;
        if (rank < names.size() && !names[rank].empty()) {
            return names[rank];
        }
    }
    static const std::array<const char*, 5> valueNames{"Normal", "Rare", "SuperRare", "Epic", "UltraRare"};
    return rank < valueNames.size() ? valueNames[rank] : std::to_string(rank);
}

void UI_Award::Start() {
    isUnfold = false;
    if (AwardLogo) {
        AwardLogo->gameObject().SetActive(false);
    }
    // ShowAward waits until the panel has opened; without a panel it runs at once, as otherwise
    // m_shown would keep Collect blocked.
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        engine::Ref<UI_Award> self(this);
        bg->Open([self] {
            if (self) {
                self->ShowAward();
            }
        });
    } else {
        ShowAward();
    }
}

void UI_Award::ShowAward() {
    RunData& run = Run();
    m_shown = true;
    auto language = static_cast<std::int32_t>(LanguageCtrl::Run().CurrLanguage);
    if (engine::Image* logo = AwardLogo.Get()) {
        // The pictures are numbered by language in groups of three: type 1 in language 1 asks for
        // number 1 + 3 * 1 = 4.
        bool drawn =
            ShowSprite(logo, LoadSprite(engine::Format(AwardLogoPath, run.AwardLogoType + 3 * language)));
        if (drawn) {
            logo->SetNativeSize();
        }
        // The logo's drawn ribbon stands in for a missing picture; the title is drawn on top
        // either way (the pictures carry no text, so one picture serves both languages' look).
        const engine::GameObject* titleObject = LogoTitle ? &LogoTitle->gameObject() : nullptr;
        for (int i = 0; i < logo->transform().ChildCount(); ++i) {
            engine::GameObject& child = logo->transform().GetChild(i)->gameObject();
            child.SetActive(!drawn || &child == titleObject);
        }
        if (engine::Text* title = LogoTitle.Get()) {
            title->SetText(LogoTitleText(run.AwardLogoType, language));
        }
        if (auto* rect = logo->rectTransform()) {
            // The width is read after SetNativeSize, so it fits the new picture, and before it is
            // set to 0, because Update needs it as the goal.
            wide = rect->SizeDelta().x;
            rect->SetSizeDelta({0, rect->SizeDelta().y});
        }
        logo->gameObject().SetActive(true);
    }
    temp = 0;
    isUnfold = true;
    if (gameMain) {
        gameMain->PlaySoundByName("a5HDDJ");
    }
    bool english = language == static_cast<std::int32_t>(Language::English);
    switch (run.Task) {
    case TaskAward::Gold:
        StandIn(Award.Get(), ShowSprite(Award.Get(), LoadSprite(std::string(GoldPath))), english ? "G" : "金",
                {1.0f, 0.835f, 0.29f, 1});
        if (Num) {
            Num->SetText(std::to_string(run.NumOrID));
        }
        break;
    case TaskAward::Car:
        StandIn(Award.Get(), ShowSprite(Award.Get(), LoadSprite(engine::Format(CarPath, run.NumOrID))),
                english ? "CAR" : "车", {0, 0.9f, 1, 1});
        if (Num) {
            Num->SetText(CarGradeText(run.NumOrID));
        }
        // A car is written to the save here, when it is shown; for gold and themes this screen
        // saves nothing itself.
        SeveCtrl::SeveCar(run.NumOrID, false);
        break;
    case TaskAward::Theme:
        StandIn(AwardBg.Get(), ShowSprite(AwardBg.Get(), LoadSprite(engine::Format(ThemePath, run.NumOrID))),
                english ? "THEME" : "主题", {1, 0.17f, 0.84f, 1});
        // The theme picture goes on AwardBg, so the separate prize picture is hidden.
        if (Award) {
            Award->gameObject().SetActive(false);
        }
        if (Num) {
            Num->SetText("");
        }
        break;
    }
}

void UI_Award::Update() {
    if (!isUnfold) {
        return;
    }
    // Each call closes a tenth of the gap: for a width of 400 temp goes 40, 76, 108.4, and the
    // snap below comes at the 64th call.
    temp = temp + (wide - temp) * 0.1f;
    if (std::fabs(wide - temp) < kUnfoldSnap) {
        temp = wide;
    }
    if (engine::Image* logo = AwardLogo.Get()) {
        if (auto* rect = logo->rectTransform()) {
            rect->SetSizeDelta({temp, rect->SizeDelta().y});
        }
    }
    // The exact comparison works because the snap copies wide into temp; the flag is cleared after
    // the full width has been written to the logo.
    if (temp == wide) {
        isUnfold = false;
    }
}

void UI_Award::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    if (name == "btn_Mask" || name == "btn_MaskBg") {
        Collect();
    }
}

void UI_Award::Collect() {
    // Before the prize shows nothing is granted yet, and a second tap while the panel slides out
    // would pay the fly-in twice: both are ignored.
    if (!m_shown) {
        return;
    }
    engine::Ref<UI_Award> self(this);
    // The prize is announced after the slide and read from Run() instead of the screen, so the
    // event is posted even when the Ref is empty by then; just Close needs the screen.
    CloseAfter(Bg.Get(), [self] {
        EventMessageArgs args;
        args.AddOrReplaceMessage("type", Run().Task);
        args.AddOrReplaceMessage("num", Run().NumOrID);
        EventManager::PostEvent(EventKey::GOLDPS, &args);
        if (self) {
            self->Close();
        }
    });
}

void UI_Award::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "AwardBg", AwardBg);
    engine::Field(visitor, "Award", Award);
    engine::Field(visitor, "AwardLogo", AwardLogo);
    engine::Field(visitor, "Num", Num);
    engine::Field(visitor, "LogoTitle", LogoTitle);
}
