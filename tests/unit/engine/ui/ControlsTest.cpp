/*
 * Exercises input fields, toggles and sliders on a canvas, using taps, key events and pointer
 * phases supplied through the test fixture and Input. Tests build their controls by hand, send
 * input or call setters, and then compare state, geometry and recorded events. Simulated typing
 * has an order to keep: BeginFrame, then the text or key events, then Frames, which lets the field
 * react. The field helper records value changes and finished edits in two lists of the fixture, so
 * a test can check both what was reported and how often.
 */
#include "UITestKit.h"

#include "engine/input/Input.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/ToggleGroup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using engine::InputField;
using engine::PointerPhase;
using engine::Slider;
using engine::Toggle;
using engine::Vec2;

namespace {

class Controls : public test::UIFixture {
protected:
    /// A 300 x 60 input field at (0, 100) with a text and a placeholder.
    InputField* MakeField(int limit) {
        Box(canvas->transform(), "Nick", {300, 60}, {0, 100});
        auto& rt = *static_cast<engine::RectTransform*>(canvas->transform().Find("Nick"));
        auto* field = rt.gameObject().AddComponent<InputField>();
        auto* text = Element(rt, "Text", {280, 50}).gameObject().AddComponent<engine::Text>();
        text->SetColor(engine::Color::Black());
        auto* hint = Element(rt, "Placeholder", {280, 50}).gameObject().AddComponent<engine::Text>();
        hint->SetText("Nickname");
        field->SetTextComponent(text);
        field->SetPlaceholder(hint);
        // A limit of 0 means no limit: tests that pass 0 go on to set longer texts and keep them
        // whole.
        field->SetCharacterLimit(limit);
        field->onValueChanged.AddListener([this](const std::string& s) { changes.push_back(s); });
        field->onEndEdit.AddListener([this](const std::string& s) { ended.push_back(s); });
        return field;
    }
    // Filled by the listeners from MakeField: changes gets the text after each reported change,
    // ended the text when an edit finishes.
    std::vector<std::string> changes, ended;
};

} // namespace

TEST_F(Controls, InputFieldLimitCountsCharactersNotBytes) {
    InputField* field = MakeField(5);
    field->ActivateInputField();
    // Six characters but twelve bytes, as each Chinese character takes three. A limit of 5 drops
    // only the c, whereas counting bytes would cut inside the second character.
    field->Insert("王小明abc");
    EXPECT_EQ(field->text(), "王小明ab");
    EXPECT_EQ(field->characterCount(), 5);
    field->Insert("再");
    EXPECT_EQ(field->text(), "王小明ab") << "full: nothing more goes in";
    // The three calls remove b, a and then all three bytes of the last Chinese character.
    field->Backspace();
    field->Backspace();
    field->Backspace();
    EXPECT_EQ(field->text(), "王小") << "backspace removes whole characters";
    field->SetText("一二三四五六七");
    EXPECT_EQ(field->text(), "一二三四五") << "a text set in code obeys the limit and stays valid UTF-8";
    // Control characters and broken bytes never enter the text.
    field->SetText("");
    // Only a and b get through: \x01 and the tab are control characters, and the bytes 0xff and
    // 0xfe cannot occur in UTF-8.
    field->Insert("a\x01\tb\xff\xfe");
    EXPECT_EQ(field->text(), "ab");
    field->SetCharacterLimit(1);
    EXPECT_EQ(field->text(), "a") << "a lower limit cuts the text";
}

