/*
 * Lets the player choose between endless and racing, and swaps the hall for the chosen screen.
 * OnButtonClick is the way in: btn_Chall goes through StartGame, btn_Rac opens the racing
 * selection, and all names end in closing the panel.
 */
#include "game/screens/UI_Select.h"

#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/RunEvents.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

#include <cstdint>

void UI_Select::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Zuo", Zuo);
}

void UI_Select::Start() {
    engine::Ref<UI_Select> self(this);
    auto opened = [self] {
        if (self && self->gameMain) {
            self->gameMain->PlaySoundByName("a13MSDH");
        }
    };
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open(opened);
    } else {
        opened();
    }
}

void UI_Select::StartGame() {
    // Posted ahead of the controller check and before the play screen is created.
    PostRunEvent(EventKey::GAMESTAR, GameMain::GameMode::Endless, 0, 0);
    if (!gameMain) {
        engine::Log::Error("UI_Select: no game controller to open the endless screen");
        return;
    }
    // Keeps the saved TaskCom value from before the run.
    gameMain->LastNum = SeveCtrl::PlayerInfo()[GameInfo::TaskCom];
    if (gameMain->UIMgr) {
        gameMain->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "Play"), true);
    }
    if (gameMain->AudioMgr) {
        gameMain->AudioMgr->Stop(gameMain->AudioMgr->CurrBackMusic, 0);
    }
    // No animation is passed, unlike in CloseAnimated, so the panel does not wait to slide out
    // before the run.
    CloseAfter(nullptr);
    gameMain->CloseHall();
}

void UI_Select::OnButtonClick(engine::Button& btn) {
    // The panel's buttons hide as it slides out; a tap meanwhile must not start a second run.
    if (Closing()) {
        return;
    }
    const std::string& name = btn.name();
    if (name == "btn_Chall") {
        StartGame();
    } else if (name == "btn_Rac") {
        // A selection that cannot open leaves the hall where it is rather than the player on nothing.
        if (gameMain && gameMain->UIMgr &&
            gameMain->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "Racing"), true)) {
            gameMain->CloseHall();
        }
    }
    // Reached by the other buttons too, so a name not handled above simply closes the panel. After
    // StartGame it is a second request to close.
    CloseAnimated();
}

void UI_Select::CloseAnimated() {
    CloseAfter(Bg.Get());
}
