#pragma once

#include "engine/core/Math.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

#include <functional>
#include <string>
#include <string_view>

namespace engine {

class FieldVisitor;
class Graphic;
class Text;

/// A text entry control. A click focuses it (it becomes the event system's selected object); while
/// focused it takes this frame's typed text from Input::inputString() (UTF-8, so any script,
/// Chinese nicknames included, as SDL text input delivers it), Backspace deletes the character
/// before the caret, Left/Right move the caret, Enter ends the edit (single line). A click
/// elsewhere or DeactivateInputField also ends it; onEndEdit gets the text then. characterLimit
/// counts characters (code points), not bytes; 0 means no limit. The text shows in textComponent;
/// placeholder shows while the text is empty. The caret blinks at caretBlinkRate times a second.
class InputField : public Selectable, public IPointerClickHandler {
    ENGINE_COMPONENT(InputField)

public:
    enum class ContentType { Standard = 0, IntegerNumber = 1, DecimalNumber = 2, Alphanumeric = 3 };
    enum class LineType { SingleLine = 0, MultiLineSubmit = 1, MultiLineNewline = 2 };

    InputField() = default;
    /// Copies the authored fields.
    InputField(const InputField& other);
    /// A field destroyed while focused lets go of the text input.
    ~InputField() override;

    const std::string& text() const { return m_text; }
    /// Sets the text (cut to the limit and the content type); invokes onValueChanged when it changed.
    void SetText(std::string text);
    void SetTextWithoutNotify(std::string text);
    /// Most characters (code points) the text may hold; 0 = no limit. Cuts the current text.
    int characterLimit() const { return m_characterLimit; }
    void SetCharacterLimit(int limit);
    ContentType contentType() const { return m_contentType; }
    void SetContentType(ContentType type) { m_contentType = type; }
    LineType lineType() const { return m_lineType; }
    void SetLineType(LineType type) { m_lineType = type; }
    bool readOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    Text* textComponent() const;
    void SetTextComponent(Text* text);
    Graphic* placeholder() const;
    void SetPlaceholder(Graphic* placeholder);
    /// Blinks per second (0: always shown).
    float caretBlinkRate() const { return m_caretBlinkRate; }
    void SetCaretBlinkRate(float rate) { m_caretBlinkRate = rate < 0 ? 0 : rate; }
    /// Caret width in canvas units (1..5).
    int caretWidth() const { return m_caretWidth; }
    void SetCaretWidth(int width);
    /// The caret's colour when customCaretColor, else the text's colour.
    Color caretColor() const { return m_caretColor; }
    void SetCaretColor(Color c) { m_caretColor = c; }

    /// True while focused (typing goes here).
    bool isFocused() const { return m_focused; }
    /// The caret's index in characters (code points), 0..length.
    int caretPosition() const { return m_caret; }
    void SetCaretPosition(int index);
    /// Number of characters (code points) of the text.
    int characterCount() const;

    /// Focuses the field (selects it) and puts the caret at the end.
    void ActivateInputField();
    /// Ends the edit: onEndEdit, focus lost.
    void DeactivateInputField();
    /// Inserts typed UTF-8 text at the caret as typing does (control characters dropped, the
    /// limit and content type applied; a line feed in a single line field ends the edit).
    void Insert(std::string_view utf8);
    /// Deletes the character before the caret.
    void Backspace();

    UIEvent<std::string> onValueChanged;
    UIEvent<std::string> onEndEdit;

    /// Shows or hides the platform's text input (the on-screen keyboard) while a field is focused:
    /// called with true and the field's `area` (screen pixels, bottom-left origin) whenever a field
    /// takes the focus, with false once no field has it. The program layer installs it.
    using TextInputHandler = std::function<void(bool active, Rect area)>;
    static void SetTextInputHandler(TextInputHandler handler);

    void OnPointerDown(PointerEventData& eventData) override;
    void OnPointerClick(PointerEventData& eventData) override;
    void OnSelect() override;
    void OnDeselect() override;

    /// Selectable's fields, then text, characterLimit, contentType, lineType, readOnly,
    /// textComponent, placeholder, caretBlinkRate, caretWidth, customCaretColor, caretColor.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void Start() override;
    /// Takes this frame's typing while focused; blinks the caret.
    void Update() override;
    void OnDisable() override;

private:
    void Apply(std::string text, bool notify);
    std::string Filter(std::string_view utf8) const;
    void ShowText();
    void ShowCaret();

    std::string m_text;
    int m_characterLimit = 0;
    ContentType m_contentType = ContentType::Standard;
    LineType m_lineType = LineType::SingleLine;
    bool m_readOnly = false;
    Ref<Text> m_textComponent;
    Ref<Graphic> m_placeholder;
    float m_caretBlinkRate = 0.85f;
    int m_caretWidth = 1;
    bool m_customCaretColor = false;
    Color m_caretColor{0.2f, 0.2f, 0.2f, 1};

    bool m_focused = false;
    int m_caret = 0;
    float m_blinkStart = 0;
};

} // namespace engine
