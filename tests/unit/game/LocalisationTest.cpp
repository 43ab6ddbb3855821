/*
 * Checks how a UI element takes its text, font size, font or sprite from the run's language.
 * LanguageCtrl applies the matching entry when its element is activated, while LanguageFontChange
 * changes size and font but leaves the text alone. Both pick from lists ordered by language,
 * Chinese at 0 and English at 1, so the language and the lists must be set before activation; the
 * result is then read off the Text or Image beside the component. The DefaultFont hook outlives a
 * single test, so the fixture installs and clears it.
 */
#include "UiTestKit.h"
#include "game/base/Language.h"
#include "game/base/RunState.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/LanguageFontChange.h"

#include "engine/core/GameObject.h"
#include "engine/render/Font.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using engine::GameObject;
using engine::RectTransform;

namespace {

class LocalisationTest : public halvex_test::UiScene {
protected:
    void SetUp() override {
        UiScene::SetUp();
        canvas = &MakeCanvas();
        std::string error;
        latin = engine::Font::FindSystem(engine::Font::kLatinFamily, error);
        chinese = engine::Font::FindSystem(engine::Font::kChineseFamily, error);
        // The tests need both fonts installed on the machine; without one, the setup stops here
        // with the reason.
        ASSERT_TRUE(latin && chinese) << error;
        LanguageCtrl::DefaultFont = [this](Language l) { return l == Language::English ? latin : chinese; };
    }
    void TearDown() override {
        // The hook captures the fixture, so it must be cleared before the fixture is destroyed.
        LanguageCtrl::DefaultFont = nullptr;
        RunState::Current().Reset();
        UiScene::TearDown();
    }

    /// An inactive UI element with a Text, so a component added to it is created on activation.
    GameObject& Label(int authoredSize = 30) {
        GameObject& g = RectTransform::CreateUIChild(canvas->transform(), "Label").gameObject();
        g.SetActive(false);
        auto* t = g.AddComponent<engine::Text>();
        t->SetText("authored");
        t->SetFontSize(authoredSize);
        return g;
    }

    // Without a font argument the entry has none of its own, and LanguageCtrl then falls back to
    // DefaultFont.
    static LanguageCtrl::MyText Entry(std::string text, int size,
                                      std::shared_ptr<engine::Font> font = nullptr) {
        LanguageCtrl::MyText e;
        e.text = std::move(text);
        e.fontSize = size;
        e.font.asset = std::move(font);
        return e;
    }

