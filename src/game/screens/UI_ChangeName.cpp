/*
 * Sends a typed nickname to the ranking client. Start slides the panel in; OnButtonClick either
 * closes it or trims the text, sends it through gameMain->RankConnect and closes without waiting
 * for an answer.
 */
#include "game/screens/UI_ChangeName.h"

#include "game/core/GameMain.h"
#include "game/net/RankConnect.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"

#include <string>

UI_ChangeName::UI_ChangeName(const UI_ChangeName& other) : UIMain(other), Bg(other.Bg), Nick(other.Nick) {}

void UI_ChangeName::Start() {
    if (Bg) {
        Bg->Open();
    }
}

void UI_ChangeName::OnButtonClick(engine::Button& btn) {
    if (gameMain) {
        gameMain->PlaySoundByName("a10Button");
    }
    const std::string& name = btn.name();
    // A click during the closing slide still makes its sound but stops here, so one visit cannot
    // send the name twice.
    if (Closing()) {
        return;
    }
    if (name == "btn_Mask") {
        CloseAfter(Bg.Get());
    } else if (name == "btn_Sure") {
        // The server refuses a name of blanks alone: such a name is as good as none.
        const std::string text = Nick ? std::string(engine::Trim(Nick->text())) : std::string();
        // The screen stays open on an empty name, so the player can type again: "  " trims to ""
        // and returns here, " Bo " is sent as "Bo".
        if (text.empty()) {
            return;
        }
        if (gameMain && gameMain->RankConnect) {
            gameMain->RankConnect->SendNickname(text);
        } else {
            engine::Log::Error("UI_ChangeName: no ranking client to send the nickname to");
        }
        CloseAfter(Bg.Get());
    }
}

void UI_ChangeName::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Nick", Nick);
}
