/*
 * Drives the endless run's display and its ending. Update gathers frame time into count-down steps
 * while the state is Play; when no time is left a step posts GAMEOVER, which GameOver also
 * receives from elsewhere and accepts once per run. GameOver then either settles the run directly
 * or opens the continue offer, which Update counts down. The offer ends in EndOffer, which
 * settles, or in PlayADBack, which revives the run and calls InitPlay for a fresh count-down.
 * m_runOver and isKeep hold this flow together, so a change to one path must leave both consistent
 * for the others.
 */
#include "game/screens/UI_Play.h"

#include "game/ads/ADCenter.h"
#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/data/TaskCtrl.h"
#include "game/net/ICMgr.h"
#include "game/net/RankConnect.h"
#include "game/screens/FlyIcon.h"
#include "game/screens/PlayRules.h"
#include "game/screens/TipText.h"
#include "game/world/MapCtrl.h"
#include "game/world/RunSounds.h"
#include "game/world/StarCtrl.h"
#include "game/world/Teaching.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <cmath>
#include <map>

using InformationCollection::IcSdkEnum;

namespace {

constexpr engine::Color kRed{1, 0, 0, 1};
constexpr engine::Color kGreen{0, 1, 0, 1};

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* g = object.Get()) {
        g->SetActive(active);
    }
}

// Gives null when the label is missing or carries no StarCtrl, so callers test the result before
// using it.
StarCtrl* PulseOf(const engine::Ref<engine::Text>& label) {
    return label ? label->gameObject().GetComponent<StarCtrl>() : nullptr;
}

std::int32_t Saved(GameInfo key) {
    return SeveCtrl::PlayerInfo()[key];
}

} // namespace

UI_Play::UI_Play() : m_ad(std::make_unique<RewardedAd>()) {}

// A copy gets its own RewardedAd, since the unique_ptr cannot be shared. Timers, flags and the
// registration state are left out and start at their defaults, so the copy registers its own
// handlers in its Start.
UI_Play::UI_Play(const UI_Play& other)
    : UIMain(other), Pause(other.Pause), Over(other.Over), Keep(other.Keep), Back(other.Back),
      Teach(other.Teach), Gold(other.Gold), Grade(other.Grade), Tip(other.Tip), DownTime(other.DownTime),
      NaoPS(other.NaoPS), GoldPS(other.GoldPS), FinalGrade(other.FinalGrade), EarnGold(other.EarnGold),
      BestGrade(other.BestGrade), m_ad(std::make_unique<RewardedAd>()) {}

// Covers an object destroyed without OnDestroy having run. The handlers are registered with this
// pointer and must not outlive it; after an earlier OnDestroy the m_registered test makes the call
// do nothing.
UI_Play::~UI_Play() {
    Unregister();
}

void UI_Play::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Pause", Pause);
    engine::Field(visitor, "Over", Over);
    engine::Field(visitor, "Keep", Keep);
    engine::Field(visitor, "Back", Back);
    engine::Field(visitor, "Teach", Teach);
    engine::Field(visitor, "Gold", Gold);
    engine::Field(visitor, "Grade", Grade);
    engine::Field(visitor, "Tip", Tip);
    engine::Field(visitor, "DownTime", DownTime);
    engine::Field(visitor, "NaoPS", NaoPS);
    engine::Field(visitor, "GoldPS", GoldPS);
    engine::Field(visitor, "FinalGrade", FinalGrade);
    engine::Field(visitor, "EarnGold", EarnGold);
    engine::Field(visitor, "BestGrade", BestGrade);
}

// --- Life cycle ------------------------------------------------------------------------------------

