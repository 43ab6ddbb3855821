/*
 * Drives the screen over a replay: a rising tip, stars that fly to their slots, a pause panel and
 * an end panel. Start registers the bus handlers and calls InitPlay, which GameReset runs again
 * for a new watch. LightStar launches a copy of StarP, and startNum moves on when that copy lands,
 * so it counts landed stars, not launched ones. m_flying holds the copies still in the air for
 * StopFlights to remove. Pausing and continuing change the game state, the panel and the time
 * scale together.
 */
#include "game/screens/UI_Look.h"

#include "game/base/EventManager.h"
#include "game/core/GameMain.h"
#include "game/screens/FlyIcon.h"
#include "game/screens/UIBurst.h"
#include "game/ui/UIMgr.h"
#include "game/world/LevelMapCtrl.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"

#include <string>

namespace {

void SetActive(const engine::Ref<engine::GameObject>& object, bool active) {
    if (engine::GameObject* o = object.Get()) {
        o->SetActive(active);
    }
}

} // namespace

// The registration, the flights and startPos are not taken over; a copy sets up its own in Start.
UI_Look::UI_Look(const UI_Look& other)
    : UIMain(other), Pause(other.Pause), Over(other.Over), Stars(other.Stars), Tip(other.Tip), Pos(other.Pos),
      StarP(other.StarP) {}

UI_Look::~UI_Look() {
    Unregister();
}

void UI_Look::Start() {
    EventManager::RegisterEvent(EventKey::SUCCESS, this, &UI_Look::Pass);
    EventManager::RegisterEvent(EventKey::TEACHVIDEOOVER, this, &UI_Look::Pass);
    EventManager::RegisterEvent(EventKey::LIGHTSTAR, this, &UI_Look::LightStar);
    m_registered = true;
    // Read before InitPlay, which puts the tip back at startPos for each watch.
    if (engine::RectTransform* tip = Tip.Get()) {
        startPos = tip->LocalPosition();
    }
    InitPlay();
}

void UI_Look::OnDestroy() {
    Unregister();
    StopFlights();
    m_tipRise.Kill();
}

// Runs from both OnDestroy and the destructor; m_registered makes the second call do nothing.
void UI_Look::Unregister() {
    if (!m_registered) {
        return;
    }
    m_registered = false;
    EventManager::UnRegisterEvent(EventKey::SUCCESS, this, &UI_Look::Pass);
    EventManager::UnRegisterEvent(EventKey::TEACHVIDEOOVER, this, &UI_Look::Pass);
    EventManager::UnRegisterEvent(EventKey::LIGHTSTAR, this, &UI_Look::LightStar);
}

void UI_Look::InitPlay() {
    SetActive(Over, false);
    SetActive(Pause, false);
    // Stars still flying from the last watch would light this one's slots.
    StopFlights();
    startNum = 0;
    for (const auto& star : Stars) {
        SetActive(star, false);
    }
    // An old rise has to end before the tip is put back, or it would go on moving it.
    m_tipRise.Kill();
    if (engine::RectTransform* tip = Tip.Get()) {
        tip->SetLocalPosition(startPos);
        tip->gameObject().SetActive(true);
        engine::RectTransform* rising = tip;
        m_tipRise =
            engine::tween::AnchorPosY(*tip, TipRiseTo, TipRiseTime).SetLink(this).OnComplete([rising] {
                rising->gameObject().SetActive(false);
            });
    }
}

void UI_Look::Pass(EventMessageArgs*) {
    SetActive(Over, true);
}

