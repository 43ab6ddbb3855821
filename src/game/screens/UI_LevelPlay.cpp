/*
 * Runs the tries of a level: it measures the time, collects the stars, shows the win or lose
 * panel, and grants or spends keys. Start registers the event handlers and calls InitPlay, the
 * common reset for a fresh try. Events then drive the screen: LightStar adds a star, Pass books a
 * finish in the save, GameOver handles a crash. The buttons lead on to a repeat, the next level or
 * the way out. GetStarNum counts a star as soon as it is collected, while startNum counts those
 * already lit, so the two differ while a star is flying.
 */
#include "game/screens/UI_LevelPlay.h"

#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/screens/FlyIcon.h"
#include "game/screens/LevelPlayRules.h"
#include "game/screens/LevelStars.h"
#include "game/screens/RunEvents.h"
#include "game/screens/TipText.h"
#include "game/screens/UIBurst.h"
#include "game/ui/UIMgr.h"
#include "game/world/LevelMapCtrl.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/StarCtrl.h"
#include "game/world/Teaching.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <map>
#include <string>

using InformationCollection::IcSdkEnum;
using LevelPlayRules::LevelId;

namespace {

std::int32_t Info(GameInfo key) {
    return SeveCtrl::PlayerInfo()[key];
}

// The result is a reference, so the missing-settings case returns a static empty list that
// outlives the call. Callers can then pass it on without a null check.
const std::vector<AUnits>& Chapters(const GameMain* main) {
    static const std::vector<AUnits> none;
    return main && main->LevelSetting ? main->LevelSetting->Units : none;
}

// An index outside the saved table reads as false, so the table may be shorter than the chapter
// list: with 3 chapters stored, chapter index 3 is simply locked.
bool VideoUnlocked(std::int32_t units, std::int32_t level) {
    const auto& videos = SeveCtrl::LookVideos();
    if (units < 0 || static_cast<std::size_t>(units) >= videos.size() || level < 0 ||
        static_cast<std::size_t>(level) >= videos[static_cast<std::size_t>(units)].size()) {
        return false;
    }
    return videos[static_cast<std::size_t>(units)][static_cast<std::size_t>(level)];
}

/// Whole seconds of a try, as the analytics text.
std::string Seconds(float t) {
    // 12.9 becomes "12". The integer cast matters, because to_string on the float itself would
    // write "12.000000".
    return std::to_string(static_cast<std::int64_t>(std::trunc(t)));
}

} // namespace

// Only the authored references are copied. The clock, the star count, the registration flag and
// the running flights belong to one screen and are not taken over.
UI_LevelPlay::UI_LevelPlay(const UI_LevelPlay& other)
    : RunScreen(other), Look(other.Look), TeachFail(other.TeachFail), Stars(other.Stars),
      WinStars(other.WinStars), Award(other.Award), Video(other.Video), Ti(other.Ti), TiLiPS(other.TiLiPS),
      Target(other.Target), Pos(other.Pos), StarP(other.StarP) {}

// The handlers are registered with a plain this, so they must be gone before the object is. After
// OnDestroy this call does nothing.
UI_LevelPlay::~UI_LevelPlay() {
    Unregister();
}

// The fields shared with RunScreen come first. A new authored reference needs an entry here and
// one in the copy constructor.
void UI_LevelPlay::VisitFields(engine::FieldVisitor& visitor) {
    VisitRunFields(visitor);
    engine::Field(visitor, "Look", Look);
    engine::Field(visitor, "TeachFail", TeachFail);
    engine::Field(visitor, "Stars", Stars);
    engine::Field(visitor, "WinStars", WinStars);
    engine::Field(visitor, "Award", Award);
    engine::Field(visitor, "Video", Video);
    engine::Field(visitor, "Ti", Ti);
    engine::Field(visitor, "TiLiPS", TiLiPS);
    engine::Field(visitor, "Target", Target);
    engine::Field(visitor, "Pos", Pos);
    engine::Field(visitor, "StarP", StarP);
}

// --- Lifecycle ---------------------------------------------------------------------------------

