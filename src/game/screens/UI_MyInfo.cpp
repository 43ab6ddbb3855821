/*
 * Lets the player pick a country from flags grouped into continent tabs. Start marks the saved
 * country and, once the panel has opened, shows continent 0. After that clicks are matched by
 * object identity against the label and flag lists, so a position in a list serves as the id. A
 * pick is kept in currCountryID until the confirm button hands it to RankConnect.
 */
#include "game/screens/UI_MyInfo.h"

#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/RankConnect.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

constexpr engine::Vec2 kTitleSize{220, 116};
constexpr float kTitleSeconds = 0.5f;
constexpr engine::Color kTabChosen{0xf4 / 255.f, 0xd6 / 255.f, 0xfc / 255.f, 1};
constexpr engine::Color kTabOther{0x68 / 255.f, 0x4d / 255.f, 0xa0 / 255.f, 1};
/// The child of a flag that marks it as picked.
constexpr std::string_view kMark = "Mark";

/// The object's name as a whole number; -1 when it is none.
std::int32_t NumberName(const engine::GameObject& object) {
    const std::string& name = object.name();
    std::int32_t value = -1;
    // from_chars stops at the first character that is no digit, so the end check below rejects
    // half-numeric names: "12" gives 12, while "12a" and an empty name give -1.
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), value);
    return error == std::errc() && end == name.data() + name.size() ? value : -1;
}

} // namespace

UI_MyInfo::UI_MyInfo(const UI_MyInfo& other)
    : UIMain(other), Bg(other.Bg), Title(other.Title), Lables(other.Lables), Countrys(other.Countrys) {}

const std::map<std::int32_t, std::vector<std::int32_t>>& UI_MyInfo::C2C() {
    // Each number from 1 to 29 stands under exactly one continent. Continent 2 is present but
    // empty, so its tab hides the flags.
    static const std::map<std::int32_t, std::vector<std::int32_t>> table = {
        {0, {1, 3, 7, 9, 11, 12, 24, 27, 28}},
        {1, {4, 6, 13, 14, 15, 16, 17, 18, 19, 21, 22, 23, 26}},
        {2, {}},
        {3, {2, 5, 10, 20, 29}},
        {4, {8, 25}},
    };
    return table;
}

void UI_MyInfo::Start() {
    Mark(SeveCtrl::PlayerInfo()[GameInfo::Country]);
    engine::Ref<UI_MyInfo> self(this);
    // The panel may finish opening after this screen is gone, so the callback holds a Ref and
    // tests it before touching a member.
    auto opened = [self] {
        if (!self) {
            return;
        }
        self->SelectContinent(0);
        if (engine::RectTransform* title = self->Title.Get()) {
            engine::Ref<engine::RectTransform> rect(title);
            engine::tween::To<engine::Vec2>([rect] { return rect ? rect->SizeDelta() : engine::Vec2{}; },
                                            [rect](engine::Vec2 size) {
                                                if (rect) {
                                                    rect->SetSizeDelta(size);
                                                }
                                            },
                                            kTitleSize, kTitleSeconds)
                .SetLink(self.Get());
        }
    };
    // With no Bg to wait for, the same step runs at once and still sets up the tabs and flags.
    if (Bg) {
        Bg->Open(opened);
    } else {
        opened();
    }
}

void UI_MyInfo::SelectContinent(std::int32_t id) {
    for (std::size_t i = 0; i < Lables.size(); ++i) {
        if (engine::Text* label = Lables[i].Get()) {
            label->SetColor(static_cast<std::int32_t>(i) == id ? kTabChosen : kTabOther);
        }
    }
    // An id without an entry falls back to the empty list, which hides the flags instead of
    // leaving the previous continent's on screen.
    const auto found = C2C().find(id);
    static const std::vector<std::int32_t> kNone;
    const std::vector<std::int32_t>& shown = found != C2C().end() ? found->second : kNone;
    for (const engine::Ref<engine::GameObject>& flag : Countrys) {
        if (flag) {
            // Visibility goes by the number in the object's name, while picking and marking go by
            // position in Countrys, so the two must agree for a flag.
            const std::int32_t number = NumberName(*flag);
            flag->SetActive(std::find(shown.begin(), shown.end(), number) != shown.end());
        }
    }
}

void UI_MyInfo::SelectCountry(std::int32_t id) {
    currCountryID = id;
    Mark(id);
}

// Switches the mark child on for the flag at position id and off for the others; an id outside the
// list clears them all.
void UI_MyInfo::Mark(std::int32_t id) {
    for (std::size_t i = 0; i < Countrys.size(); ++i) {
        engine::GameObject* flag = Countrys[i].Get();
        if (!flag) {
            continue;
        }
        engine::Transform& t = flag->transform();
        for (int c = 0; c < t.ChildCount(); ++c) {
            engine::Transform* child = t.GetChild(c);
            if (child && child->gameObject().name() == kMark) {
                child->gameObject().SetActive(static_cast<std::int32_t>(i) == id);
            }
        }
    }
}

void UI_MyInfo::OnButtonClick(engine::Button& btn) {
    if (gameMain) {
        gameMain->PlaySoundByName("a10Button");
    }
    const std::string& name = btn.name();
    engine::GameObject& object = btn.gameObject();
    for (std::size_t i = 0; i < Lables.size(); ++i) {
        // The click may land on the label's own object or on its direct parent; a deeper nesting
        // would not match.
        engine::Text* label = Lables[i].Get();
        if (label &&
            (&label->gameObject() == &object || label->transform().Parent() == &object.transform())) {
            SelectContinent(static_cast<std::int32_t>(i));
            return;
        }
    }
    for (std::size_t i = 0; i < Countrys.size(); ++i) {
        if (Countrys[i].Get() == &object) {
            SelectCountry(static_cast<std::int32_t>(i));
            return;
        }
    }
    if (name != "btn_Sure" && name != "btn_Return") {
        return;
    }
    // Clicks during the closing slide stop here, so the country is not sent twice.
    if (Closing()) {
        return;
    }
    if (name == "btn_Sure" && gameMain && gameMain->RankConnect) {
        gameMain->RankConnect->SendCountryID(currCountryID);
    }
    if (gameMain) {
        gameMain->OpenHall();
    }
    CloseAfter(Bg.Get());
}

void UI_MyInfo::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Title", Title);
    engine::Field(visitor, "Lables", Lables);
    engine::Field(visitor, "Countrys", Countrys);
}
