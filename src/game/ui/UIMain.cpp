/*
 * Wires the buttons of a screen to one handler and guards its closing. Awake fetches the
 * controller and routes the buttons; a click then reaches the derived screen's OnButtonClick,
 * which can leave through CloseAfter.
 */
#include "game/ui/UIMain.h"

#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"

#include <string>
#include <utility>

namespace OrvelBasic::UI {

std::string UIMain::UnknownButtonText(const engine::Button& btn) {
    return "没有这个按钮逻辑:  " + btn.name();
}

void UIMain::Awake() {
    gameMain = s_gameMainSource ? s_gameMainSource() : nullptr;
    RouteButtons(gameObject());
}

// Adds a listener to each button found without looking for an earlier one, so routing the same
// root twice makes one click call OnButtonClick twice.
void UIMain::RouteButtons(engine::GameObject& root) {
    engine::Ref<UIMain> self(this);
    for (engine::Button* button : root.GetComponentsInChildren<engine::Button>(true)) {
        // Refs: a button moved out of the screen must not call a screen that is gone.
        button->onClick.AddListener([self, btn = engine::Ref<engine::Button>(button)] {
            if (self && btn) {
                self->OnButtonClick(*btn);
            }
        });
    }
}

bool UIMain::CloseAfter(OpenUIAniCtrl* bg, std::function<void()> then) {
    if (m_closing) {
        return false;
    }
    // Set before the panel is asked to close, so a tap during the slide is already refused.
    m_closing = true;
    engine::Ref<UIMain> self(this);
    auto done = [self, then = std::move(then)] {
        if (!self) {
            return;
        }
        if (then) {
            then();
        } else {
            self->Close();
        }
    };
    if (bg) {
        bg->Close(std::move(done));
    } else {
        done();
    }
    return true;
}

void UIMain::LogUnknownButton(const engine::Button& btn) const {
    engine::Log::Error(UnknownButtonText(btn));
}

} // namespace OrvelBasic::UI
