#pragma once

#include "game/base/Language.h"

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/render/Font.h"
#include "engine/render/Sprite.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class FieldVisitor;
}

/// Localises the text or picture element on its object once, when it is created, for the
/// language of the run (Run().CurrLanguage): a text takes its text, font and size of that language, a
/// picture its picture.
class LanguageCtrl : public engine::Component {
    ENGINE_COMPONENT(LanguageCtrl)

public:
    /// The look of a text in one language.
    struct MyText {
        std::string text;
        engine::AssetRef<engine::Font> font; ///< empty: the language's default font
        std::int32_t fontSize = 0;

        void VisitFields(engine::FieldVisitor& v);
    };

    /// Where the default font of a language comes from: the game controller installs the fonts of
    /// its language tuning asset. Unset, or null for a language, leaves the text's own font.
    using DefaultFontSource = std::function<std::shared_ptr<engine::Font>(Language)>;

    LanguageCtrl() = default;
    /// Copies the authored fields.
    LanguageCtrl(const LanguageCtrl& other);

    /// The language of the game now running (a part of its RunState).
    struct RunData {
        /// Set before any screen exists and not changed during a run.
        Language CurrLanguage = Language::Chinese;
    };
    static RunData& Run();
    static inline DefaultFontSource DefaultFont;

    LanguageChange Change = LanguageChange::Text;
    std::vector<MyText> Texts;                             ///< per language (Text)
    std::vector<engine::AssetRef<engine::Sprite>> Sprites; ///< per language (Image)

    /// The authoring default: both Texts entries take the element's current text and size (no
    /// font); Sprites gets one empty entry per language.
    void Reset();

    /// Change, Texts (records of text, font, fontSize), Sprites.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    void Awake() override;
};