void UI_LevelPlay::Start() {
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &UI_LevelPlay::Pass);
    EventManager::RegisterEvent(EventKey::SHOW_TIP, this, &UI_LevelPlay::ShowTip);
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &UI_LevelPlay::GameOver);
    EventManager::RegisterEvent(EventKey::GAMESTAR, this, &UI_LevelPlay::GameStart);
    EventManager::RegisterEvent(EventKey::LIGHTSTAR, this, &UI_LevelPlay::LightStar);
    EventManager::RegisterEvent(EventKey::VIDEOADOVER, this, &UI_LevelPlay::LookADBack);
    EventManager::RegisterEvent(EventKey::KEYADSOVER, this, &UI_LevelPlay::LookKeyADOver);
    m_registered = true;
    resetNum = 0;
    // The key icon's home position must be read before InitPlay, whose StopFlights moves the icon
    // back to startPos.
    if (TiLiPS) {
        startPos = TiLiPS->LocalPosition();
    }
    InitPlay();
    PlayMusic(LevelMusic);
    SetActive(Teach, Info(GameInfo::IsAgainGame) == 0);
}

void UI_LevelPlay::Update() {
    const float dt = engine::Time::DeltaTime();
    AgeTip(dt);
    // The clock runs from InitPlay until Pass or GameOver clears isStart; the tip ages regardless
    // of that.
    if (isStart) {
        t += dt;
    }
}

void UI_LevelPlay::OnDestroy() {
    Unregister();
    StopFlights();
}

void UI_LevelPlay::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    // This list must match the registrations in Start, event for event.
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &UI_LevelPlay::Pass);
    EventManager::UnRegisterEvent(EventKey::SHOW_TIP, this, &UI_LevelPlay::ShowTip);
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &UI_LevelPlay::GameOver);
    EventManager::UnRegisterEvent(EventKey::GAMESTAR, this, &UI_LevelPlay::GameStart);
    EventManager::UnRegisterEvent(EventKey::LIGHTSTAR, this, &UI_LevelPlay::LightStar);
    EventManager::UnRegisterEvent(EventKey::VIDEOADOVER, this, &UI_LevelPlay::LookADBack);
    EventManager::UnRegisterEvent(EventKey::KEYADSOVER, this, &UI_LevelPlay::LookKeyADOver);
}

// --- Tries -------------------------------------------------------------------------------------

void UI_LevelPlay::InitPlay() {
    // Resets the screen for a new try. It neither spends a key nor touches the map or resetNum;
    // callers that need that do it themselves, and those that spend a key directly do so before
    // this call, so that ShowKeys runs on the new amount.
    if (Main()) {
        Main()->GetStarNum = 0;
    }
    SetActive(Pause, false);
    SetActive(Win, false);
    SetActive(Next, false);
    SetActive(Lose, false);
    // Stars still in the air belong to the old try. Stopping them before startNum goes back to 0
    // keeps a late landing from lighting a star in the new one.
    StopFlights();
    t = 0;
    startNum = 0;
    isStart = true;
    isPause = false;
    ShowKeys();
    for (const auto& star : Stars) {
        SetActive(star, false);
    }
    for (const auto& star : WinStars) {
        SetActive(star, false);
    }
    if (StarCtrl* video = Video.Get()) {
        video->Close();
    }
    const auto [units, level] = CurrentLevel();
    // IsAgainGame at 0 means the tutorial path: the teaching pages restart and Look is left alone.
    // With another value, Look depends on the chapter and on whether its video is unlocked.
    if (Info(GameInfo::IsAgainGame) != 0) {
        SetActive(Look, LevelPlayRules::LookShown(VideoUnlocked(units, level), units));
    } else {
        if (engine::GameObject* teach = Teach.Get()) {
            if (auto* teaching = teach->GetComponent<Teaching>()) {
                teaching->Init();
            }
        }
        SetActive(TeachFail, false);
    }
}

void UI_LevelPlay::StopFlights() {
    // The flight is stopped before the icon goes home, since a running one would move it away
    // again.
    m_keyFlight.Kill();
    if (engine::RectTransform* key = TiLiPS.Get()) {
        key->SetLocalPosition(startPos);
        key->gameObject().SetActive(false);
    }
    for (StarFlight& flight : m_starFlights) {
        flight.tween.Kill();
        if (engine::GameObject* star = flight.star.Get()) {
            engine::Destroy(star);
        }
    }
    m_starFlights.clear();
}

void UI_LevelPlay::GameStart(EventMessageArgs*) {
    InitPlay();
}

