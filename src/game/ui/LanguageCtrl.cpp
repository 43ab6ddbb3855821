/*
 * Applies one language's entry to the label or image on the same object. Awake turns the run's
 * language into an index and reads Texts or Sprites, whichever Change selects, so the entries must
 * stand in the order of the Language values. An index past the end of the list is logged and
 * leaves the element as it was. Reset gives both lists one entry per language.
 */
#include "game/ui/LanguageCtrl.h"

#include "game/base/RunState.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <cstddef>

LanguageCtrl::RunData& LanguageCtrl::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

constexpr std::size_t kLanguages = static_cast<std::size_t>(Language::Count);

} // namespace

void LanguageCtrl::MyText::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "text", text);
    Field(v, "font", font);
    Field(v, "fontSize", fontSize);
}

LanguageCtrl::LanguageCtrl(const LanguageCtrl& other)
    : Component(other), Change(other.Change), Texts(other.Texts), Sprites(other.Sprites) {}

void LanguageCtrl::Awake() {
    const auto l = static_cast<std::size_t>(Run().CurrLanguage);
    switch (Change) {
    case LanguageChange::Image: {
        auto* image = GetComponent<engine::Image>();
        if (!image) {
            return;
        }
        if (l >= Sprites.size()) {
            engine::Log::Error("LanguageCtrl on " + name() + " has no picture for language " +
                               std::to_string(l));
            return;
        }
        // The result of Get() is dropped and asset is read afterwards, so keep this order.
        Sprites[l].Get();
        image->SetSprite(Sprites[l].asset);
        break;
    }
    case LanguageChange::Text: {
        auto* label = GetComponent<engine::Text>();
        if (!label) {
            return;
        }
        if (l >= Texts.size()) {
            engine::Log::Error("LanguageCtrl on " + name() + " has no text for language " +
                               std::to_string(l));
            return;
        }
        MyText& entry = Texts[l];
        label->SetText(entry.text);
        entry.font.Get();
        std::shared_ptr<engine::Font> font = entry.font.asset;
        // The entry's own font wins, then the installed source; an empty std::function throws when
        // called, hence the test. If both give null, the label keeps its font.
        if (!font && DefaultFont) {
            font = DefaultFont(Run().CurrLanguage);
        }
        if (font) {
            label->SetFont(std::move(font));
        }
        label->SetFontSize(entry.fontSize);
        break;
    }
    }
}

void LanguageCtrl::Reset() {
    // assign discards whatever entries were there, so each one starts with an empty font
    // reference.
    Texts.assign(kLanguages, MyText{});
    if (auto* label = GetComponent<engine::Text>()) {
        for (MyText& entry : Texts) {
            entry.text = label->text();
            entry.fontSize = label->fontSize();
        }
    }
    Sprites.assign(kLanguages, engine::AssetRef<engine::Sprite>{});
}

void LanguageCtrl::VisitFields(engine::FieldVisitor& v) {
    using engine::Field;
    Field(v, "Change", Change);
    Field(v, "Texts", Texts);
    Field(v, "Sprites", Sprites);
}
