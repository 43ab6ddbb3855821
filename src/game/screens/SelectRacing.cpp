/*
 * Fills a race button from the saved record and turns its taps into a race start or a ranking
 * screen. Awake just wires the buttons, so Init has to run before a tap stands for a particular
 * race: it stores the chapter and race indices that ClickThis and ClickBei later send on. Both
 * handlers share isClick, so once one has gone through, neither starts a race nor opens a ranking
 * until the flag is cleared, which Init does. The indices stay zero-based inside; one is added for
 * labels and analytics names.
 */
#include "game/screens/SelectRacing.h"

#include "game/base/EventKey.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/core/GameMain.h"
#include "game/net/ICMgr.h"
#include "game/screens/PlayKeys.h"
#include "game/screens/RacingRules.h"
#include "game/screens/RunEvents.h"
#include "game/screens/UI_LevelRank.h"
#include "game/screens/UI_Racing.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

// units, level, isClick and sm are left out and take their defaults, so a copied button needs its
// own Init.
SelectRacing::SelectRacing(const SelectRacing& other)
    : Component(other), MyBody(other.MyBody), Pass(other.Pass), NoPass(other.NoPass), LevelTT(other.LevelTT),
      LevelT(other.LevelT), TimeT(other.TimeT), RankT(other.RankT), StartButton(other.StartButton),
      StartButton2(other.StartButton2), RankButton(other.RankButton) {}

void SelectRacing::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "MyBody", MyBody);
    engine::Field(visitor, "Pass", Pass);
    engine::Field(visitor, "NoPass", NoPass);
    engine::Field(visitor, "LevelTT", LevelTT);
    engine::Field(visitor, "LevelT", LevelT);
    engine::Field(visitor, "TimeT", TimeT);
    engine::Field(visitor, "RankT", RankT);
    engine::Field(visitor, "StartButton", StartButton);
    engine::Field(visitor, "StartButton2", StartButton2);
    engine::Field(visitor, "RankButton", RankButton);
}

void SelectRacing::Awake() {
    // The listeners capture a Ref and test it before the call, so a tap that finds it empty does
    // nothing.
    engine::Ref<SelectRacing> self(this);
    for (engine::Button* start : {StartButton.Get(), StartButton2.Get()}) {
        if (start) {
            start->onClick.AddListener([self] {
                if (self) {
                    self->ClickThis();
                }
            });
        }
    }
    if (RankButton) {
        RankButton->onClick.AddListener([self] {
            if (self) {
                self->ClickBei();
            }
        });
    }
}

void SelectRacing::Init(std::int32_t u, std::uint8_t l) {
    units = u;
    level = l;
    isClick = false;
    sm = {};
    auto& table = SeveCtrl::RacingRecord();
    // The chapter bound is tested before the row is indexed, so a race outside the table leaves sm
    // at its default record instead of reading past the end.
    if (u >= 0 && static_cast<std::size_t>(u) < table.size() &&
        l < table[static_cast<std::size_t>(u)].size()) {
        sm = table[static_cast<std::size_t>(u)][l];
    } else {
        engine::Log::Error(
            engine::Format("SelectRacing: no saved record of race {0}_{1}", u, static_cast<int>(l)));
    }
    // Race index 0 is shown as "1".
    const std::string number = std::to_string(static_cast<int>(l) + 1);
    if (sm.Pass) {
        if (TimeT) {
            TimeT->SetText(RacingRules::TimeText(sm.Time));
        }
        if (RankT) {
            RankT->SetText(std::to_string(sm.Rank));
        }
        if (LevelT) {
            LevelT->SetText(number);
        }
    } else if (LevelTT) {
        LevelTT->SetText(number);
    }
    if (Pass) {
        Pass->SetActive(sm.Pass);
    }
    if (NoPass) {
        NoPass->SetActive(!sm.Pass);
    }
}

void SelectRacing::ClickThis() {
    GameMain* main = GameMain::Ins;
    // Keys are checked before the latch is set, so a tap without keys does not set isClick and the
    // button still works once keys have been gained.
    if (!PlayKeys::HaveOrAsk(main)) {
        return;
    }
    if (isClick) {
        return;
    }
    isClick = true;
    PlayKeys::Spend(main);
    if (main) {
        main->PlaySoundByName("a3KCTLHKQGQ");
        if (main->ICMgr) {
            // Level 2 is reported as "button_race_3"; the chapter is not part of the name.
            main->ICMgr->SendEvent(engine::Format("button_race_{0}", static_cast<int>(level) + 1),
                                   InformationCollection::IcSdkEnum::TESK);
        }
    }
    PostRunEvent(EventKey::GAMESTAR, GameMain::GameMode::Racing, units, level);
}

void SelectRacing::ClickBei() {
    if (isClick) {
        return;
    }
    isClick = true;
    GameMain* main = GameMain::Ins;
    if (main && main->ICMgr) {
        main->ICMgr->SendEvent(engine::Format("button_raceranking_{0}", static_cast<int>(level) + 1),
                               InformationCollection::IcSdkEnum::TESK);
    }
    if (!main || !main->UIMgr) {
        engine::Log::Error("SelectRacing: no screen manager to open the race ranking");
        return;
    }
    auto* rank =
        main->UIMgr->CreateUIByPath<UI_LevelRank>(engine::Format(GameMain::UIPath, "RacingRank"), true);
    if (rank) {
        rank->Init(units, level);
    } else {
        engine::Log::Error("SelectRacing: the race ranking UI/UI_RacingRank did not open");
    }
    if (UI_Racing* body = MyBody.Get()) {
        body->CloseAnimated();
    }
}