    GameObject* canvas = nullptr;
    std::shared_ptr<engine::Font> latin, chinese;
};

TEST_F(LocalisationTest, TextTakesTheEntryOfTheRunsLanguageWithTheDefaultFontWhenItHasNone) {
    struct Case {
        Language language;
        const char* text;
        int size;
        bool defaultFontIsLatin;
    };
    for (Case c : {Case{Language::English, "Start", 40, true}, Case{Language::Chinese, "开始", 36, false}}) {
        SCOPED_TRACE(c.text);
        LanguageCtrl::Run().CurrLanguage = c.language;
        GameObject& g = Label();
        auto* ctrl = g.AddComponent<LanguageCtrl>();
        ctrl->Texts = {Entry("开始", 36), Entry("Start", 40)};
        g.SetActive(true);
        auto* t = g.GetComponent<engine::Text>();
        EXPECT_EQ(t->text(), c.text);
        EXPECT_EQ(t->fontSize(), c.size);
        EXPECT_EQ(t->font(), c.defaultFontIsLatin ? latin : chinese);
    }
}

TEST_F(LocalisationTest, OwnFontOfTheEntryWinsOverTheDefault) {
    LanguageCtrl::Run().CurrLanguage = Language::English;
    GameObject& g = Label();
    auto* ctrl = g.AddComponent<LanguageCtrl>();
    // The English default is the Latin font, so finding the Chinese one shows that the entry's own
    // font was used.
    ctrl->Texts = {Entry("开始", 36), Entry("Start", 40, chinese)};
    g.SetActive(true);
    EXPECT_EQ(g.GetComponent<engine::Text>()->font(), chinese);
}

TEST_F(LocalisationTest, PictureTakesTheSpriteOfTheRunsLanguage) {
    LanguageCtrl::Run().CurrLanguage = Language::English;
    GameObject& g = RectTransform::CreateUIChild(canvas->transform(), "Logo").gameObject();
    g.SetActive(false);
    auto* image = g.AddComponent<engine::Image>();
    auto* ctrl = g.AddComponent<LanguageCtrl>();
    ctrl->Change = LanguageChange::Image;
    // Both sprites have the same size; the check tells them apart by identity, not by content.
    auto zh = engine::Sprite::Create(engine::Texture::Create(4, 4));
    auto en = engine::Sprite::Create(engine::Texture::Create(4, 4));
    ctrl->Sprites.resize(2);
    ctrl->Sprites[0].asset = zh;
    ctrl->Sprites[1].asset = en;
    g.SetActive(true);
    EXPECT_EQ(image->sprite(), en);
}

TEST_F(LocalisationTest, MissingEntryForTheLanguageLeavesTheElement) {
    LanguageCtrl::Run().CurrLanguage = Language::English;
    GameObject& g = Label(30);
    // English would be entry 1, but the list holds only entry 0, so text and size stay as
    // authored.
    g.AddComponent<LanguageCtrl>()->Texts = {Entry("开始", 36)};
    g.SetActive(true);
    EXPECT_EQ(g.GetComponent<engine::Text>()->text(), "authored");
    EXPECT_EQ(g.GetComponent<engine::Text>()->fontSize(), 30);
}

TEST_F(LocalisationTest, AuthoringDefaultCopiesTheElementToBothLanguages) {
    GameObject& g = Label(28);
    auto* ctrl = g.AddComponent<LanguageCtrl>();
    // Called by hand on an element that stays inactive, so the lists hold what Reset copied and
    // not the result of an activation.
    ctrl->Reset();
    ASSERT_EQ(ctrl->Texts.size(), 2u);
    for (const auto& e : ctrl->Texts) {
        EXPECT_EQ(e.text, "authored");
        EXPECT_EQ(e.fontSize, 28);
        EXPECT_TRUE(e.font.path.empty() && !e.font.asset);
    }
    // The label has no Image, so the two sprite slots exist but stay empty.
    ASSERT_EQ(ctrl->Sprites.size(), 2u);
    EXPECT_FALSE(ctrl->Sprites[0].asset || ctrl->Sprites[1].asset);
}

TEST_F(LocalisationTest, FontChangeKeepsTextAndAnyUnsetSize) {
    LanguageCtrl::Run().CurrLanguage = Language::English;
    struct Case {
        int size;
        bool withFont;
        int expectedSize;
    };
    // Size 0 means unset: the first case keeps the authored 30 and changes the font, the second
    // sets 44 and keeps the font that was there.
    for (Case c : {Case{0, true, 30}, Case{44, false, 44}}) {
        SCOPED_TRACE(c.size);
        GameObject& g = Label(30);
        auto* t = g.GetComponent<engine::Text>();
        t->SetFont(latin);
        auto* change = g.AddComponent<LanguageFontChange>();
        // English reads entry 1; the 50 in entry 0 would show up if the wrong language were
        // picked.
        change->MyText = {Entry("", 50, latin), Entry("ignored", c.size, c.withFont ? chinese : nullptr)};
        g.SetActive(true);
        Frames(1); // it applies when it first runs
        EXPECT_EQ(t->text(), "authored");
        EXPECT_EQ(t->fontSize(), c.expectedSize);
        EXPECT_EQ(t->font(), c.withFont ? chinese : latin);
    }
}

} // namespace