void UI_Play::Start() {
    Register();
    const GameSetting* setting = gameMain ? gameMain->GameSetting : nullptr;
    KeepTime = setting ? setting->KeepTime : 0;
    // The image has to be looked up before InitPlay runs, because InitPlay refills it.
    keep =
        Keep ? engine::Ref<engine::Image>(Keep->GetComponent<engine::Image>()) : engine::Ref<engine::Image>();
    InitPlay();

    if (Saved(GameInfo::IsEndlessToo) == 0) {
        // The flag is stored before the tutorial is shown, so leaving in the middle of it does not
        // bring it back on the next start.
        SeveCtrl::SeveInfo(GameInfo::IsEndlessToo, 1, false);
        SetActive(Teach, true);
        engine::Time::SetTimeScale(0);
        Teaching* teaching = Teach ? Teach->GetComponentInChildren<Teaching>(true) : nullptr;
        if (teaching) {
            // The time scale was set to 0 above, and this callback is what sets the run moving
            // again once Teaching calls it.
            teaching->Act = [] { engine::Time::SetTimeScale(1); };
        } else {
            // Nothing could give the time back: a frozen run is worse than no tutorial.
            engine::Log::Error("UI_Play: the tutorial overlay has no Teaching; the run starts at once");
            engine::Time::SetTimeScale(1);
        }
    } else {
        SetActive(Teach, false);
    }

    if (gameMain && gameMain->AudioMgr) {
        gameMain->AudioMgr->Play(engine::Format(GameMain::MusicPath, Music), true,
                                 ::AudioMgr::PlayType::OnlyOne, ::AudioMgr::AudioType::back, true);
    }
}

void UI_Play::OnDestroy() {
    Unregister();
    // Drops the hourglass widget's callback, so a late step or end of the run cannot call into it
    // after this screen is destroyed.
    showHourglass = nullptr;
    DisableAD();
}

void UI_Play::Register() {
    if (m_registered) {
        return;
    }
    EventManager::RegisterEvent(EventKey::GAMEOVER, this, &UI_Play::GameOver);
    EventManager::RegisterEvent(EventKey::GAMESTAR, this, &UI_Play::GameStart);
    EventManager::RegisterEvent(EventKey::SHOW_TIP, this, &UI_Play::ShowTip);
    EventManager::RegisterEvent(EventKey::ADDTIME, this, &UI_Play::AddTime);
    m_registered = true;
    // Attach also runs with a null center when there is no GameMain. The two listeners capture
    // this, which is why Unregister has to stop the link along with removing the event handlers.
    m_centerLink.Attach(gameMain ? gameMain->ADCenter : nullptr);
    m_centerLink.Listen([this](std::int32_t a, const std::optional<std::string>& b) { LoadBack(a, b); },
                        [this](std::int32_t a, const std::optional<std::string>& b) { PlayADBack(a, b); });
}

void UI_Play::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::GAMEOVER, this, &UI_Play::GameOver);
    EventManager::UnRegisterEvent(EventKey::GAMESTAR, this, &UI_Play::GameStart);
    EventManager::UnRegisterEvent(EventKey::SHOW_TIP, this, &UI_Play::ShowTip);
    EventManager::UnRegisterEvent(EventKey::ADDTIME, this, &UI_Play::AddTime);
    m_centerLink.Stop();
}

// --- Run flow --------------------------------------------------------------------------------------

void UI_Play::GameStart(EventMessageArgs*) {
    InitPlay();
}

// Serves both a new run and a revived one. Clearing m_runOver lets the next GAMEOVER count again.
// duration is deliberately absent from the resets here: it keeps adding up, so the statistics of a
// continued run cover both parts.
void UI_Play::InitPlay() {
    m_runOver = false;
    t = 0;
    // Without settings the count-down starts at 0, and the first step taken in the Play state
    // posts GAMEOVER.
    downTime = gameMain && gameMain->GameSetting ? gameMain->GameSetting->StartTime : 0;
    SetActive(Pause, false);
    SetActive(Over, false);
    SetActive(Back, false);
    SetActive(Keep, true);
    if (keep) {
        keep->SetFillAmount(1);
    }
    if (NaoPS) {
        // Remembers where the clock icon rests, because the landing callback in AddTime puts it
        // back there after each flight.
        naov = NaoPS->LocalPosition();
        m_naovSet = true;
    }
    SetGoldLabel(Saved(GameInfo::Gold));
    EnableAd();
}