void UI_LevelPlay::LightStar(EventMessageArgs*) {
    // The star counts here, not on landing, so a finish reached during the flight still includes
    // it.
    if (Main()) {
        ++Main()->GetStarNum;
    }
    engine::GameObject* prototype = StarP.Get();
    if (!prototype || Pos.empty() || !Pos.front() || !Pos.front()->Parent()) {
        // No flight to show: the star lights at once.
        if (static_cast<std::size_t>(startNum) < Stars.size()) {
            SetActive(Stars[static_cast<std::size_t>(startNum)], true);
        }
        ++startNum;
        return;
    }
    engine::Transform* parent = Pos.front()->Parent();
    engine::GameObject* copy = engine::Instantiate(*prototype, parent);
    auto* rect = copy ? dynamic_cast<engine::RectTransform*>(&copy->transform()) : nullptr;
    if (!rect) {
        return;
    }
    copy->SetActive(true);
    if (auto* burst = copy->GetComponent<UIBurst>()) {
        burst->Play();
    }
    // More stars than positions share the last one: with 3 entries in Pos and startNum at 3, the
    // slot is 2.
    const std::size_t slot = std::min(static_cast<std::size_t>(startNum), Pos.size() - 1);
    const engine::Transform* target = Pos[slot].Get();
    if (!target) {
        engine::Destroy(copy);
        return;
    }
    engine::Ref<UI_LevelPlay> self(this);
    engine::Ref<engine::GameObject> star(copy);
    // The index is read on landing, not at take-off, so stars light in the order they arrive. The
    // Ref guards against a screen that closed during the flight.
    auto tween = FlyIcon(*rect, *target, StarFlySeconds, *this, [self, star] {
        if (!self) {
            return;
        }
        if (static_cast<std::size_t>(self->startNum) < self->Stars.size()) {
            self->SetActive(self->Stars[static_cast<std::size_t>(self->startNum)], true);
        }
        ++self->startNum;
        if (engine::GameObject* s = star.Get()) {
            engine::Destroy(s);
        }
        // Drops the finished flight from the list, leaving StopFlights with only the stars still
        // in the air.
        std::erase_if(self->m_starFlights, [&star](const StarFlight& f) { return f.star == star; });
    });
    m_starFlights.push_back({star, tween});
}

// --- Finish and crash --------------------------------------------------------------------------

void UI_LevelPlay::Pass(EventMessageArgs*) {
    // The stars, the unlocked level and the keys of a pass are stored together or not at all.
    engine::SettingsStore::Batch stored(engine::SettingsStore::Shared());
    SetActive(Win, true);
    if (UIBurst* burst = WinP.Get()) {
        burst->Play();
    }
    const auto [units, level] = CurrentLevel();
    const std::int32_t stars = Main() ? Main()->GetStarNum : 0;
    for (std::size_t i = 0; i < WinStars.size(); ++i) {
        // Stars fill from the left: with 2 collected, entries 0 and 1 show and entry 2 stays
        // hidden.
        SetActive(WinStars[i], static_cast<std::int32_t>(i) < stars);
    }
    if (Main()) {
        Main()->PlaySoundByName("a6CGCG");
        if (Main()->ICMgr) {
            SendLevelEvent("complete_{0}_{1}");
            Main()->ICMgr->SendEvent("challengegameover",
                                     std::map<std::string, std::string>{
                                         {"challengeduration", Seconds(t)},
                                         {"challengestar", std::to_string(stars)},
                                         {"challengestarchapter", std::to_string(units + 1)},
                                         {"challengelevel", std::to_string(level + 1)},
                                     },
                                     IcSdkEnum::TESK);
        }
    }
    SeveCtrl::SeveLookVideo(units, level, false);
    RecordLevel();
    // Cleared only after the analytics event has read the duration.
    t = 0;
    SetActive(Return, true);
    isStart = false;
    // One key for the finish, on top of any bonus RecordLevel has just added. Info reads the save
    // again, so both count: 5 keys with a bonus of 3 become 8, then 9.
    SeveCtrl::SeveInfo(GameInfo::TheKey, Info(GameInfo::TheKey) + 1, false);
    ShowKeys();
    if (Ti) {
        Ti->isEat = true;
    }
    if (!LevelPlayRules::ReturnShown({units, level})) {
        SetActive(Return, false);
    }
    // Comes after RecordLevel, so the next-level button is decided once the pass has been booked.
    JudgeNextPass();
}

