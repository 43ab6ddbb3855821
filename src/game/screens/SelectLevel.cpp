/*
 * Drives a level button from its saved progress to the start of a run. Init reads the stars and
 * the furthest level, then goes to CanEnter or NoEnter, which switch the visuals and attach the
 * click handlers. A click on an open button reaches GameStart, which checks for a key, takes the
 * shared start flag, spends the key, saves the level and posts the start event. A click on a
 * locked one reaches Locked, which gives feedback and changes no progress.
 */
#include "game/screens/SelectLevel.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/RunState.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/screens/PlayKeys.h"
#include "game/screens/RunEvents.h"
#include "game/screens/UIBurst.h"
#include "game/screens/UI_Tip.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <string>

// The flag lives in the current RunState, so the buttons of different pages see the same value.
SelectLevel::RunData& SelectLevel::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

// The whole text must be a number: "12" passes, while "12x", " 3", "+3" and an empty piece fail.
bool ParseInt(std::string_view text, std::int32_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

// Cuts at the first underscore: "2_5" gives (2, 5), while "1_2_3" fails because "2_3" is not a
// number. If either half fails both are dropped, so "3_x" gives (0, 0) and not (3, 0).
std::pair<std::int32_t, std::int32_t> SelectLevel::ParseLevel(const std::string& text) {
    const auto cut = text.find('_');
    std::int32_t u = 0;
    std::int32_t l = 0;
    if (cut == std::string::npos || !ParseInt(std::string_view(text).substr(0, cut), u) ||
        !ParseInt(std::string_view(text).substr(cut + 1), l)) {
        engine::Log::Warning("SelectLevel: \"" + text + "\" is no level text; taking 0_0");
        return {0, 0};
    }
    return {u, l};
}

// The furthest level itself counts as open. With (1, 2), chapter 0 is open throughout, chapter 1
// is open for levels 0 to 2, and chapter 2 is locked.
bool SelectLevel::IsOpen(std::int32_t units, std::int32_t num, std::pair<std::int32_t, std::int32_t> pass) {
    return units < pass.first || (units == pass.first && num <= pass.second);
}

// The listening flags and the shake state stay at their defaults in the copy, so it attaches
// handlers of its own and measures its own lock position.
SelectLevel::SelectLevel(const SelectLevel& other)
    : Component(other), Units(other.Units), Num(other.Num), LevelText(other.LevelText), Open(other.Open),
      Close(other.Close), StarParent(other.StarParent), Stars(other.Stars), Zha(other.Zha) {}

void SelectLevel::Init(std::int32_t units, std::uint8_t num) {
    // Frees the shared flag that GameStart sets. Filling a page therefore makes the level buttons
    // answer again after an earlier start.
    Run().isClick = false;
    Units = units;
    Num = num;
    std::int32_t earned = 0;
    const auto& stars = SeveCtrl::LevelStarInfo();
    if (units >= 0 && static_cast<std::size_t>(units) < stars.size() &&
        num < stars[static_cast<std::size_t>(units)].size()) {
        earned = stars[static_cast<std::size_t>(units)][num];
    }
    for (std::size_t i = 0; i < Stars.size(); ++i) {
        if (Stars[i]) {
            // With 2 stars earned, entries 0 and 1 show and entry 2 is hidden. A level without a
            // saved record counts as 0.
            Stars[i]->SetActive(static_cast<std::int32_t>(i) < earned);
        }
    }
    const auto pass = ParseLevel(SeveCtrl::PlayerInfoStr()[GameInfoStr::MaxLevelPass]);
    if (IsOpen(units, num, pass)) {
        CanEnter();
    } else {
        NoEnter();
    }
}

void SelectLevel::CanEnter() {
    m_open = true;
    if (StarParent) {
        StarParent->SetActive(true);
    }
    if (Open) {
        Open->SetActive(true);
    }
    if (Close) {
        Close->SetActive(false);
    }
    auto* button = Open ? Open->GetComponent<engine::Button>() : nullptr;
    // Init may run again on the same button; without the flag a second handler would be added and
    // one click would call GameStart twice.
    if (button && !m_listening) {
        m_listening = true;
        // The handler holds a checked reference, not a bare `this`, because the click may come
        // after this component is gone.
        engine::Ref<SelectLevel> self(this);
        button->onClick.AddListener([self] {
            if (self) {
                self->GameStart();
            }
        });
    }
}

void SelectLevel::NoEnter() {
    m_open = false;
    if (StarParent) {
        StarParent->SetActive(false);
    }
    if (Open) {
        Open->SetActive(false);
    }
    if (Close) {
        Close->SetActive(true);
    }
    auto* button = Close ? Close->GetComponent<engine::Button>() : nullptr;
    if (button && !m_lockListening) {
        m_lockListening = true;
        engine::Ref<SelectLevel> self(this);
        button->onClick.AddListener([self] {
            // The handler stays attached if the level opens later, so it checks the present state
            // before acting as a lock.
            if (self && !self->m_open) {
                self->Locked();
            }
        });
    }
}

void SelectLevel::Locked() {
    GameMain* main = GameMain::Ins;
    if (main) {
        main->PlaySoundByName(kLockedSound);
    }
    if (engine::Transform* lock = Close ? Close->transform().Find("Lock") : nullptr) {
        // A short side to side shake of the padlock that settles back where it rests.
        if (!m_lockRestSet) {
            // Taken on the first press alone. Reading it again in the middle of a shake would take
            // a shifted position for the rest position, and the padlock would creep sideways.
            m_lockRest = lock->LocalPosition();
            m_lockRestSet = true;
        }
        // Ends a shake still running, so that two tweens do not write the same position.
        m_lockShake.Kill();
        const engine::Vec3 rest = m_lockRest;
        // Shared by the getter and setter, which go on being called after this method has
        // returned.
        auto phase = std::make_shared<float>(0.0f);
        m_lockShake = engine::tween::To<float>([phase] { return *phase; },
                                               [phase, lock, rest](float t) {
                                                   *phase = t;
                                                   // Three full swings over `t` from 0 to 1, fading as
                                                   // they go: at t = 1/12 the sine is 1 and the offset
                                                   // about 12.8, and at t = 1 the factor is 0, which
                                                   // leaves the lock at rest.
                                                   const float dx =
                                                       14.0f * std::sin(t * 6 * 3.14159265f) * (1 - t);
                                                   lock->SetLocalPosition(rest + engine::Vec3{dx, 0, 0});
                                               },
                                               1.0f, 0.35f)
                          .SetUnscaled()
                          .SetTarget(lock)
                          .SetLink(this);
    }
    UI_Tip::Create(main && main->GameSetting ? main->GameSetting->LockedTip : std::string());
}

void SelectLevel::GameStart() {
    GameMain* main = GameMain::Ins;
    if (!PlayKeys::HaveOrAsk(main)) {
        return;
    }
    if (Run().isClick) {
        return;
    }
    // Set before the key is spent, so a second quick tap returns above and does not cost another
    // key. It stays set until an Init clears it.
    Run().isClick = true;
    PlayKeys::Spend(main);
    // Saved with indexes from 0, the form ParseLevel reads back: chapter 0, level 4 becomes "0_4".
    // Num is cast because a uint8_t may be formatted as a character.
    SeveCtrl::SeveInfoStr(GameInfoStr::CurrLevel, engine::Format("{0}_{1}", Units, static_cast<int>(Num)));

    if (Zha) {
        Zha->gameObject().SetActive(true);
        Zha->Play();
    }
    if (main) {
        main->PlaySoundByName("a3KCTLHKQGQ");
        if (main->ICMgr) {
            // The reported name counts from 1, unlike the saved text: the same level is sent as
            // "level_1_5".
            main->ICMgr->SendEvent(engine::Format("level_{0}_{1}", Units + 1, static_cast<int>(Num) + 1),
                                   InformationCollection::IcSdkEnum::All);
        }
    }
    // Posted last, so whoever handles the event finds the key spent and CurrLevel already saved.
    PostRunEvent(EventKey::GAMESTAR, GameMain::GameMode::Level, Units, Num);
}

void SelectLevel::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Units", Units);
    engine::Field(visitor, "Num", Num);
    engine::Field(visitor, "LevelText", LevelText);
    engine::Field(visitor, "Open", Open);
    engine::Field(visitor, "Close", Close);
    engine::Field(visitor, "StarParent", StarParent);
    engine::Field(visitor, "Stars", Stars);
    engine::Field(visitor, "Zha", Zha);
}
