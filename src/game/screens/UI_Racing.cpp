/*
 * Opens the race selection and hands over to the racing play screen when a race starts. Start
 * registers the two bus handlers, shows the keys and opens the panel, which then reveals the
 * chapter list. GameStart and CloseAnimated both stop listening before they close, so a later
 * event does not reach a screen on its way out.
 */
#include "game/screens/UI_Racing.h"

#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

UI_Racing::UI_Racing(const UI_Racing& other)
    : KeyScreen(other), Bg(other.Bg), Scroll(other.Scroll), Units(other.Units) {}

void UI_Racing::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Scroll", Scroll);
    engine::Field(visitor, "Units", Units);
    VisitKeyFields(visitor);
}

void UI_Racing::Start() {
    EventManager::RegisterEvent(EventKey::KEYADSOVER, this, &UI_Racing::Init);
    EventManager::RegisterEvent(EventKey::GAMESTAR, this, &UI_Racing::GameStart);
    m_listening = true;
    ShowKey();
    LoadKey();
    // Used on both paths below: after the opening animation, or at once when there is no Bg. The
    // Ref covers a screen that is gone before the animation ends.
    auto opened = [self = engine::Ref<UI_Racing>(this)] {
        if (self && self->Scroll) {
            self->Scroll->SetActive(true);
        }
    };
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open(opened);
    } else {
        opened();
    }
}

void UI_Racing::OnDestroy() {
    Unlisten();
}

void UI_Racing::Unlisten() {
    // Called from closing and again from OnDestroy; the flag makes the second call do nothing.
    if (m_listening) {
        EventManager::UnRegisterEvent(EventKey::KEYADSOVER, this, &UI_Racing::Init);
        EventManager::UnRegisterEvent(EventKey::GAMESTAR, this, &UI_Racing::GameStart);
        m_listening = false;
    }
}

void UI_Racing::GameStart(EventMessageArgs*) {
    if (gameMain && gameMain->AudioMgr && !gameMain->AudioMgr->CurrBackMusic.empty()) {
        gameMain->AudioMgr->Stop(gameMain->AudioMgr->CurrBackMusic, 0);
    }
    Unlisten();
    OpenScreen("RacPlay");
    Close();
}

void UI_Racing::CloseAnimated() {
    Unlisten();
    CloseAfter(Bg.Get());
}

void UI_Racing::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    if (name == "btn_Return") {
        // A second tap during the slide out must not open the hall again.
        if (Closing()) {
            return;
        }
        if (gameMain) {
            gameMain->OpenHall();
        }
        CloseAnimated();
    } else if (name == "btn_AddKey") {
        OpenKeyPrompt();
    }
}
