/*
 * Runs the racing screen through try after try of a race. The time of a try lives in min and t:
 * InitPlay zeroes it, FixedUpdate moves it while isStart is set, and ReduceTime takes flip seconds
 * off. Pass and GameOver arrive as bus events, stop the clock, show their panel and report the
 * time, and zero t only once that time has been read. NextPass, Again and GameReset lead into a
 * new try: each checks for a key, prepares the track or posts an event for it, spends the key and
 * ends in InitPlay.
 */
#include "game/screens/UI_RacPlay.h"

#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/net/RacNetCtrl.h"
#include "game/screens/RacingRules.h"
#include "game/screens/RunEvents.h"
#include "game/screens/UIBurst.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RacingMapCtrl.h"
#include "game/world/RecordCtrl.h"
#include "game/world/RecordType.h"
#include "game/world/RetateReduce.h"
#include "game/world/Teaching.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <map>
#include <string>

using InformationCollection::IcSdkEnum;

namespace {

// Returns a reference, so the fallback has to outlive the call: the static empty vector stands in
// when there is no controller or no racing setting.
const std::vector<ARacUnits>& Chapters(const GameMain* main) {
    static const std::vector<ARacUnits> none;
    return main && main->RacingSetting ? main->RacingSetting->Racing : none;
}

/// The analytics text of the whole seconds of a race.
std::string Duration(std::int32_t min, float t) {
    // RaceTime counts in hundredths of a second and the division drops the rest: a race of 1:05.34
    // is 6534 and is sent as "65".
    return std::to_string(RacingRules::RaceTime(min, t) / 100);
}

void SetText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (label) {
        label->SetText(text);
    }
}

} // namespace

// min and m_registered are left out on purpose of the list: a copy has registered nothing itself,
// so its Unregister does nothing until its own Start has run.
UI_RacPlay::UI_RacPlay(const UI_RacPlay& other)
    : RunScreen(other), ZuoTu(other.ZuoTu), YuoTu(other.YuoTu), TimeClock(other.TimeClock), Zuo(other.Zuo),
      You(other.You), WinTime(other.WinTime) {}

// The handlers are bound to this object, so they must be off the bus before it is gone. OnDestroy
// does the same earlier; whichever runs second finds the flag cleared and returns.
UI_RacPlay::~UI_RacPlay() {
    Unregister();
}

void UI_RacPlay::VisitFields(engine::FieldVisitor& visitor) {
    VisitRunFields(visitor);
    engine::Field(visitor, "ZuoTu", ZuoTu);
    engine::Field(visitor, "YuoTu", YuoTu);
    engine::Field(visitor, "TimeClock", TimeClock);
    engine::Field(visitor, "Zuo", Zuo);
    engine::Field(visitor, "You", You);
    engine::Field(visitor, "WinTime", WinTime);
}

// --- Lifecycle ---------------------------------------------------------------------------------

void UI_RacPlay::Start() {
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &UI_RacPlay::Pass);
    EventManager::RegisterEvent(EventKey::SHOW_TIP, this, &UI_RacPlay::ShowTip);
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &UI_RacPlay::GameOver);
    EventManager::RegisterEvent(EventKey::GAMESTAR, this, &UI_RacPlay::GameStart);
    EventManager::RegisterEvent(EventKey::GRADEBACK, this, &UI_RacPlay::GradeBack);
    EventManager::RegisterEvent(EventKey::KEYADSOVER, this, &UI_RacPlay::LookKeyADOver);
    // Unregister acts only when this is set. A handler added above needs its counterpart there,
    // with the same key and method.
    m_registered = true;
    if (auto* flip = gameObject().GetComponentInChildren<RetateReduce>(true)) {
        // The callback belongs to another component, so it holds a Ref and tests it before use
        // instead of relying on a bare this.
        engine::Ref<UI_RacPlay> self(this);
        flip->ReduceClock = [self](float seconds) {
            if (self) {
                self->ReduceTime(seconds);
            }
        };
    } else {
        engine::Log::Error(
            "UI_RacPlay: no flip scoring (RetateReduce) on the screen; flips take no time off");
    }
    InitPlay();
    PlayMusic(RaceMusic);
    // The saved flag is set before the page is shown, so a player who leaves halfway through the
    // tutorial does not get it again.
    if (SeveCtrl::PlayerInfo()[GameInfo::IsRacingToo] == 0) {
        SeveCtrl::SeveInfo(GameInfo::IsRacingToo, 1);
        if (engine::GameObject* teach = Teach.Get()) {
            teach->SetActive(true);
            // InitPlay has already set the try running; the time scale of 0 holds the game behind
            // the tutorial until Teaching calls Act, which sets it back to 1.
            engine::Time::SetTimeScale(0);
            if (auto* teaching = teach->GetComponent<Teaching>()) {
                teaching->Act = [] { engine::Time::SetTimeScale(1); };
            }
        }
    }
}