// Books the stars and moves the saved progress. RecordOutcome compares the played level with
// MaxLevelPass and supplies the award text, the level to store, and the bonus for a first pass.
void UI_LevelPlay::RecordLevel() {
    const auto [units, level] = CurrentLevel();
    const std::int32_t stars = Main() ? Main()->GetStarNum : 0;
    LevelStars::Book(Main() ? Main()->RankConnect : nullptr, units, level, stars);
    const LevelId played{units, level};
    const auto outcome = LevelPlayRules::RecordOutcome(Chapters(Main()), played,
                                                       SeveCtrl::PlayerInfoStr()[GameInfoStr::MaxLevelPass]);
    const std::string after = LevelPlayRules::LevelText(outcome.after);
    if (Award) {
        Award->SetText(outcome.award);
    }
    // A repeated level updates CurrLevel only: MaxLevelPass stays and no bonus is paid, so
    // replaying cannot earn the first-pass keys again.
    if (!outcome.firstPass) {
        SeveCtrl::SeveInfoStr(GameInfoStr::CurrLevel, after, false);
        return;
    }
    SeveCtrl::SeveInfoStr(GameInfoStr::MaxLevelPass, after, false);
    SeveCtrl::SeveInfo(GameInfo::TheKey, Info(GameInfo::TheKey) + outcome.bonus, false);
    engine::RectTransform* key = TiLiPS.Get();
    const engine::Transform* target = Target.Get();
    if (key && target) {
        // Ends an earlier flight before its handle is overwritten. The icon returns to startPos
        // with the next StopFlights.
        m_keyFlight.Kill();
        m_keyFlight = FlyIcon(*key, *target, KeyFlySeconds, *this, {});
    }
}

void UI_LevelPlay::JudgeNextPass() {
    const LevelId id = CurrentLevel();
    SetActive(Next, LevelPlayRules::NextShown(Chapters(Main()), id, Info(GameInfo::IsAgainGame)));
}

void UI_LevelPlay::GameOver(EventMessageArgs*) {
    // A try ends once. While either result panel is up, a further GAMEOVER, such as the one
    // LookADBack posts, is not reported again and cannot cover a win.
    if (IsActive(Win) || IsActive(Lose)) {
        return;
    }
    const auto [units, level] = CurrentLevel();
    // The offer follows the chapter the try is in: a try that moved on from chapter 3 by the
    // next-level button gets it back.
    if (StarCtrl* video = Video.Get()) {
        video->gameObject().SetActive(LevelPlayRules::HasTeachingOffer(units));
    }
    SetActive(Look, false);
    SetActive(Win, false);
    if (UIBurst* burst = LoseP.Get()) {
        burst->Play();
    }
    isStart = false;
    // A crash in the tutorial shows its own panel and stops here: no lose panel, no analytics and
    // no video offer.
    if (Info(GameInfo::IsAgainGame) == 0) {
        SetActive(TeachFail, true);
        t = 0;
        return;
    }
    SetActive(Lose, true);
    if (Video) {
        Video->isStart = true;
    }
    if (Main() && Main()->ICMgr) {
        Main()->ICMgr->SendEvent("challengeFailgameover",
                                 std::map<std::string, std::string>{
                                     {"challengeduration", Seconds(t)},
                                     {"challengestarchapter", std::to_string(units + 1)},
                                     {"challengelevel", std::to_string(level + 1)},
                                 },
                                 IcSdkEnum::TESK);
    }
    t = 0;
    // resetNum holds the presses of "btn_Again" since the last level change, so the offer can
    // depend on how often the player has retried.
    if (LevelPlayRules::TeachOfferDue(isPause, resetNum, VideoUnlocked(units, level), units)) {
        Open("ADVideo");
    }
}

void UI_LevelPlay::LookADBack(EventMessageArgs*) {
    Open("Look");
    // This screen is still registered at this point, so its own GameOver receives the event too
    // and returns early if the lose panel is already showing.
    EventManager::PostEvent(EventKey::GAMEOVER);
    EventManager::PostEvent(EventKey::LOOKVIDEOBACK);
    StopMusic();
    Close();
}

// --- Keys and the next try ---------------------------------------------------------------------

void UI_LevelPlay::NextPass() {
    if (!HaveKeyOrAsk()) {
        return;
    }
    const LevelId id = CurrentLevel();
    const auto next = LevelPlayRules::NextPlayable(Chapters(Main()), id);
    if (!next) {
        // After the very last level there is nothing to start: no key is spent and the map stays.
        SetActive(Next, false);
        return;
    }
    // Paid before the event is posted, because GameStart answers it with InitPlay, which shows the
    // key count.
    SpendKey();
    LevelMapCtrl::DestoryMaps();
    PostRunEvent(EventKey::GAMESTAR, GameMain::GameMode::Level, next->units, next->level);
    // InitPlay leaves this counter alone, so the retries of the old level are cleared here.
    resetNum = 0;
}