void UI_Look::LightStar(EventMessageArgs*) {
    // Counted before the checks below, so a star that cannot be shown still adds to GetStarNum.
    if (GameMain* main = gameMain) {
        ++main->GetStarNum;
    }
    const engine::GameObject* original = StarP.Get();
    engine::RectTransform* firstSlot = Pos.empty() ? nullptr : Pos.front().Get();
    if (!original || !firstSlot) {
        engine::Log::Warning("UI_Look: no flying star or star slot; the star is counted only");
        return;
    }
    // The stars landed so far give the slot: with startNum 2 the star flies to Pos[2], and with
    // three slots a star arriving at startNum 3 is counted only.
    const auto slot = static_cast<std::size_t>(startNum);
    if (slot >= Pos.size() || !Pos[slot]) {
        engine::Log::Warning("UI_Look: more stars than slots; the star is counted only");
        return;
    }
    engine::GameObject* copy = engine::Instantiate(*original, firstSlot->Parent());
    // The flight needs a RectTransform; a copy without one is destroyed at once.
    auto* rect = copy ? dynamic_cast<engine::RectTransform*>(&copy->transform()) : nullptr;
    if (!rect) {
        if (copy) {
            engine::Destroy(copy);
        }
        return;
    }
    copy->SetActive(true);
    if (auto* burst = copy->GetComponent<UIBurst>()) {
        burst->Play();
    }
    engine::Ref<UI_Look> self(this);
    engine::Ref<engine::GameObject> star(copy);
    auto tween = FlyIcon(*rect, *Pos[slot], StarFlyTime, *this, [self, star] {
        if (!self) {
            return;
        }
        // Read on landing rather than at launch, so two stars in the air light two different HUD
        // stars.
        const auto lit = static_cast<std::size_t>(self->startNum);
        if (lit < self->Stars.size()) {
            SetActive(self->Stars[lit], true);
        }
        ++self->startNum;
        std::erase_if(self->m_flying, [&](const Flight& f) { return f.star == star; });
        if (engine::GameObject* s = star.Get()) {
            engine::Destroy(s);
        }
    });
    m_flying.push_back({tween, star});
}

void UI_Look::StopFlights() {
    for (Flight& flight : m_flying) {
        // The tween goes first, since it moves the star and its landing callback would light a HUD
        // star.
        flight.tween.Kill();
        if (engine::GameObject* s = flight.star.Get()) {
            engine::Destroy(s);
        }
    }
    m_flying.clear();
}

void UI_Look::GameReset() {
    // A reset from the pause panel arrives with the time scale at 0.
    engine::Time::SetTimeScale(1);
    if (GameMain* main = gameMain) {
        main->CurrState = GameMain::GameState::Play;
    }
    InitPlay();
    // Sent after InitPlay, so stars lit in response count from 0.
    EventManager::PostEvent(EventKey::LOOKVIDEOBACK);
}

void UI_Look::SelectMode() {
    EventManager::PostEvent(EventKey::RESETGAME);
    Open("LevelPlay");
}

void UI_Look::Open(const char* name) const {
    GameMain* main = gameMain;
    if (!main || !main->UIMgr) {
        engine::Log::Error(std::string("UI_Look: no screen manager to open ") + name);
        return;
    }
    main->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, name), true);
}

void UI_Look::LeaveReplay() {
    EventManager::PostEvent(EventKey::GAMEOVER);
    // Pausing sets the time scale to 0 for the whole game, so the next screen would start frozen
    // without this.
    engine::Time::SetTimeScale(1);
}

void UI_Look::OnButtonClick(engine::Button& btn) {
    GameMain* main = gameMain;
    const std::string& name = btn.name();
    if (name == "btn_Pause") {
        if (main) {
            main->CurrState = GameMain::GameState::Pause;
        }
        SetActive(Pause, true);
        engine::Time::SetTimeScale(0);
    } else if (name == "btn_Continue" || name == "btn_PauseMask") {
        if (main) {
            main->CurrState = GameMain::GameState::Play;
        }
        SetActive(Pause, false);
        engine::Time::SetTimeScale(1);
    } else if (name == "btn_Reset") {
        GameReset();
    } else if (name == "btn_GoBack") {
        EventManager::PostEvent(EventKey::GAMEOVER);
        // SelectMode posts RESETGAME and opens LevelPlay; the maps are not removed here, unlike in
        // the two branches below.
        SelectMode();
        engine::Time::SetTimeScale(1);
        Close();
    } else if (name == "btn_Return") {
        LeaveReplay();
        Open("Level");
        LevelMapCtrl::DestoryMaps();
        Close();
    } else if (name == "btn_ReturnHall") {
        LeaveReplay();
        LevelMapCtrl::DestoryMaps();
        if (main) {
            main->OpenHall();
        }
        Close();
    }
}

void UI_Look::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Pause", Pause);
    engine::Field(visitor, "Over", Over);
    engine::Field(visitor, "Stars", Stars);
    engine::Field(visitor, "Tip", Tip);
    engine::Field(visitor, "Pos", Pos);
    engine::Field(visitor, "StarP", StarP);
}