void UI_RacPlay::FixedUpdate() {
    // Pass and GameOver clear isStart, which freezes the clock at the final time until InitPlay
    // sets it again.
    if (!isStart) {
        return;
    }
    RacingRules::Advance(min, t, engine::Time::FixedDeltaTime());
    ShowClock();
}

// Not tied to isStart: the tip line and the distance are refreshed after a finish or crash too.
void UI_RacPlay::Update() {
    AgeTip(engine::Time::DeltaTime());
    ShowDistance();
}

void UI_RacPlay::OnDestroy() {
    Unregister();
}

void UI_RacPlay::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &UI_RacPlay::Pass);
    EventManager::UnRegisterEvent(EventKey::SHOW_TIP, this, &UI_RacPlay::ShowTip);
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &UI_RacPlay::GameOver);
    EventManager::UnRegisterEvent(EventKey::GAMESTAR, this, &UI_RacPlay::GameStart);
    EventManager::UnRegisterEvent(EventKey::GRADEBACK, this, &UI_RacPlay::GradeBack);
    EventManager::UnRegisterEvent(EventKey::KEYADSOVER, this, &UI_RacPlay::LookKeyADOver);
}

void UI_RacPlay::ShowClock() {
    SetText(TimeClock, RacingRules::ClockText(min, t));
}

void UI_RacPlay::ShowDistance() {
    const GameMain* main = Main();
    const engine::GameObject* car = main ? main->CurrPlayer.Get() : nullptr;
    const engine::GameObject* ghost = main ? main->CurrGhostPlayer.Get() : nullptr;
    if (!car || !ghost || ghost->IsDestroying()) {
        // Without a ghost to race (none downloaded yet, or it has finished or crashed) there is no
        // lead to show.
        SetActive(ZuoTu, false);
        SetActive(YuoTu, false);
        SetText(Zuo, "");
        SetText(You, "");
        return;
    }
    // Only x counts. With the car at 30 and the ghost at 17.5 the car leads, and Zuo shows
    // "12.50m" while You is emptied.
    const float p = car->transform().Position().x;
    const float g = ghost->transform().Position().x;
    // The comparison is strict, so a dead heat counts as ahead and shows ZuoTu.
    const bool behind = p < g;
    SetText(Zuo, behind ? std::string() : RacingRules::DistanceText(p - g));
    SetText(You, behind ? RacingRules::DistanceText(g - p) : std::string());
    SetActive(ZuoTu, !behind);
    SetActive(YuoTu, behind);
}

// --- Tries -------------------------------------------------------------------------------------

void UI_RacPlay::InitPlay() {
    // GameOver ignores its event while Win or Lose is showing, so hiding both is also what lets
    // the new try end in a crash.
    SetActive(Pause, false);
    SetActive(Win, false);
    SetActive(Next, false);
    SetActive(Lose, false);
    t = 0;
    min = 0;
    isStart = true;
    SetText(Zuo, "");
    SetText(You, "");
    ShowKeys();
    // Has to follow the reset of min and t, or the label would keep the last try's time until the
    // next physics step.
    ShowClock();
}

void UI_RacPlay::GameStart(EventMessageArgs*) {
    // NextPass posts this event and also calls InitPlay itself. That is harmless at the start of a
    // try, since InitPlay sets the panels and the clock to fixed values.
    InitPlay();
}

void UI_RacPlay::GradeBack(EventMessageArgs*) {}

void UI_RacPlay::ReduceTime(float seconds) {
    RacingRules::TakeOff(min, t, seconds);
    // Redraws at once, because FixedUpdate redraws only while the clock is running.
    ShowClock();
}

