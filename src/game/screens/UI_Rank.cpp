/*
 * Shows one cached ranking at a time, filling its rows over several frames. Start and the tab
 * buttons raise the mask and call CloseRank, which stops the running routine and starts
 * SwitchList; that clears the rows, copies the cached list of the chosen type and passes it to
 * LoadRanking. LoadRanking lowers the mask and ends the loading state, with or without a list.
 */
#include "game/screens/UI_Rank.h"

#include "game/core/GameMain.h"
#include "game/screens/ARank.h"
#include "game/screens/UIBurst.h"
#include "game/ui/OpenUIAniCtrl.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

#include <string>

namespace {

constexpr engine::Vec2 kTitleSize{228, 132};

} // namespace

UI_Rank::UI_Rank(const UI_Rank& other)
    : RankScreen(other), Mask(other.Mask), MyPS(other.MyPS), TabMarks(other.TabMarks) {}

void UI_Rank::Start() {
    SetMask(true);
    engine::Ref<UI_Rank> self(this);
    // The first list waits for the panel's callback, and the Ref covers a screen that is gone by
    // then.
    OpenPanel(kTitleSize, [self] {
        if (self) {
            self->CloseRank(::RankType::Score);
        }
    });
}

void UI_Rank::SetMask(bool shown) {
    if (Mask) {
        Mask->SetActive(shown);
    }
}

void UI_Rank::CloseRank(::RankType type) {
    // A list coming in is replaced, not mixed with the next one.
    StopAllRoutines();
    // A stopped routine never reaches its own end, where the flag is cleared and the mask lowered;
    // the routine started below takes over both.
    m_loading = true;
    for (std::size_t i = 0; i < TabMarks.size(); ++i) {
        if (TabMarks[i]) {
            // Marks are indexed from 0 and matched to type values from 1: mark 0 shows for the
            // type with value 1.
            TabMarks[i]->SetActive(static_cast<std::int32_t>(i) + 1 == static_cast<std::int32_t>(type));
        }
    }
    StartRoutine(SwitchList(type));
}

engine::Routine UI_Rank::SwitchList(::RankType type) {
    co_await ClearRows();
    // Set only after the old rows are gone; the fill below reads it to format values as race times
    // or plain numbers.
    m_currType = type;
    // Holds a copy, so a cache refreshed while the rows come in does not change the list being
    // walked.
    std::optional<::RankConnect::GameRankList> cached;
    if (gameMain) {
        switch (type) {
        case ::RankType::Score:
            cached = gameMain->ScoreList;
            break;
        case ::RankType::Star:
            cached = gameMain->StarList;
            break;
        case ::RankType::Racing:
            cached = gameMain->AllRacingList;
            break;
        }
    }
    co_await LoadRanking(std::move(cached));
}

engine::Routine UI_Rank::LoadRanking(std::optional<::RankConnect::GameRankList> GR) {
    if (!GR) {
        SetMask(false);
        m_loading = false;
        co_return;
    }
    for (std::size_t i = 0; i < GR->list.size() && i < MaxRows; ++i) {
        SetARank(GR->list[i]);
        co_await engine::WaitForEndOfFrame();
    }
    if (ARank* mine = MyRank.Get()) {
        mine->SetCountyrNum(GR->UserCountryID);
        mine->Show(ARank::RankText(GR->UserRank), GR->UserNickName,
                   ARank::ValueText(GR->UserNum, m_currType == ::RankType::Racing));
        mine->gameObject().SetActive(true);
    }
    if (MyPS) {
        MyPS->Play();
    }
    // Input stays blocked for one more second after the own row appears.
    co_await engine::WaitForSeconds(1.0f);
    SetMask(false);
    m_loading = false;
}

void UI_Rank::SetARank(const ::RankConnect::GameRankListInfo& info) {
    ARank* row = TakeRow(info.Rank);
    if (!row) {
        // Without a row to take, this entry is skipped and the fill goes on.
        return;
    }
    row->SetCountyrNum(info.CountryID);
    row->Show(std::to_string(info.Rank), engine::Trim(info.NickName),
              ARank::ValueText(info.Num, m_currType == ::RankType::Racing));
    if (row->Slide) {
        row->Slide->Open();
    }
}

void UI_Rank::OnButtonClick(engine::Button& btn) {
    if (gameMain) {
        gameMain->PlaySoundByName("a10Button");
    }
    const std::string& name = btn.name();
    if (name == "btn_Return") {
        if (Closing()) {
            return;
        }
        if (gameMain) {
            gameMain->OpenHall();
            if (gameMain->RankConnect) {
                gameMain->RankConnect->SendQuest(::RankType::Score);
            }
        }
        CloseAfter(Bg.Get());
        return;
    }
    ::RankType type;
    if (name == "btn_Endless") {
        type = ::RankType::Score;
    } else if (name == "btn_Challenge") {
        type = ::RankType::Star;
    } else if (name == "btn_Racing") {
        type = ::RankType::Racing;
    } else {
        return;
    }
    SetMask(true);
    // Blanks the own value at once, so the old ranking's number does not stand under the new tab
    // while the list loads.
    if (MyRank && MyRank->ScoreOrStar) {
        MyRank->ScoreOrStar->SetText("");
    }
    CloseRank(type);
}

void UI_Rank::VisitFields(engine::FieldVisitor& visitor) {
    RankScreen::VisitFields(visitor);
    engine::Field(visitor, "Mask", Mask);
    engine::Field(visitor, "MyPS", MyPS);
    engine::Field(visitor, "TabMarks", TabMarks);
}
