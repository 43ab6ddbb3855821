/*
 * Edits a line or block of text in a focused field and shows it through a separate text component.
 * While focused, Update feeds typed characters and keys to Insert, Backspace and SetCaretPosition;
 * the edits end in Apply, which stores the text, refreshes the display and reports changes. Text
 * is held as UTF-8, but the caret and the character limit count code points, so edits decode,
 * change and encode again. Focus starts in ActivateInputField and ends in DeactivateInputField,
 * and a list shared by all fields decides when the platform is told that text input is over.
 */
#include "engine/ui/InputField.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/input/Input.h"
#include "engine/render/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace engine {

namespace {

// One handler shared by all fields, created on first use. It is empty until set, so callers test
// it before calling.
InputField::TextInputHandler& Handler() {
    static InputField::TextInputHandler handler;
    return handler;
}

/// The fields focused now. Focus passes from one field to the next by activating the new one
/// before the old one lets go, so text input stops only when the last one lets go.
std::vector<const InputField*>& FocusedFields() {
    static std::vector<const InputField*> fields;
    return fields;
}

/// Forgets `field` as focused; tells the platform text input is over when it was the last.
void LetGo(const InputField* field) {
    auto& fields = FocusedFields();
    // The erase count matters: a field that wasn't focused, such as one being destroyed, must not
    // report the end of text input.
    if (std::erase(fields, field) > 0 && fields.empty() && Handler()) {
        Handler()(false, {});
    }
}

// Appends one code point as UTF-8, one to four bytes long. U+00E9 takes the second branch: 0xC0 |
// 3 gives 0xC3 and 0x80 | 0x29 gives 0xA9.
void Encode(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string Encode(const std::vector<char32_t>& codes) {
    std::string out;
    for (char32_t c : codes) {
        Encode(c, out);
    }
    return out;
}

std::vector<char32_t> Decode(std::string_view text) {
    std::vector<char32_t> codes;
    DecodeUtf8(text, codes);
    return codes;
}

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

/// Whether `c` may stand at `pos` of `codes` for the content type.
bool Accepts(InputField::ContentType type, const std::vector<char32_t>& codes, std::size_t pos, char32_t c) {
    switch (type) {
    case InputField::ContentType::Standard:
        return true;
    case InputField::ContentType::IntegerNumber:
        // A minus may only go in at the very front, and not before another minus.
        return IsDigit(c) || (c == '-' && pos == 0 && (codes.empty() || codes.front() != '-'));
    case InputField::ContentType::DecimalNumber:
        if (c == '.') {
            return std::find(codes.begin(), codes.end(), U'.') == codes.end();
        }
        return IsDigit(c) || (c == '-' && pos == 0 && (codes.empty() || codes.front() != '-'));
    case InputField::ContentType::Alphanumeric:
        return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }
    return true;
}

} // namespace

// Focus, caret position and blink time aren't copied, and the copy isn't entered in the list of
// focused fields.
InputField::InputField(const InputField& other)
    : Selectable(other), m_text(other.m_text), m_characterLimit(other.m_characterLimit),
      m_contentType(other.m_contentType), m_lineType(other.m_lineType), m_readOnly(other.m_readOnly),
      m_textComponent(other.m_textComponent), m_placeholder(other.m_placeholder),
      m_caretBlinkRate(other.m_caretBlinkRate), m_caretWidth(other.m_caretWidth),
      m_customCaretColor(other.m_customCaretColor), m_caretColor(other.m_caretColor) {}

void InputField::SetTextInputHandler(TextInputHandler handler) {
    Handler() = std::move(handler);
}

InputField::~InputField() {
    // The shared list holds raw pointers, so a field must leave it before it is gone.
    LetGo(this);
}

Text* InputField::textComponent() const {
    return m_textComponent.Get();
}
void InputField::SetTextComponent(Text* text) {
    m_textComponent = text;
    ShowText();
}
Graphic* InputField::placeholder() const {
    return m_placeholder.Get();
}
void InputField::SetPlaceholder(Graphic* placeholder) {
    m_placeholder = placeholder;
    ShowText();
}

void InputField::SetCaretWidth(int width) {
    m_caretWidth = std::clamp(width, 1, 5);
}

int InputField::characterCount() const {
    return static_cast<int>(Decode(m_text).size());
}

void InputField::SetCaretPosition(int index) {
    m_caret = std::clamp(index, 0, characterCount());
    // Restarting the blink puts the caret in its visible half, so it can be seen while it moves.
    m_blinkStart = Time::UnscaledTime();
    ShowCaret();
}

std::string InputField::Filter(std::string_view utf8) const {
    // The whole text through the same rules as typing: control characters out, type, limit.
    std::vector<char32_t> out;
    for (char32_t c : Decode(utf8)) {
        bool newline = c == '\n' && m_lineType != LineType::SingleLine;
        // U+FFFD is the Unicode replacement character. A carriage return is dropped too, as it is
        // below 0x20.
        if ((c < 0x20 && !newline) || c == 0x7F || c == 0xFFFD) {
            continue;
        }
        // Only accepted characters count towards the limit. An integer field with limit 3 turns
        // "12a34" into "123": the letter is skipped and takes up no room.
        if (m_characterLimit > 0 && static_cast<int>(out.size()) >= m_characterLimit) {
            break;
        }
        if (newline || Accepts(m_contentType, out, out.size(), c)) {
            out.push_back(c);
        }
    }
    return Encode(out);
}

// Common end of every edit. The text must already be filtered; the caret is brought within its new
// length before it is shown.
void InputField::Apply(std::string text, bool notify) {
    bool changed = text != m_text;
    m_text = std::move(text);
    m_caret = std::clamp(m_caret, 0, characterCount());
    ShowText();
    // Comes last, so that listeners find the text, caret and display already updated. Setting an
    // equal text notifies nobody.
    if (changed && notify) {
        onValueChanged.Invoke(m_text);
    }
}

void InputField::SetText(std::string text) {
    Apply(Filter(text), true);
}

void InputField::SetTextWithoutNotify(std::string text) {
    Apply(Filter(text), false);
}

void InputField::SetCharacterLimit(int limit) {
    m_characterLimit = std::max(0, limit);
    // A lower limit may shorten the present text, which counts as a change and is notified.
    Apply(Filter(m_text), true);
}

void InputField::Insert(std::string_view utf8) {
    if (m_readOnly) {
        return;
    }
    std::vector<char32_t> codes = Decode(m_text);
    // The stored caret is clamped again before it is used as an index into the decoded text.
    auto caret = static_cast<std::size_t>(std::clamp(m_caret, 0, static_cast<int>(codes.size())));
    bool submit = false;
    for (char32_t c : Decode(utf8)) {
        if (c == '\n' || c == '\r') {
            // Stricter than Filter, which keeps newlines for every line type but SingleLine: here
            // a newline is inserted only for MultiLineNewline, and otherwise ends the edit.
            if (m_lineType == LineType::MultiLineNewline && c == '\n') {
                // falls through to insertion below
            } else {
                submit = true; // Enter in a single line field ends the edit
                // The rest of the input is dropped: "ab", a newline and "cd" in a single line
                // field insert "ab" and submit.
                break;
            }
        } else if (c < 0x20 || c == 0x7F || c == 0xFFFD) {
            continue;
        }
        if (m_characterLimit > 0 && static_cast<int>(codes.size()) >= m_characterLimit) {
            break;
        }
        if (c != '\n' && !Accepts(m_contentType, codes, caret, c)) {
            // A refused character is skipped without stopping the ones after it.
            continue;
        }
        codes.insert(codes.begin() + static_cast<std::ptrdiff_t>(caret), c);
        ++caret;
    }
    m_caret = static_cast<int>(caret);
    m_blinkStart = Time::UnscaledTime();
    Apply(Encode(codes), true);
    // Submitting waits until the text is applied, so that onEndEdit receives what was just typed.
    if (submit) {
        DeactivateInputField();
    }
}

void InputField::Backspace() {
    if (m_readOnly || m_caret <= 0) {
        return;
    }
    std::vector<char32_t> codes = Decode(m_text);
    auto caret = static_cast<std::size_t>(std::clamp(m_caret, 0, static_cast<int>(codes.size())));
    if (caret == 0) {
        return;
    }
    // Removes a whole code point, however many bytes it takes in the stored text.
    codes.erase(codes.begin() + static_cast<std::ptrdiff_t>(caret - 1));
    m_caret = static_cast<int>(caret - 1);
    m_blinkStart = Time::UnscaledTime();
    Apply(Encode(codes), true);
}

// ---- Focus -----------------------------------------------------------------------------------

void InputField::ActivateInputField() {
    if (!IsInteractable()) {
        return;
    }
    // Activating a field that already has focus leaves its caret and blink alone and doesn't call
    // the handler again.
    if (!m_focused) {
        m_focused = true;
        m_caret = characterCount();
        m_blinkStart = Time::UnscaledTime();
        // Joins the list before the selection changes below, so a field that loses focus through
        // that change doesn't find the list empty.
        FocusedFields().push_back(this);
        if (Handler()) {
            Rect area;
            if (auto* rt = dynamic_cast<RectTransform*>(&transform())) {
                auto c = rt->GetWorldCorners();
                // Corner 0 is the lower-left and corner 2 the upper-right; their difference gives
                // the size.
                area = {c[0].x, c[0].y, c[2].x - c[0].x, c[2].y - c[0].y};
            }
            Handler()(true, area);
        }
    }
    if (Scene* scene = gameObject().scene()) {
        EventSystem& es = EventSystem::Of(*scene);
        if (es.currentSelectedGameObject() != &gameObject()) {
            es.SetSelectedGameObject(&gameObject());
        }
    }
    ShowCaret();
}

void InputField::DeactivateInputField() {
    if (!m_focused) {
        return;
    }
    // Cleared before the selection, since OnDeselect calls this method again; the nested call then
    // returns at once and onEndEdit fires a single time.
    m_focused = false;
    ShowCaret();
    LetGo(this);
    if (Scene* scene = gameObject().scene()) {
        if (auto* es = scene->GetService<EventSystem>();
            es && es->currentSelectedGameObject() == &gameObject()) {
            es->SetSelectedGameObject(nullptr);
        }
    }
    // Called last, when focus and selection have been given up, so a listener may activate this or
    // another field.
    onEndEdit.Invoke(m_text);
}

void InputField::OnPointerDown(PointerEventData& eventData) {
    Selectable::OnPointerDown(eventData);
}

void InputField::OnPointerClick(PointerEventData& eventData) {
    (void)eventData;
    // Focus comes with the completed click; a press alone only runs the base class's handling.
    ActivateInputField();
}

void InputField::OnSelect() {
    Selectable::OnSelect();
}

void InputField::OnDeselect() {
    Selectable::OnDeselect();
    DeactivateInputField();
}

// ---- Frames ----------------------------------------------------------------------------------

void InputField::Start() {
    // An authored text obeys the same limit as typing.
    m_text = Filter(m_text);
    ShowText();
}

void InputField::Update() {
    if (!m_focused) {
        return;
    }
    // A field that stops being interactable in mid-edit ends the edit, keeping the text typed so
    // far.
    if (!IsInteractable()) {
        DeactivateInputField();
        return;
    }
    if (!m_readOnly) {
        if (const std::string& typed = Input::inputString(); !typed.empty()) {
            Insert(typed);
            // Insert may have submitted and dropped the focus; the remaining keys of this frame
            // then no longer concern this field.
            if (!m_focused) {
                return;
            }
        }
        if (Input::GetKeyDown(Key::Backspace)) {
            Backspace();
        }
    }
    // Outside the read-only check, so the caret can still be moved through text that can't be
    // changed.
    if (Input::GetKeyDown(Key::Left)) {
        SetCaretPosition(m_caret - 1);
    }
    if (Input::GetKeyDown(Key::Right)) {
        SetCaretPosition(m_caret + 1);
    }
    if (Input::GetKeyDown(Key::Enter)) {
        if (m_lineType == LineType::MultiLineNewline) {
            // Does nothing in a read-only field, as Insert returns early.
            Insert("\n");
        } else {
            DeactivateInputField();
            return;
        }
    }
    // Repeated every focused frame, because the blink depends on the time passed.
    ShowCaret();
}

void InputField::OnDisable() {
    // Ends the edit before the base class handles the disabling, so a disabled field doesn't keep
    // the focus.
    DeactivateInputField();
    Selectable::OnDisable();
}

void InputField::ShowText() {
    if (Text* t = m_textComponent.Get()) {
        t->SetText(m_text);
    }
    if (Graphic* p = m_placeholder.Get()) {
        // The placeholder shows only while the text is empty, whether or not the field has focus.
        p->SetEnabled(m_text.empty());
    }
    ShowCaret();
}

void InputField::ShowCaret() {
    Text* t = m_textComponent.Get();
    if (!t) {
        return;
    }
    bool visible = m_focused;
    if (visible && m_caretBlinkRate > 0) {
        // The rate is in blinks per second and the caret shows in the first half of each period.
        // At a rate of 2 the period is 0.5 s, with 0.25 s on and 0.25 s off; a rate of 0 skips
        // this and keeps it steady.
        float period = 1.0f / m_caretBlinkRate;
        float phase = std::fmod(Time::UnscaledTime() - m_blinkStart, period);
        visible = phase < period * 0.5f;
    }
    Color c = m_customCaretColor ? m_caretColor : t->color();
    t->SetCaret(visible, m_caret, c, static_cast<float>(m_caretWidth));
}

void InputField::VisitFields(FieldVisitor& visitor) {
    Selectable::VisitFields(visitor);
    Field(visitor, "text", m_text);
    Field(visitor, "characterLimit", m_characterLimit);
    Field(visitor, "contentType", m_contentType);
    Field(visitor, "lineType", m_lineType);
    Field(visitor, "readOnly", m_readOnly);
    Field(visitor, "textComponent", m_textComponent);
    Field(visitor, "placeholder", m_placeholder);
    Field(visitor, "caretBlinkRate", m_caretBlinkRate);
    Field(visitor, "caretWidth", m_caretWidth);
    Field(visitor, "customCaretColor", m_customCaretColor);
    Field(visitor, "caretColor", m_caretColor);
    // Brings loaded values into the ranges the setters keep. A blink rate that isn't finite is
    // replaced, as it would spoil the period computed in ShowCaret.
    m_characterLimit = std::max(0, m_characterLimit);
    m_caretWidth = std::clamp(m_caretWidth, 1, 5);
    m_caretBlinkRate = std::isfinite(m_caretBlinkRate) ? std::max(0.0f, m_caretBlinkRate) : 0.85f;
}

} // namespace engine
