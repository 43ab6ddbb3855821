/*
 * Overrides a label's font and size once, at Start, from the MyText entry at the run's language
 * index; without a label or such an entry it returns silently and changes nothing.
 */
#include "game/ui/LanguageFontChange.h"

#include "engine/core/Fields.h"
#include "engine/ui/Text.h"

#include <cstddef>

void LanguageFontChange::Start() {
    auto* label = GetComponent<engine::Text>();
    const auto l = static_cast<std::size_t>(LanguageCtrl::Run().CurrLanguage);
    if (!label || l >= MyText.size()) {
        return;
    }
    LanguageCtrl::MyText& entry = MyText[l];
    entry.font.Get();
    if (entry.font.asset) {
        label->SetFont(entry.font.asset);
    }
    if (entry.fontSize != 0) {
        label->SetFontSize(entry.fontSize);
    }
}

void LanguageFontChange::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "MyText", MyText);
}
