/*
 * Finds the open screen that holds a named control and passes taps, typing and swipes to the
 * canvas driver, limited to that screen. VisibleScreens does the ranking, joining the manager's
 * open screens with the driver's active objects. ScreenWith walks that ranking from the top, and
 * Press, Type and Swipe start from its answer. Nothing is cached here, so the ranking is worked
 * out anew for each call.
 */
#include "game/ui/ScreenDriver.h"

#include "game/ui/UIBase.h"
#include "game/ui/UIMgr.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <unordered_map>

namespace OrvelBasic::UI {

std::vector<UIBase*> ScreenDriver::VisibleScreens() const {
    // Drawing order decides what is on top: the layer canvases' sort orders, then the hierarchy.
    std::unordered_map<const engine::GameObject*, std::size_t> order;
    std::vector<engine::GameObject*> drawn = m_driver.ActiveObjects();
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        order.emplace(drawn[i], i);
    }
    std::vector<std::pair<std::size_t, UIBase*>> visible;
    for (UIBase* ui : m_mgr.OpenScreens()) {
        // A screen whose root is not among the active objects has no rank and is left out.
        if (auto it = order.find(&ui->gameObject()); it != order.end()) {
            visible.emplace_back(it->second, ui);
        }
    }
    // Descending, so the screen drawn last comes first: ranks 3 and 9 give 9, 3.
    std::sort(visible.begin(), visible.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<UIBase*> out;
    out.reserve(visible.size());
    for (const auto& [index, ui] : visible) {
        out.push_back(ui);
    }
    return out;
}

std::vector<ScreenDriver::OpenScreen> ScreenDriver::OpenScreens() const {
    std::vector<OpenScreen> out;
    for (UIBase* ui : m_mgr.OpenScreens()) {
        out.push_back({ui->UIPath, ui->GUID, ui->gameObject().activeInHierarchy()});
    }
    return out;
}

std::vector<std::string> ScreenDriver::OpenPaths() const {
    std::vector<std::string> out;
    for (UIBase* ui : VisibleScreens()) {
        out.push_back(ui->UIPath);
    }
    return out;
}

bool ScreenDriver::IsOpen(std::string_view uiPath) const {
    UIBase* ui = m_mgr.GetUIByPath(uiPath);
    return ui && ui->gameObject().activeInHierarchy();
}

UIBase* ScreenDriver::ScreenWith(std::string_view objectName) const {
    for (UIBase* ui : VisibleScreens()) {
        // An object of that name counts whatever its kind, and no lower screen is tried if it then
        // fails to react.
        if (m_driver.Find(objectName, &ui->gameObject())) {
            return ui;
        }
    }
    return nullptr;
}

bool ScreenDriver::Press(std::string_view name) {
    UIBase* ui = ScreenWith(name);
    if (!ui) {
        engine::Log::Warning("ScreenDriver: no open screen has \"" + std::string(name) + "\"");
        return false;
    }
    // The screen's root limits the search, so a control of the same name on another screen is not
    // hit.
    return m_driver.Press(name, &ui->gameObject());
}

bool ScreenDriver::Type(std::string_view name, std::string_view text, bool submit) {
    UIBase* ui = ScreenWith(name);
    if (!ui) {
        engine::Log::Warning("ScreenDriver: no open screen has \"" + std::string(name) + "\"");
        return false;
    }
    return m_driver.Type(name, text, submit, &ui->gameObject());
}

bool ScreenDriver::Swipe(std::string_view name, engine::Vec2 pixels, int steps) {
    UIBase* ui = ScreenWith(name);
    if (!ui) {
        engine::Log::Warning("ScreenDriver: no open screen has \"" + std::string(name) + "\"");
        return false;
    }
    return m_driver.Swipe(name, pixels, steps, &ui->gameObject());
}

} // namespace OrvelBasic::UI
