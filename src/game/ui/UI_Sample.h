#pragma once

#include "game/ui/SampleList.h"
#include "game/ui/UIMain.h"

#include "engine/core/Object.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Button;
class FieldVisitor;
class InputField;
class Text;
class Toggle;
} // namespace engine

/// The UI framework's sample screen, "UI/UI_Sample": two buttons, a music toggle, a volume slider,
/// a nickname field, filled pictures and a paged list of seven pages, with texts in English and
/// Chinese. Opened through the screen manager like every screen; clicks arrive by button name
/// ("btn_Start", "btn_Rank", and "Item0".."Item6" for the pages, which it names so when it makes
/// them) and the status line "txt_Status" tells what happened.
class UI_Sample : public OrvelBasic::UI::UIMain {
    ENGINE_COMPONENT(UI_Sample)

public:
    UI_Sample() = default;
    /// Copies the authored fields.
    UI_Sample(const UI_Sample& other)
        : UIMain(other), m_Status(other.m_Status), m_List(other.m_List), m_Music(other.m_Music),
          m_Nick(other.m_Nick) {}

    engine::Ref<engine::Text> m_Status;     ///< the status line
    engine::Ref<SampleList> m_List;         ///< the paged list
    engine::Ref<engine::Toggle> m_Music;    ///< reported on the status line when switched
    engine::Ref<engine::InputField> m_Nick; ///< greeted on the status line when the edit ends

    /// The seven pages of the list.
    static const std::vector<SampleRecord>& Pages();
    /// Clicks handled for the button named `name` so far.
    int Clicks(std::string_view name) const;
    /// The status line's text.
    std::string Status() const;

    /// m_Status, m_List, m_Music, m_Nick.
    void VisitFields(engine::FieldVisitor& visitor) override;

protected:
    /// Routes the buttons, then fills the list (routing its pages too), selects the first page
    /// and listens to the toggle and the field.
    void Awake() override;
    void OnButtonClick(engine::Button& btn) override;

private:
    void Show(const std::string& text);
    void SelectPage(int index);

    std::map<std::string, int, std::less<>> m_clicks;
};
