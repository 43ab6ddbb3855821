#pragma once

#include "game/ui/UIBase.h"

#include <functional>
#include <string>

namespace engine {
class Button;
class GameObject;
} // namespace engine

class GameMain;
class OpenUIAniCtrl;

namespace OrvelBasic::UI {

/// The base of every game screen: when the screen is created it takes the game controller and
/// routes the clicks of every button below it, inactive ones included, to OnButtonClick with the
/// button. Screens tell buttons apart by their object names.
class UIMain : public UIBase {
public:
    /// How screens reach the game controller's single instance (GameMain installs it when it
    /// publishes itself); without one `gameMain` stays null.
    using GameMainSource = GameMain* (*)();
    static inline GameMainSource s_gameMainSource = nullptr;

    /// The log line for a button a screen has no branch for: "没有这个按钮逻辑:  " and its name.
    static std::string UnknownButtonText(const engine::Button& btn);

    /// Whether the screen started closing through CloseAfter.
    bool Closing() const { return m_closing; }

protected:
    UIMain() = default;
    /// A copy gets its own button routing when it is created.
    UIMain(const UIMain& other) : UIBase(other) {}

    GameMain* gameMain = nullptr; ///< the game controller, taken when the screen is created

    /// The creation hook: takes the game controller and routes every button's clicks. A screen
    /// that overrides it calls this first.
    void Awake() override;
    /// The screen's single click handler; `btn` is the button that was clicked.
    virtual void OnButtonClick(engine::Button& btn) = 0;
    /// Logs UnknownButtonText as an error: for the branch of OnButtonClick no name matched.
    void LogUnknownButton(const engine::Button& btn) const;
    /// Routes the clicks of every button below `root` (itself and inactive ones included) to
    /// OnButtonClick, as the creation hook does for the screen: for buttons a screen adds later
    /// (list pages made from a template).
    void RouteButtons(engine::GameObject& root);
    /// Closes the screen once `bg` has slid out (at once without a panel): runs `then` when the
    /// slide ends, or Close() when `then` is empty. `then` runs only while the screen exists.
    /// Only the first call counts (false for later ones), so a second tap cannot close twice.
    bool CloseAfter(OpenUIAniCtrl* bg, std::function<void()> then = {});

private:
    bool m_closing = false;
};

} // namespace OrvelBasic::UI
