#pragma once

#include "game/ui/LanguageCtrl.h"

#include "engine/core/Component.h"

#include <vector>

namespace engine {
class FieldVisitor;
}

/// Gives a text that is not localised the font and size of the run's language (its text stays).
class LanguageFontChange : public engine::Component {
    ENGINE_COMPONENT(LanguageFontChange)

public:
    LanguageFontChange() = default;
    /// Copies the authored fields.
    LanguageFontChange(const LanguageFontChange& other) : Component(other), MyText(other.MyText) {}

    /// Per language; only font (empty: keep) and fontSize (0: keep) are used.
    std::vector<LanguageCtrl::MyText> MyText;

    /// MyText (records of text, font, fontSize).
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Start() override;
};