void UI_Play::EnableAd() {
    if (!m_ad) {
        m_ad = std::make_unique<RewardedAd>();
    }
    m_ad->Enable();
}

void UI_Play::DisableAD() {
    if (m_ad) {
        m_ad->Disable();
    }
}

void UI_Play::Update() {
    const float dt = engine::Time::DeltaTime();
    if (gameMain && gameMain->CurrState == GameMain::GameState::Play) {
        if (Grade) {
            Grade->SetText(std::to_string(gameMain->CurrGrade));
        }
        // The whole gathered time is handed on, not kStep, so the overshoot counts: frames of 0.03
        // s gather 0.03, 0.06, 0.09 and 0.12, and the count-down then drops by 0.12.
        if (timeT < kStep) {
            timeT += dt;
        } else {
            const float step = timeT;
            timeT = 0;
            CountDownStep(step);
        }
    }

    if (isKeep) {
        // The image itself holds the offer's progress; without one the same fraction is worked out
        // from t. A KeepTime of 0 gives 0 instead of a division by zero.
        const float fill = keep ? keep->fillAmount() : (KeepTime > 0 ? (KeepTime - t) / KeepTime : 0);
        if (fill > 0) {
            // While the advertisement plays the offer waits, as the game does behind a
            // full-screen ad: the reward must find the offer still open.
            const bool adPlaying = gameMain && gameMain->CurrADType == GameMain::ADType::Award;
            if (!adPlaying) {
                t += dt;
            }
            // With a KeepTime of 5 and t at 2 this gives 0.6. When an image exists it is only
            // written here, and the next Update finds it empty and ends the offer; without an
            // image the offer ends in this same frame.
            const float left = KeepTime > 0 ? (KeepTime - t) / KeepTime : 0;
            if (keep) {
                keep->SetFillAmount(left);
            } else if (left <= 0) {
                EndOffer();
            }
        } else {
            EndOffer();
        }
    }

    // Stands outside the Play check, so a tip goes on ageing after the run has stopped.
    TipLine::Age(isTip, tipT, dt, Tip.Get());
}

// Takes one step off the remaining time, or ends the run if none was left on entry. A step may
// carry downTime below zero, for example from 0.05 by 0.12 to -0.07; the run then ends on the
// following step, not on this one.
void UI_Play::CountDownStep(float step) {
    const GameSetting* setting = gameMain ? gameMain->GameSetting : nullptr;
    if (downTime > 0) {
        downTime -= step;
        duration += step;
        WriteTime();
        StarCtrl* pulse = PulseOf(DownTime);
        // A non-null setting implies that gameMain is set too, so the sound call below needs no
        // check of its own.
        if (setting && downTime <= setting->HourglassTime) {
            // mucT grows only inside the warning window: with steps of 0.12 the ninth brings it to
            // 1.08, the sound plays and the count starts over.
            mucT += step;
            if (mucT >= kWarnInterval) {
                gameMain->PlaySoundByName(std::string(WarnSound));
                mucT = 0;
            }
            if (showHourglass) {
                showHourglass(true, true);
            }
            if (DownTime) {
                DownTime->SetColor(kRed);
            }
            if (pulse) {
                pulse->isStart = true;
            }
        } else {
            // This branch also takes the warning back when AddTime has lifted the time above
            // HourglassTime: the hourglass stops, the label turns green and the pulse closes.
            if (showHourglass) {
                showHourglass(false, false);
            }
            if (DownTime) {
                DownTime->SetColor(kGreen);
            }
            if (pulse) {
                pulse->Close();
            }
        }
        return;
    }
    if (DownTime) {
        DownTime->SetText("00:00:00");
    }
    // GameOver listens to this event and sets the state to Stop, after which Update takes no
    // further steps.
    EventManager::PostEvent(EventKey::GAMEOVER);
    if (showHourglass) {
        showHourglass(false, true);
    }
}

void UI_Play::WriteTime() {
    if (DownTime) {
        DownTime->SetText(PlayRules::TimeLabel(downTime));
    }
}