void UI_RacPlay::Pass(EventMessageArgs*) {
    SetActive(Win, true);
    if (UIBurst* burst = WinP.Get()) {
        burst->Play();
    }
    isStart = false;
    ShowClock();
    SetText(WinTime, RacingRules::ClockText(min, t));
    if (Main()) {
        Main()->PlaySoundByName("a6CGCG");
        if (Main()->ICMgr) {
            SendRaceEvent("race_complete_{0}");
            // CurrUnits and CurrLevel count from 0, the reported numbers from 1: the first race of
            // the first chapter goes out as chapter 1, level 1.
            Main()->ICMgr->SendEvent("racegameover",
                                     std::map<std::string, std::string>{
                                         {"raceduration", Duration(min, t)},
                                         {"racechapter", std::to_string(Main()->CurrUnits + 1)},
                                         {"racelevel", std::to_string(Main()->CurrLevel + 1)},
                                     },
                                     IcSdkEnum::TESK);
        }
    }
    // Reads min and t for the recorded time, so it must run before t is zeroed below.
    RecordLevel();
    t = 0;
    JudgeNextPass();
    SetActive(Return, true);
}

void UI_RacPlay::RecordLevel() {
    GameMain* main = Main();
    if (!main) {
        return;
    }
    const std::int32_t units = main->CurrUnits;
    const std::int32_t level = main->CurrLevel;
    auto& table = SeveCtrl::RacingRecord();
    // The order of the tests matters: the sign is checked before the cast, which would turn a
    // negative index into a huge one, and the chapter is checked before its row is indexed for the
    // level.
    if (units < 0 || static_cast<std::size_t>(units) >= table.size() || level < 0 ||
        static_cast<std::size_t>(level) >= table[static_cast<std::size_t>(units)].size()) {
        engine::Log::Error(engine::Format("UI_RacPlay: race {0}_{1} has no saved record", units, level));
        return;
    }
    // A reference into the save table, so the assignments below change the stored record itself.
    SeveCtrl::MyRacingData& r = table[static_cast<std::size_t>(units)][static_cast<std::size_t>(level)];
    r.Pass = true;
    const std::int64_t time = RacingRules::RaceTime(min, t);
    const engine::GameObject* car = main->CurrPlayer.Get();
    const PlayerCtrl* ctrl = car ? car->GetComponent<PlayerCtrl>() : nullptr;
    // A finish without a car or controller is still recorded, under car ID 0.
    const std::int32_t carId = ctrl ? ctrl->ID : 0;
    // Stays empty unless this finish is a new best, and an empty value is how the upload below
    // knows there is no run to send.
    std::optional<std::vector<Tumbrax::AFrameDate>> frames;
    // Strictly faster only: against a stored 6534, a finish of 6500 replaces time, car and run,
    // while another 6534 leaves all three as they were.
    if (time < r.Time) {
        r.Time = time;
        r.CarID = carId;
        frames = GameMain::GetArray(PlayerCtrl::Run().CarRecord);
        RecordCtrl::SeveRecord(RecordType::MyMax, units, level, carId, frames);
    }
    // A slower finish still tells the server the time (without its run).
    if (main->RacNetCtrl) {
        // The frames are moved away here, so the local save above has to come first. The server
        // numbers chapters and races from 1, the local record from 0.
        main->RacNetCtrl->SendRacRecord(units + 1, level + 1, carId, time, std::move(frames));
    }
}

void UI_RacPlay::JudgeNextPass() {
    const GameMain* main = Main();
    SetActive(Next, main && RacingRules::HasNext(Chapters(main), main->CurrUnits, main->CurrLevel));
}

void UI_RacPlay::GameOver(EventMessageArgs*) {
    // The first outcome stands: a crash reported after the finish cannot turn a win into a loss,
    // and a second crash does not replay the burst or send the event again.
    if (IsActive(Win) || IsActive(Lose)) {
        return;
    }
    SetActive(Win, false);
    SetActive(Lose, true);
    if (UIBurst* burst = LoseP.Get()) {
        burst->Play();
    }
    isStart = false;
    if (Main() && Main()->ICMgr) {
        Main()->ICMgr->SendEvent("raceFailgameover",
                                 std::map<std::string, std::string>{
                                     {"raceduration", Duration(min, t)},
                                     {"racestarchapter", std::to_string(Main()->CurrUnits + 1)},
                                     {"racelevel", std::to_string(Main()->CurrLevel + 1)},
                                 },
                                 IcSdkEnum::TESK);
    }
    // Comes after the event above, whose duration is read from t.
    t = 0;
}

// --- The next try ------------------------------------------------------------------------------