TEST_F(Controls, InputFieldTakesTypingWhileFocusedAndEndsOnEnter) {
    InputField* field = MakeField(8);
    auto* hint = field->placeholder();
    EXPECT_TRUE(hint->enabled()) << "the placeholder shows while the text is empty";
    engine::Input::BeginFrame();
    engine::Input::OnText("不");
    Frames(1);
    EXPECT_EQ(field->text(), "") << "not focused: typing goes nowhere";

    Tap(Screen({0, 100}));
    ASSERT_TRUE(field->isFocused());
    EXPECT_EQ(events->currentSelectedGameObject(), &field->gameObject());
    engine::Input::BeginFrame();
    engine::Input::OnText("李");
    engine::Input::OnText("雷");
    Frames(1);
    EXPECT_EQ(field->text(), "李雷");
    EXPECT_FALSE(hint->enabled());
    EXPECT_EQ(field->textComponent()->text(), "李雷");
    engine::Input::BeginFrame();
    engine::Input::OnKey(engine::Key::Backspace, true);
    Frames(1);
    EXPECT_EQ(field->text(), "李");
    engine::Input::BeginFrame();
    // Backspace is released in the same frame that presses Enter, so that it does not count as
    // held any longer and the text stays as it is.
    engine::Input::OnKey(engine::Key::Backspace, false);
    engine::Input::OnKey(engine::Key::Enter, true);
    Frames(1);
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended, (std::vector<std::string>{"李"}));
    EXPECT_EQ(changes, (std::vector<std::string>{"李雷", "李"})) << "one frame's typing is one change";
}

TEST_F(Controls, InputFieldLosesFocusToAPressElsewhere) {
    InputField* field = MakeField(0);
    Tap(Screen({0, 100}));
    ASSERT_TRUE(field->isFocused());
    // No control was placed at this point. Losing focus reports the end of the edit once, even
    // though nothing was typed.
    Tap(Screen({0, -300}));
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ended.size(), 1u);
}

// Focus passes to the next field before the first lets go: the platform's text input must stay on.
TEST_F(Controls, TextInputStaysOnWhileFocusMovesBetweenFields) {
    std::vector<bool> calls;
    InputField::SetTextInputHandler([&](bool active, engine::Rect) { calls.push_back(active); });
    InputField* first = MakeField(0);
    auto* second = Element("Second", {300, 60}, {0, -100}).gameObject().AddComponent<InputField>();
    second->gameObject().AddComponent<engine::Image>();
    Tap(Screen({0, 100}));
    Tap(Screen({0, -100}));
    ASSERT_TRUE(second->isFocused());
    EXPECT_FALSE(first->isFocused());
    ASSERT_FALSE(calls.empty());
    // Only the last call matters, since calls in between may come in either order. A trailing
    // false would mean that the first field, on letting go, had switched off the input the second
    // one needs.
    EXPECT_TRUE(calls.back()) << "typing goes on into the second field";
    scene->Destroy(&second->gameObject());
    // Destroy only queues the object; working through the queue makes it go now, without running a
    // frame.
    scene->ProcessDestroyQueue();
    EXPECT_FALSE(calls.back()) << "the focused field went away";
    // The handler is shared by all fields and refers to the local calls, so it has to be taken out
    // before the test returns.
    InputField::SetTextInputHandler(nullptr);
}

TEST_F(Controls, InputFieldShowsItsCaretOnlyWhileFocused) {
    InputField* field = MakeField(0);
    field->SetCaretBlinkRate(0); // steady, so the test does not depend on time
    field->SetText("ab");
    engine::Text* text = field->textComponent();
    std::size_t plain = text->GetMesh().size();
    EXPECT_EQ(plain, 12u) << "six vertices a character";
    field->ActivateInputField();
    // A quad is two triangles of three vertices, so the mesh grows from 12 to 18.
    EXPECT_EQ(text->GetMesh().size(), plain + 6) << "the caret is one more quad";
    engine::Rect caret = text->CaretRect(field->caretPosition(), 1);
    engine::Rect start = text->CaretRect(0, 1);
    EXPECT_GT(caret.x, start.x) << "at the end of the text";
    field->DeactivateInputField();
    EXPECT_EQ(text->GetMesh().size(), plain);
}