void UI_Play::SetGoldLabel(std::int32_t gold) {
    if (Gold) {
        Gold->SetText(std::to_string(gold));
    }
}

void UI_Play::GameOver(EventMessageArgs*) {
    // Every piece the roof touches posts an end: a run ends (and is offered, counted and paid)
    // once until it starts again or continues.
    if (m_runOver) {
        return;
    }
    m_runOver = true;
    if (FinalGrade) {
        FinalGrade->SetText(std::to_string(gameMain ? gameMain->CurrGrade : 0));
    }
    // Here IsKeep belongs to GameMain and says that no further offer is due, so the run settles at
    // once. The isKeep set below is this screen's own flag; it starts the offer in Update and puts
    // the settlement off until EndOffer.
    if (gameMain && gameMain->IsKeep) {
        isKeep = false;
        SetActive(Keep, false);
        SetActive(Back, true);
        DataSettlement();
    } else {
        isKeep = true;
    }
    if (gameMain) {
        gameMain->CurrState = GameMain::GameState::Stop;
    }
    if (showHourglass) {
        showHourglass(false, false);
    }
    SetActive(Over, true);
    PostEvent();
}

// Clearing isKeep first takes Update out of the offer branch, so the settlement is not repeated on
// the next frame.
void UI_Play::EndOffer() {
    isKeep = false;
    SetActive(Keep, false);
    SetActive(Back, true);
    DataSettlement();
}

// The message's key and type depend on the task: grade tasks get the score as "num", run tasks the
// car's x position, the others a bool "over". The arguments live on the stack, so a handler must
// not keep the pointer.
void UI_Play::PostEvent() {
    EventMessageArgs args;
    switch (TaskCtrl::Run().CurrTask.TaskType) {
    case TaskType::Grade:
    case TaskType::Con_Grade:
    case TaskType::Add_Grade:
    case TaskType::Rng_Grade:
        args.AddOrReplaceMessage("num", gameMain ? gameMain->CurrGrade : 0);
        break;
    case TaskType::Run:
    case TaskType::Con_Run:
    case TaskType::Add_Run:
    case TaskType::Rng_Run: {
        engine::GameObject* car = gameMain ? gameMain->CurrPlayer.Get() : nullptr;
        // Truncation drops the started unit, so a car at x 152.9 reports 152; without a car the
        // value is 0.
        args.AddOrReplaceMessage(
            "num", car ? static_cast<std::int32_t>(std::trunc(car->transform().Position().x)) : 0);
        break;
    }
    default:
        args.AddOrReplaceMessage("over", true);
        break;
    }
    EventManager::PostEvent(EventKey::TASK, &args);
}

void UI_Play::DataSettlement() {
    // The gold and the best score of a run are stored together or not at all.
    engine::SettingsStore::Batch stored(engine::SettingsStore::Shared());
    const std::int32_t grade = gameMain ? gameMain->CurrGrade : 0;
    const float rate = gameMain && gameMain->GameSetting ? gameMain->GameSetting->GradeToGold : 0;
    const std::int32_t earned = PlayRules::GoldFor(grade, rate);
    // A run with grade 0 leaves the stored gold untouched and sends no icon flying, though the
    // earned label below is still written.
    if (grade >= 1) {
        const std::int32_t gold = Saved(GameInfo::Gold) + earned;
        // The gold is stored before the icon takes off, so closing the screen in mid-flight loses
        // nothing; the landing only updates the label. Owning 100 and earning 12 stores 112 now
        // and shows it on arrival.
        SeveCtrl::SeveInfo(GameInfo::Gold, gold, false);
        if (GoldPS && Gold) {
            const engine::Ref<UI_Play> self(this);
            FlyIcon(*GoldPS, Gold->transform(), kGoldFlight, *this, [self, gold] {
                if (!self) {
                    return;
                }
                self->SetGoldLabel(gold);
                if (self->gameMain) {
                    self->gameMain->PlaySoundByName(RunSounds::kCoin);
                }
                if (StarCtrl* pulse = PulseOf(self->Gold)) {
                    pulse->isEat = true;
                }
            });
        } else {
            SetGoldLabel(gold);
        }
    }
    // Strictly greater: a run that equals the record is neither sent to the ranking nor stored
    // again.
    if (Saved(GameInfo::MaxGrade) < grade) {
        if (gameMain && gameMain->RankConnect) {
            gameMain->RankConnect->SendRequest(static_cast<float>(grade), RankType::Score);
        }
        SeveCtrl::SeveInfo(GameInfo::MaxGrade, grade, false);
    }
    if (EarnGold) {
        std::string text = "+";
        text += std::to_string(earned);
        EarnGold->SetText(text);
    }
    if (BestGrade) {
        // Read after the possible new record was stored; placed higher up, the label would show
        // the old best.
        BestGrade->SetText(std::to_string(Saved(GameInfo::MaxGrade)));
    }
}