// Repeats the level on the map already loaded, through REVIVE. GameReset differs: it puts the car
// back itself and rebuilds the map.
void UI_LevelPlay::Again() {
    if (!HaveKeyOrAsk()) {
        return;
    }
    const LevelId id = CurrentLevel();
    PostRunEvent(EventKey::REVIVE, GameMain::GameMode::Level, id.units, id.level);
    SpendKey();
    InitPlay();
}

void UI_LevelPlay::GameReset() {
    if (!HaveKeyOrAsk()) {
        return;
    }
    if (Main()) {
        Main()->CurrState = GameMain::GameState::Play;
        if (engine::GameObject* car = Main()->CurrPlayer.Get()) {
            if (auto* ctrl = car->GetComponent<PlayerCtrl>()) {
                ctrl->ResetPosition(nullptr);
            }
        }
    }
    // A reset can come from a stopped game, and the new try needs time running again.
    engine::Time::SetTimeScale(1);
    SetActive(Pause, false);
    SpendKey();
    // The old map goes before LoadMap builds the new one. CurrUnits and CurrLevel are unchanged,
    // so the same level is played again.
    LevelMapCtrl::DestoryMaps();
    LevelMapCtrl::LoadMap();
    InitPlay();
}

// Clears the map, switches to the hall music and opens the hall or the level list, depending on
// the level. It does not close this screen; both callers do that right after.
void UI_LevelPlay::SelectMode() {
    LevelMapCtrl::DestoryMaps();
    StopMusic();
    PlayMusic(HallMusic);
    if (!Main()) {
        return;
    }
    if (LevelPlayRules::LeavesToHall({Main()->CurrUnits, Main()->CurrLevel})) {
        Main()->OpenHall();
    } else {
        Open("Level");
    }
    RemoveCar();
}

// --- Buttons -----------------------------------------------------------------------------------

void UI_LevelPlay::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    if (name == "Next") {
        return; // the tutorial page's own button
    }
    if (name == "btn_Pause") {
        PauseRun();
        isPause = true;
    } else if (name == "btn_Continue" || name == "btn_PauseMask") {
        SendLevelEvent("button_challengecontinue_{0}_{1}");
        ResumeRun();
        isPause = false;
    } else if (name == "btn_Reset") {
        SendLevelEvent("button_challengeagain_{0}_{1}");
        GameReset();
    } else if (name == "btn_GoBack") {
        engine::Time::SetTimeScale(1);
        SelectMode();
        Close();
        SendLevelEvent("button_challengereturn_{0}_{1}");
        EventManager::PostEvent(EventKey::GAMEOVER);
    } else if (name == "btn_Back") {
        SelectMode();
        Close();
    } else if (name == "btn_Again") {
        // Counted before Again checks for a key, so a press that ends in the key prompt counts as
        // well.
        ++resetNum;
        Again();
        if (Main() && Main()->ICMgr) {
            Main()->ICMgr->SendEvent("review_challenge");
        }
    } else if (name == "btn_NextPass") {
        NextPass();
    } else if (name == "btn_Keep") {
        // Goes on without spending a key and posts REVIVE without a mode or level, whereas Again
        // names both and pays.
        EventManager::PostEvent(EventKey::REVIVE);
        InitPlay();
    } else if (name == "btn_LookTeach") {
        // Time stands still while the video offer is open; GameReset and "btn_GoBack" set the
        // scale back to 1.
        engine::Time::SetTimeScale(0);
        SendLevelEvent("ab_review_course_{0}_{1}");
        Open("ADVideo");
    } else {
        LogUnknownButton(btn);
    }
}

// --- Small helpers -----------------------------------------------------------------------------

LevelId UI_LevelPlay::CurrentLevel() const {
    // Without a GameMain this gives a default LevelId, so callers can unpack the result unchecked.
    const GameMain* main = Main();
    return main ? LevelId{main->CurrUnits, main->CurrLevel} : LevelId{};
}

// Fills in the chapter and level counted from 1: indices 2 and 4 turn "complete_{0}_{1}" into
// "complete_3_5".
void UI_LevelPlay::SendLevelEvent(std::string_view format) {
    if (!Main() || !Main()->ICMgr) {
        return;
    }
    // The target follows from the text itself: a format starting with "complete_" goes to two
    // services through combined flags, any other to TESK. Renaming an event can therefore change
    // where it is sent.
    const IcSdkEnum to = format.starts_with("complete_") ? IcSdkEnum::AppsFlyer | IcSdkEnum::FacebookAnalytics
                                                         : IcSdkEnum::TESK;
    Main()->ICMgr->SendEvent(engine::Format(format, Main()->CurrUnits + 1, Main()->CurrLevel + 1), to);
}
