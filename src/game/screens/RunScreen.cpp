/*
 * Carries out the steps that keyed play screens share: pausing, tips, paying with keys, music and
 * removing the car. The work is mostly handed on, to PlayKeys for the key rule, TipLine for tip
 * text and timing, and the controller's UIMgr and AudioMgr for screens and sound. The controller
 * and the authored references may each be null, and a step then skips the part that needs them.
 */
#include "game/screens/RunScreen.h"

#include "game/base/EventMessageArgs.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/screens/PlayKeys.h"
#include "game/screens/TipText.h"
#include "game/screens/UIBurst.h"
#include "game/ui/UIMgr.h"
#include "game/world/PlayerCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Text.h"

#include <string>

// The run state (isTip, isStart, t, tipT) is left at its defaults, so a copy begins with no try
// running and no tip showing.
RunScreen::RunScreen(const RunScreen& other)
    : UIMain(other), Pause(other.Pause), Win(other.Win), Lose(other.Lose), Next(other.Next),
      Return(other.Return), Teach(other.Teach), Tip(other.Tip), TiLi(other.TiLi), WinP(other.WinP),
      LoseP(other.LoseP) {}

void RunScreen::VisitRunFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Pause", Pause);
    engine::Field(visitor, "Win", Win);
    engine::Field(visitor, "Lose", Lose);
    engine::Field(visitor, "Next", Next);
    engine::Field(visitor, "Return", Return);
    engine::Field(visitor, "Teach", Teach);
    engine::Field(visitor, "Tip", Tip);
    engine::Field(visitor, "TiLi", TiLi);
    engine::Field(visitor, "WinP", WinP);
    engine::Field(visitor, "LoseP", LoseP);
}

void RunScreen::ShowTip(EventMessageArgs* a) {
    const auto* type = a ? a->GetMessage<std::string>("type") : nullptr;
    const GameSetting* setting = Main() ? Main()->GameSetting : nullptr;
    // A missing event, an event without a type and missing settings all end here; past this point
    // `a` is known to be set, because `type` came from it.
    if (!type || !setting) {
        engine::Log::Error("没有该类型");
        return;
    }
    // The text can depend on the event's "num" and on a seed as well as on the type; an empty
    // result means there is no tip to show.
    auto text = TipLine::Text(*type, a->GetMessage("num"), setting, TipLine::Seed());
    if (!text) {
        engine::Log::Error("没有该类型");
        return;
    }
    if (Tip) {
        Tip->SetText(*text);
    }
    // Set only after a text was found, so a failed request leaves a tip already on show as it was.
    isTip = true;
}

void RunScreen::LookKeyADOver(EventMessageArgs*) {
    ShowKeys();
}

void RunScreen::PauseRun() {
    if (Main()) {
        Main()->CurrState = GameMain::GameState::Pause;
    }
    SetActive(Pause, true);
    // The time scale belongs to the whole engine, not to this screen, so it stays 0 until
    // something sets it back, as ResumeRun does.
    engine::Time::SetTimeScale(0);
}

void RunScreen::ResumeRun() {
    if (Main()) {
        Main()->CurrState = GameMain::GameState::Play;
    }
    SetActive(Pause, false);
    engine::Time::SetTimeScale(1);
}

void RunScreen::AgeTip(float dt) {
    TipLine::Age(isTip, tipT, dt, Tip.Get());
}

bool RunScreen::HaveKeyOrAsk() {
    return PlayKeys::HaveOrAsk(Main());
}

// Takes a key without checking for one, so HaveKeyOrAsk must have returned true first. The label
// is not refreshed here; ShowKeys does that.
void RunScreen::SpendKey() {
    PlayKeys::Spend(Main());
}

void RunScreen::ShowKeys() {
    if (TiLi) {
        TiLi->SetText(std::to_string(PlayKeys::Owned()));
    }
}

void RunScreen::Open(std::string_view name) {
    if (!Main() || !Main()->UIMgr) {
        engine::Log::Error("no screen manager to open " + std::string(name));
        return;
    }
    Main()->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, name), true);
}

void RunScreen::SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    // An unset reference is skipped, so a screen can leave out a panel it does not use.
    if (engine::GameObject* o = object.Get()) {
        o->SetActive(active);
    }
}

bool RunScreen::IsActive(const engine::Ref<engine::GameObject>& object) {
    const engine::GameObject* o = object.Get();
    // An unset reference counts as inactive.
    return o && o->activeSelf();
}

void RunScreen::PlayMusic(std::string_view name) {
    if (Main() && Main()->AudioMgr) {
        Main()->AudioMgr->Play(engine::Format(GameMain::MusicPath, name), true, AudioMgr::PlayType::OnlyOne,
                               AudioMgr::AudioType::back, true);
    }
}

void RunScreen::StopMusic() {
    if (Main() && Main()->AudioMgr) {
        // Stops whatever track AudioMgr holds as current, so the name given to PlayMusic need not
        // be remembered.
        Main()->AudioMgr->Stop(Main()->AudioMgr->CurrBackMusic, 0);
    }
}

void RunScreen::RemoveCar() {
    if (!Main()) {
        return;
    }
    if (engine::GameObject* car = Main()->CurrPlayer.Get()) {
        if (auto* ctrl = car->GetComponent<PlayerCtrl>()) {
            // The car goes through its own Die instead of being destroyed here; an object without
            // a PlayerCtrl is left alone.
            ctrl->Die(nullptr);
        }
    }
}