// The statistics come first, while the state of the finished run is still in place. The pieces are
// recycled on both paths, even when there is no GameMain to open the hall. Closing the screen is
// left to the caller.
void UI_Play::Exit() {
    DataStatistics();
    if (!gameMain) {
        MapCtrl::Recycle();
        return;
    }
    gameMain->ADLoad();
    if (gameMain->AudioMgr) {
        gameMain->AudioMgr->Stop(gameMain->AudioMgr->CurrBackMusic, 0);
    }
    gameMain->OpenHall();
    MapCtrl::Recycle();
}

void UI_Play::DataStatistics() {
    InformationCollection::ICMgr* ic = gameMain ? gameMain->ICMgr : nullptr;
    if (!ic) {
        return;
    }
    const std::int32_t grade = gameMain->CurrGrade;
    // Whole seconds, rounded towards zero: 83.9 is reported as 83, both in the bucket and in the
    // final event.
    const auto seconds = static_cast<std::int32_t>(std::trunc(duration));
    const float rate = gameMain->GameSetting ? gameMain->GameSetting->GradeToGold : 0;
    ic->SendEvent(engine::Format("time{0}", PlayRules::TimeBucket(seconds)), IcSdkEnum::All);
    ic->SendEvent(engine::Format("score{0}", PlayRules::ScoreBucket(grade)), IcSdkEnum::All);
    const std::map<std::string, std::string> values{
        {"endlessscore", std::to_string(grade)},
        {"endlessduration", std::to_string(seconds)},
        {"endlesscoin", std::to_string(PlayRules::GoldFor(grade, rate))},
        {"maxscore", std::to_string(Saved(GameInfo::MaxGrade))},
    };
    ic->SendEvent("endlessgameover", values, IcSdkEnum::TESK);
}

// --- Tips and extra time ---------------------------------------------------------------------------

void UI_Play::ShowTip(EventMessageArgs* a) {
    const std::string* type = a ? a->GetMessage<std::string>("type") : nullptr;
    const GameSetting* setting = gameMain ? gameMain->GameSetting : nullptr;
    // The message is read only when type was found, which also proves that a is not null.
    const auto text =
        type ? TipLine::Text(*type, a->GetMessage("num"), setting, TipLine::Seed()) : std::nullopt;
    if (!text) {
        engine::Log::Error("没有该类型");
    } else if (Tip) {
        Tip->SetText(*text);
    }
    isTip = true;
}

