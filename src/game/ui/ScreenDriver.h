#pragma once

#include "engine/core/Math.h"
#include "engine/ui/UIDriver.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Scene;
} // namespace engine

namespace OrvelBasic::UI {

class UIBase;
class UIMgr;

/// Drives the open screens of a screen manager as a player would, for headless runs and tests:
/// presses a button by object name on the top-most open screen that has it, types into input
/// fields, swipes scroll views and tells which screens are open. Everything goes through the
/// canvas's pointer events, so a covered or inactive control does not react, as on a real screen.
class ScreenDriver {
public:
    /// One open screen as the manager knows it.
    struct OpenScreen {
        std::string path;  ///< "UI/UI_Hall"
        std::int64_t guid; ///< its identifier
        bool visible;      ///< its root is active
    };

    /// Drives the screens `mgr` opened in `scene`; both must outlive the driver.
    ScreenDriver(engine::Scene& scene, UIMgr& mgr) : m_mgr(mgr), m_driver(scene) {}

    /// Open screens whose roots are active, top-most (drawn last) first.
    std::vector<UIBase*> VisibleScreens() const;
    /// Every open screen, in identifier order.
    std::vector<OpenScreen> OpenScreens() const;
    /// The template paths of the visible screens, top-most first.
    std::vector<std::string> OpenPaths() const;
    /// True when a screen of `uiPath` is open and visible.
    bool IsOpen(std::string_view uiPath) const;
    /// The top-most visible screen with an active object named `objectName`, or null.
    UIBase* ScreenWith(std::string_view objectName) const;

    /// Taps the button named `name` on the top-most visible screen that has one. True when the
    /// tap clicked it; false (logged) when no open screen has it or something else took the tap.
    bool Press(std::string_view name);
    /// Focuses the input field named `name` on the top-most screen that has it and types `text`
    /// (ending the edit with `submit`). False when there is none or it took no focus.
    bool Type(std::string_view name, std::string_view text, bool submit = true);
    /// Drags the scroll view named `name` on the top-most screen that has it by `pixels`.
    bool Swipe(std::string_view name, engine::Vec2 pixels, int steps = 5);

    /// The canvas driver underneath, for what is not screen-specific.
    engine::UIDriver& driver() { return m_driver; }

private:
    UIMgr& m_mgr;
    engine::UIDriver m_driver;
};

} // namespace OrvelBasic::UI
