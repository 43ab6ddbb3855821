/*
 * Fills a demo screen's list, listens to its controls and reports what happens on one status line.
 * Awake builds the page items and names them by index; OnButtonClick later reads that index back
 * through PageOf, counts the click and moves the list. Handled button, toggle and nickname events
 * end in Show, which replaces the status text.
 */
#include "game/ui/UI_Sample.h"

#include "game/ui/SampleItem.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <charconv>

namespace {

// Splits 0xRRGGBB into opaque channels from 0 to 1: 0xE76F51 gives 231, 111 and 81 over 255, about
// 0.91, 0.44 and 0.32.
engine::Color Hex(std::uint32_t rgb) {
    return {static_cast<float>((rgb >> 16) & 255) / 255.0f, static_cast<float>((rgb >> 8) & 255) / 255.0f,
            static_cast<float>(rgb & 255) / 255.0f, 1.0f};
}

/// The page index in a page button's name ("Item3"), or -1.
int PageOf(std::string_view name) {
    constexpr std::string_view kPrefix = "Item";
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) {
        return -1;
    }
    int index = -1;
    auto digits = name.substr(kPrefix.size());
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    // Both checks are needed: overflow fails the first, and trailing text as in "Item3x" fails the
    // second. A negative number does parse, so the caller tests the sign.
    return ec == std::errc() && end == digits.data() + digits.size() ? index : -1;
}

} // namespace

const std::vector<SampleRecord>& UI_Sample::Pages() {
    static const std::vector<SampleRecord> pages{
        {"1 一", Hex(0xE76F51)}, {"2 二", Hex(0xF4A261)}, {"3 三", Hex(0xE9C46A)}, {"4 四", Hex(0x2A9D8F)},
        {"5 五", Hex(0x457B9D)}, {"6 六", Hex(0xA8DADC)}, {"7 七", Hex(0xE63946)},
    };
    return pages;
}

int UI_Sample::Clicks(std::string_view name) const {
    // find leaves the map untouched, where operator[] would add a zero entry for a name never
    // clicked.
    auto it = m_clicks.find(name);
    return it == m_clicks.end() ? 0 : it->second;
}

std::string UI_Sample::Status() const {
    return m_Status ? m_Status->text() : std::string();
}

void UI_Sample::Awake() {
    UIMain::Awake();
    // The listeners outlive this call, so they hold a Ref and test it instead of capturing a bare
    // this.
    engine::Ref<UI_Sample> self(this);
    if (SampleList* list = m_List.Get()) {
        list->SetScrollViewItems(Pages());
        for (std::size_t i = 0; i < list->scrollViewItems.size(); ++i) {
            if (ScrollViewItem<SampleRecord>* item = list->scrollViewItems[i].Get()) {
                // The index in the name is the list position that OnButtonClick uses to select the
                // page.
                item->gameObject().SetName("Item" + std::to_string(i));
                RouteButtons(item->gameObject());
            }
        }
        list->ScrollToItem(0);
    }
    if (engine::Toggle* music = m_Music.Get()) {
        music->onValueChanged.AddListener([self](bool on) {
            if (self) {
                self->Show(on ? "Music on  音乐开" : "Music off  音乐关");
            }
        });
    }
    if (engine::InputField* nick = m_Nick.Get()) {
        nick->onEndEdit.AddListener([self](const std::string& name) {
            if (self && !name.empty()) {
                self->Show("Hello, " + name + "  你好");
            }
        });
    }
}

void UI_Sample::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    int page = PageOf(name);
    if (name == "btn_Start") {
        Show(engine::Format("Started  已开始 ×{0}", ++m_clicks[name]));
    } else if (name == "btn_Rank") {
        Show(engine::Format("Rankings  排行榜 ×{0}", ++m_clicks[name]));
    } else if (page >= 0 && m_List && static_cast<std::size_t>(page) < m_List->scrollViewItems.size()) {
        ++m_clicks[name];
        SelectPage(page);
        // Pages count from 0 inside and from 1 on screen: "Item3" shows page 4.
        Show(engine::Format("Page {0}  第{0}页", page + 1));
    } else {
        LogUnknownButton(btn);
    }
}

void UI_Sample::SelectPage(int index) {
    // Needs a non-null m_List and an index in range; OnButtonClick checks both first.
    m_List->ScrollToItem(index);
    // The list selects the page it moves to and leaves the others as they are: the sample shows one.
    for (std::size_t i = 0; i < m_List->scrollViewItems.size(); ++i) {
        ScrollViewItem<SampleRecord>* item = m_List->scrollViewItems[i].Get();
        if (item && static_cast<int>(i) != index && item->isSelected) {
            item->UnSelectedThisItem();
            item->isSelected = false;
        }
    }
}

void UI_Sample::Show(const std::string& text) {
    if (m_Status) {
        m_Status->SetText(text);
    }
}

void UI_Sample::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "m_Status", m_Status);
    engine::Field(visitor, "m_List", m_List);
    engine::Field(visitor, "m_Music", m_Music);
    engine::Field(visitor, "m_Nick", m_Nick);
}