TEST_F(Controls, NumberFieldsKeepOnlyNumbers) {
    InputField* field = MakeField(0);
    field->SetContentType(InputField::ContentType::IntegerNumber);
    // The minus is kept only in front; the letter and the trailing minus are dropped, leaving
    // -123.
    field->SetText("-12a3-");
    EXPECT_EQ(field->text(), "-123");
    field->SetContentType(InputField::ContentType::DecimalNumber);
    // The first decimal point stays, while the second one and the x are dropped.
    field->SetText("1.5.2x");
    EXPECT_EQ(field->text(), "1.52");
}

TEST_F(Controls, TogglesFlipNotifyAndStayExclusiveInAGroup) {
    auto* groupObject = &Element("Group", {10, 10}).gameObject();
    auto* group = groupObject->AddComponent<engine::ToggleGroup>();
    std::vector<std::string> log;
    auto make = [&](const std::string& name, Vec2 at) {
        Box(canvas->transform(), name, {100, 100}, at);
        auto* t = canvas->transform().Find(name)->gameObject().AddComponent<Toggle>();
        auto* check = Box(t->transform(), "Check", {50, 50}, {});
        // The check mark lies over the middle of the box, so it is kept from catching the taps
        // meant for the toggle.
        check->SetRaycastTarget(false);
        t->SetGraphic(check);
        // The name is captured by value because the parameter is gone by the time a tap fires the
        // listener; log outlives the toggles' use of it and is captured by reference.
        t->onValueChanged.AddListener(
            [&log, name](const bool& on) { log.push_back(name + (on ? "+" : "-")); });
        return t;
    };
    Toggle* a = make("A", {-150, 0});
    Toggle* b = make("B", {150, 0});
    // Switching off without notifying keeps the log empty, so that it holds only what the taps
    // cause.
    a->SetIsOnWithoutNotify(false);
    b->SetIsOnWithoutNotify(false);
    Frames(10); // the check mark fades over a tenth of a second
    EXPECT_EQ(a->graphic()->tintColor().a, 0) << "the check mark hides while off";
    Tap(Screen({-150, 0}));
    EXPECT_TRUE(a->isOn());
    Frames(10);
    EXPECT_EQ(a->graphic()->tintColor().a, 1);
    Tap(Screen({-150, 0}));
    EXPECT_FALSE(a->isOn()) << "alone a toggle switches off again";
    EXPECT_EQ(log, (std::vector<std::string>{"A+", "A-"}));

    log.clear();
    a->SetGroup(group);
    b->SetGroup(group);
    Tap(Screen({-150, 0}));
    Tap(Screen({150, 0}));
    EXPECT_FALSE(a->isOn());
    EXPECT_TRUE(b->isOn());
    Tap(Screen({150, 0}));
    EXPECT_TRUE(b->isOn()) << "the group keeps one on";
    // Tapping B first switches A off and then reports B on. The second tap on B changes nothing
    // and so leaves no entry.
    EXPECT_EQ(log, (std::vector<std::string>{"A+", "A-", "B+"}));
    group->SetAllowSwitchOff(true);
    Tap(Screen({150, 0}));
    EXPECT_FALSE(b->isOn());
    EXPECT_FALSE(group->AnyTogglesOn());
}