void UI_Play::AddTime(EventMessageArgs* a) {
    // Restarts the wait for the next warning sound, so extra time gained inside the warning window
    // delays it by up to a full interval.
    mucT = 0;
    const float* seconds = a ? a->GetMessage<float>("time") : nullptr;
    if (!seconds) {
        engine::Log::Error("UI_Play: ADDTIME without a float \"time\"; the count-down stays");
        return;
    }
    downTime += *seconds;
    // Rewrites the label at once instead of waiting for the next count-down step; the colour and
    // the hourglass follow with that step.
    WriteTime();
    const std::int32_t* type = a->GetMessage<std::int32_t>("type");
    // Only type 0 sends the icon flying; for other types, or when the icon or label is missing,
    // the time has already been added and nothing more is needed.
    if (!type || *type != 0 || !NaoPS || !DownTime) {
        return;
    }
    // InitPlay normally records the resting place; this covers an icon that was not there at that
    // time, and must happen before the flight moves it.
    if (!m_naovSet) {
        naov = NaoPS->LocalPosition();
        m_naovSet = true;
    }
    const engine::Ref<UI_Play> self(this);
    FlyIcon(*NaoPS, DownTime->transform(), kClockFlight, *this, [self] {
        if (!self) {
            return;
        }
        if (self->NaoPS) {
            self->NaoPS->SetLocalPosition(self->naov);
        }
        if (StarCtrl* pulse = PulseOf(self->DownTime)) {
            pulse->isEat = true;
        }
    });
}

// --- Advertisement ---------------------------------------------------------------------------------

void UI_Play::LoadBack(std::int32_t a, const std::optional<std::string>& b) {
    if (a == 0 && m_ad) {
        // An absent or empty text means that the load succeeded; a text with content marks a
        // failure.
        m_ad->isLoad = !b || b->empty();
    }
}

void UI_Play::PlayADBack(std::int32_t a, const std::optional<std::string>& b) {
    if (a != 0) {
        return;
    }
    if (b && !b->empty()) {
        if (gameMain && gameMain->ADCenter) {
            gameMain->ADCenter->Load(3);
        }
        return;
    }
    // A success counts only while a rewarded advertisement is the current one, so a result that
    // belongs to something else cannot revive the run. Setting the type to None below makes a
    // repeated callback stop here as well.
    if (!gameMain || gameMain->CurrADType != GameMain::ADType::Award) {
        return;
    }
    ++gameMain->AwardADNum;
    gameMain->CurrADType = GameMain::ADType::None;
    EventManager::PostEvent(EventKey::REVIVE);
    // Closes the offer without EndOffer, so the revived run is not settled now but at its next
    // end.
    isKeep = false;
    if (gameMain->ICMgr) {
        gameMain->ICMgr->SendEvent("revive", IcSdkEnum::All);
        gameMain->ICMgr->SendEvent("ab_review_rf", IcSdkEnum::All);
    }
    // Re-arming here is safe: the offer keeps the helper that played until its follow-up
    // advertisement is over.
    InitPlay();
}

// --- Buttons ---------------------------------------------------------------------------------------

void UI_Play::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    if (name == "btn_Pause") {
        if (gameMain) {
            // Pausing needs both steps: the state stops the count-down in Update, and the time
            // scale halts whatever runs on scaled time. Continuing has to undo both.
            gameMain->CurrState = GameMain::GameState::Pause;
        }
        SetActive(Pause, true);
        engine::Time::SetTimeScale(0);
    } else if (name == "btn_Continue" || name == "btn_PauseMask") {
        if (gameMain) {
            gameMain->CurrState = GameMain::GameState::Play;
        }
        SetActive(Pause, false);
        engine::Time::SetTimeScale(1);
    } else if (name == "btn_GoBack") {
        // Ends the run through the usual event before leaving; if it has already ended, m_runOver
        // makes GameOver ignore this.
        EventManager::PostEvent(EventKey::GAMEOVER);
        Exit();
        // The pause panel had set the time scale to 0, and the hall would otherwise inherit it.
        engine::Time::SetTimeScale(1);
        Close();
    } else if (name == "btn_Back") {
        Exit();
        if (gameMain && gameMain->ICMgr) {
            gameMain->ICMgr->SendEvent("tryagain", IcSdkEnum::All);
        }
        Close();
    } else if (name == "btn_Keep") {
        // The offer stays open after this call; whether the run is revived is decided when the
        // result reaches PlayADBack.
        if (m_ad) {
            m_ad->Look();
        }
    } else if (name == "Next") {
        // The tutorial's own button.
    } else {
        LogUnknownButton(btn);
    }
}