void UI_RacPlay::NextPass() {
    // Only checks for a key, or asks for one; SpendKey takes it further down, once it is certain
    // that a next race exists.
    if (!HaveKeyOrAsk() || !Main()) {
        return;
    }
    const std::int32_t units = Main()->CurrUnits;
    const std::int32_t level = Main()->CurrLevel;
    if (!RacingRules::HasNext(Chapters(Main()), units, level)) {
        // The last race of the chapter has no next one: nothing is spent and the track stays.
        SetActive(Next, false);
        return;
    }
    RacingMapCtrl::DestoryMaps();
    // The old track is removed before this announces the next race. Level indexes count from 0
    // within the chapter, so finishing index 2 starts index 3.
    PostRunEvent(EventKey::GAMESTAR, GameMain::GameMode::Racing, units, level + 1);
    SpendKey();
    InitPlay();
}

void UI_RacPlay::Again() {
    // Goes out ahead of the key check, so it is posted even when the key prompt opens instead of a
    // new try.
    EventManager::PostEvent(EventKey::INITROTATE);
    if (!HaveKeyOrAsk() || !Main()) {
        return;
    }
    // Names the same race again. No maps are touched here, unlike in NextPass and GameReset,
    // because the listener to this event rebuilds them.
    PostRunEvent(EventKey::REVIVE, GameMain::GameMode::Racing, Main()->CurrUnits, Main()->CurrLevel);
    SpendKey();
    InitPlay();
}

// Restarts in place: where Again leaves the rebuilding to an event, this resets the car, the
// recording, the ghost and the maps itself, and calls InitPlay last so that the clock starts from
// 0 on the new track.
void UI_RacPlay::GameReset() {
    EventManager::PostEvent(EventKey::INITROTATE);
    if (!HaveKeyOrAsk()) {
        return;
    }
    GameMain* main = Main();
    if (main) {
        main->CurrState = GameMain::GameState::Play;
        if (engine::GameObject* car = main->CurrPlayer.Get()) {
            if (auto* ctrl = car->GetComponent<PlayerCtrl>()) {
                ctrl->ResetPosition(nullptr);
                // The run recorded from here on is the new try's: the samples of the abandoned
                // one would otherwise lead the stored and uploaded run.
                ctrl->fram = 0;
            }
        }
        PlayerCtrl::Run().CarRecord.clear();
    }
    engine::Time::SetTimeScale(1);
    SetActive(Pause, false);
    SpendKey();
    if (main) {
        if (engine::GameObject* ghost = main->CurrGhostPlayer.Get()) {
            engine::Destroy(ghost);
        }
        // A destroyed object can still be reached for a while, which is why ShowDistance tests
        // IsDestroying. The handle is emptied so that nothing takes the old ghost for the new one.
        main->CurrGhostPlayer = {};
        main->CreateGhostPlayer();
    }
    RacingMapCtrl::DestoryMaps();
    RacingMapCtrl::LoadMap();
    InitPlay();
}

// Does not close this screen; the button handlers call Close after it.
void UI_RacPlay::SelectMode() {
    Open("Racing");
    RacingMapCtrl::DestoryMaps();
    StopMusic();
    PlayMusic(HallMusic);
    RemoveCar();
}

// --- Buttons -----------------------------------------------------------------------------------

void UI_RacPlay::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    if (name == "Next") {
        return; // the tutorial page's own button
    }
    if (name == "btn_Pause") {
        PauseRun();
    } else if (name == "btn_Continue" || name == "btn_PauseMask") {
        SendRaceEvent("button_racecontinue_{0}");
        ResumeRun();
    } else if (name == "btn_Reset") {
        SendRaceEvent("button_raceagain_{0}");
        GameReset();
    } else if (name == "btn_Again") {
        SendRaceEvent("button_racetryagain_{0}");
        Again();
    } else if (name == "btn_NextPass") {
        NextPass();
    } else if (name == "btn_Back") {
        SelectMode();
        SendRaceEvent("button_raceclosereturn_{0}");
        Close();
    } else if (name == "btn_GoBack") {
        // Unlike btn_Back, this way out also sets the time scale back to 1 and ends by posting
        // GAMEOVER.
        engine::Time::SetTimeScale(1);
        SelectMode();
        SendRaceEvent("button_racereturn_{0}");
        Close();
        EventManager::PostEvent(EventKey::GAMEOVER);
    } else {
        LogUnknownButton(btn);
    }
}

void UI_RacPlay::SendRaceEvent(std::string_view format) {
    if (Main() && Main()->ICMgr) {
        // Fills {0} with the race number: at CurrLevel 4, "button_raceagain_{0}" is sent as
        // "button_raceagain_5". The chapter is not part of the key.
        Main()->ICMgr->SendEvent(engine::Format(format, Main()->CurrLevel + 1), IcSdkEnum::TESK);
    }
}