TEST_F(Controls, SliderValuesClampRoundAndMoveTheFillAndHandle) {
    auto& area = Element("Slider", {400, 40});
    area.gameObject().AddComponent<engine::Image>();
    auto* slider = area.gameObject().AddComponent<Slider>();
    auto& fillArea = Element(area, "Fill Area", {0, 0});
    // Anchors from 0 to 1 stretch this area over the whole slider, so the fill's own anchors read
    // directly as fractions of the slider's width.
    fillArea.SetAnchors({0, 0}, {1, 1});
    auto& fill = Element(fillArea, "Fill", {0, 0});
    auto& handleArea = Element(area, "Handle Area", {0, 0});
    handleArea.SetAnchors({0, 0}, {1, 1});
    auto& handle = Element(handleArea, "Handle", {20, 0});
    slider->SetFillRect(&fill);
    slider->SetHandleRect(&handle);
    std::vector<float> values;
    slider->onValueChanged.AddListener([&](const float& v) { values.push_back(v); });
    slider->SetMaxValue(10);
    slider->SetWholeNumbers(true);

    // Rounded to 4 in the range 0 to 10, this gives the fraction 0.4, which places both the fill's
    // right edge and the handle.
    slider->SetValue(3.6f);
    EXPECT_EQ(slider->value(), 4);
    EXPECT_FLOAT_EQ(slider->normalizedValue(), 0.4f);
    EXPECT_FLOAT_EQ(fill.AnchorMax().x, 0.4f);
    EXPECT_FLOAT_EQ(handle.AnchorMin().x, 0.4f);
    slider->SetValue(4.2f); // rounds to the same value: no event
    slider->SetValue(99);
    EXPECT_EQ(slider->value(), 10);
    // Comparisons with NaN are false, so ordinary clamping need not catch it; the slider has to
    // end up at its minimum, 0, instead.
    slider->SetValue(std::nanf(""));
    EXPECT_EQ(slider->value(), 0);
    EXPECT_EQ(values, (std::vector<float>{4, 10, 0}));

    // Pressing on the slider jumps to the finger; dragging follows it, beyond the end too.
    slider->SetWholeNumbers(false);
    // The slider is 400 wide and centred, so x runs from -200 to 200: 100 lies at 300 / 400 =
    // 0.75, and -100 at 0.25.
    Pointer(PointerPhase::Began, Screen({100, 0})); // three quarters of the way
    EXPECT_NEAR(slider->value(), 7.5f, 1e-3f);
    Pointer(PointerPhase::Moved, Screen({-100, 0}));
    EXPECT_NEAR(slider->value(), 2.5f, 1e-3f) << "no drag threshold for a slider";
    Pointer(PointerPhase::Moved, Screen({900, 0}));
    Pointer(PointerPhase::Ended, Screen({900, 0}));
    EXPECT_EQ(slider->value(), 10);

    slider->SetDirection(Slider::Direction::RightToLeft);
    slider->SetValue(2.5f);
    // From right to left the fill grows from the right edge, so a quarter spans 0.75 to 1.
    EXPECT_FLOAT_EQ(fill.AnchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(fill.AnchorMax().x, 1);
    slider->SetInteractable(false);
    // A press in the middle would set the value to 5 if the slider took input.
    Pointer(PointerPhase::Began, Screen({0, 0}));
    Pointer(PointerPhase::Ended, Screen({0, 0}));
    EXPECT_FLOAT_EQ(slider->value(), 2.5f) << "a slider that is not interactable is not moved";
}

TEST_F(Controls, SliderDrivesAFilledImageByItsAmount) {
    auto& area = Element("Bar", {400, 40});
    auto* slider = area.gameObject().AddComponent<Slider>();
    // This blocks only pointer input; SetValue in code still works, as for a progress bar.
    slider->SetInteractable(false);
    auto* fill = Box(area, "Fill", {0, 0}, {});
    auto& fillRt = *fill->rectTransform();
    fillRt.SetAnchors({0, 0}, {1, 1});
    fill->SetType(engine::Image::Type::Filled);
    fill->SetFillMethod(engine::FillMethod::Horizontal);
    slider->SetFillRect(&fillRt);
    // For a filled image the slider writes the fill amount and leaves the anchors alone, where a
    // plain rectangle would have its right anchor moved to 0.3.
    slider->SetValue(0.3f);
    EXPECT_FLOAT_EQ(fill->fillAmount(), 0.3f);
    EXPECT_EQ(fillRt.AnchorMax(), (Vec2{1, 1})) << "the fill keeps its full rectangle";
}
