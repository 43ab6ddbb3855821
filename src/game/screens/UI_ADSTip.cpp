/*
 * Pays the keys for a watched advertisement and holds the prompt open until its animations are
 * over. GiveAward starts the icon flight, stores the keys, reports and posts the event, then calls
 * CloseAnimated. The slide and the flight each end in Settle, which counts m_waiting down and
 * closes the screen at zero. Closing on the backdrop takes the same route without a flight.
 */
#include "game/screens/UI_ADSTip.h"

#include "game/base/EventManager.h"
#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/screens/FlyIcon.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>

UI_ADSTip::UI_ADSTip(const UI_ADSTip& other)
    : RewardedPrompt(other), Tip(other.Tip), TiLiPS(other.TiLiPS), Target(other.Target),
      Target1(other.Target1), ADSKey(other.ADSKey) {}

void UI_ADSTip::Start() {
    if (ADSKey && gameMain && gameMain->GameSetting) {
        ADSKey->SetText(std::to_string(gameMain->GameSetting->ADSKey));
    }
    RewardedPrompt::Start();
}

void UI_ADSTip::GiveAward() {
    GameMain* main = gameMain;
    if (!main || !main->GameSetting) {
        engine::Log::Error("UI_ADSTip: no game settings; no keys paid");
        return;
    }
    const bool inRun =
        main->CurrMode == GameMain::GameMode::Level || main->CurrMode == GameMain::GameMode::Racing;
    const engine::Transform* target = inRun ? Target1.Get() : Target.Get();
    bool flying = false;
    engine::RectTransform* icon = TiLiPS.Get();
    // If the prompt is already closing no flight starts, but the keys below are still paid.
    if (icon && target && !Closing()) {
        engine::Ref<UI_ADSTip> self(this);
        flying = static_cast<bool>(FlyIcon(*icon, *target, FlyTime, *this, [self] {
            if (self) {
                self->Settle();
            }
        }));
    }

    // The sum is not capped: 4 keys plus an ADSKey of 3 are stored as 7 even with a MaxKey of 5.
    const std::int32_t keys = SeveCtrl::PlayerInfo()[GameInfo::TheKey] + main->GameSetting->ADSKey;
    SeveCtrl::SeveInfo(GameInfo::TheKey, keys);
    if (keys >= main->GameSetting->MaxKey) {
        // Full: the refill clock counts from now.
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(GameMain::Now().ticks));
    }
    if (main->ICMgr) {
        if (main->CurrMode == GameMain::GameMode::Level) {
            main->ICMgr->SendEvent("ab_power", InformationCollection::IcSdkEnum::TESK);
        } else if (main->CurrMode == GameMain::GameMode::Racing) {
            main->ICMgr->SendEvent("ad_racepower", InformationCollection::IcSdkEnum::TESK);
        }
    }
    EventManager::PostEvent(EventKey::KEYADSOVER);
    CloseAnimated(flying);
}

void UI_ADSTip::CloseAnimated(bool flying) {
    if (Closing()) {
        return;
    }
    // The key icon hangs outside the panel: the prompt waits for it so it reaches its counter.
    m_waiting = flying ? 2 : 1;
    // m_waiting must be set before this call, because Settle ignores a call while the count is
    // zero.
    CloseAfter(Bg.Get(), [this] { Settle(); });
}

void UI_ADSTip::Settle() {
    if (!Closing() || m_waiting <= 0) {
        return;
    }
    // With a flight the count goes 2, 1, 0 and the later of the two ends closes the prompt;
    // without one the slide alone takes it from 1 to 0.
    if (--m_waiting == 0) {
        Close();
    }
}

void UI_ADSTip::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Tip", Tip);
    engine::Field(visitor, "TiLiPS", TiLiPS);
    engine::Field(visitor, "Target", Target);
    engine::Field(visitor, "Target1", Target1);
    engine::Field(visitor, "ADSKey", ADSKey);
}
