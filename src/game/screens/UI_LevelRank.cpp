/*
 * Asks the ranking client for the best times of one racing level and fills the panel from the
 * answer. Init subscribes RankBack to the client and sends the request once the panel has opened;
 * RankBack fills the own row, then starts LoadRanking, which hands the list to SetARank one row
 * per frame. m_listening names the client that holds m_rankBack, and Unlisten ends that
 * subscription before a new Init and on destruction.
 */
#include "game/screens/UI_LevelRank.h"

#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/ARank.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"

#include <string>

namespace {

constexpr engine::Vec2 kTitleSize{228, 132};

} // namespace

UI_LevelRank::UI_LevelRank(const UI_LevelRank& other) : RankScreen(other), Scrollview(other.Scrollview) {}

void UI_LevelRank::Init(std::int32_t units, std::int32_t level) {
    // A repeated Init would otherwise overwrite m_rankBack while the client still holds the
    // earlier one.
    Unlisten();
    if (gameMain && gameMain->RankConnect) {
        m_listening = gameMain->RankConnect;
        m_rankBack = [this](const ::RankConnect::GameShadowChapterRankList& data) { RankBack(data); };
        m_listening->ARankBack += m_rankBack;
    } else {
        engine::Log::Error("UI_LevelRank: no ranking client to ask for the level ranking");
    }
    engine::Ref<UI_LevelRank> self(this);
    // The callback goes through a Ref and sends nothing if the screen has gone by then or there
    // was no client. The request counts from 1: units 0 and level 2 ask for chapter 1, level 3.
    OpenPanel(kTitleSize, [self, units, level] {
        if (self && self->m_listening) {
            self->m_listening->SendLevelRank(units + 1, level + 1);
        }
    });
}

void UI_LevelRank::RankBack(const ::RankConnect::GameShadowChapterRankList& data) {
    if (ARank* mine = MyRank.Get()) {
        mine->Show(ARank::RankText(data.UserRank), SeveCtrl::PlayerInfoStr()[GameInfoStr::MyNickName],
                   GameMain::ChangeTime(data.GameScore));
        mine->gameObject().SetActive(true);
    }
    // Stops a fill still running from an earlier answer, whose rows would mix with the new ones.
    StopAllRoutines();
    m_loaded = false;
    StartRoutine(LoadRanking(data.list));
    if (Scrollview) {
        Scrollview->SetActive(true);
    }
    SeveCtrl::SeveRacingRecord(data.Chapter - 1, data.Level - 1, data.UserRank);
}

engine::Routine
UI_LevelRank::LoadRanking(std::optional<std::vector<::RankConnect::GameShadowChapterListInfo>> list) {
    // Without a list m_loaded stays false; an empty list still sets it, after one second.
    if (!list) {
        co_await engine::WaitForSeconds(1.0f);
        co_return;
    }
    for (std::size_t i = 0; i < list->size() && i < MaxRows; ++i) {
        SetARank((*list)[i]);
        co_await engine::WaitForEndOfFrame();
    }
    co_await engine::WaitForSeconds(1.0f);
    m_loaded = true;
}

void UI_LevelRank::SetARank(const ::RankConnect::GameShadowChapterListInfo& info) {
    ARank* row = TakeRow(info.Rank);
    if (!row) {
        return;
    }
    row->Show(std::to_string(info.Rank), engine::Trim(info.NickName), GameMain::ChangeTime(info.GameScore));
    if (row->Slide) {
        row->Slide->Open();
    }
}

void UI_LevelRank::OnButtonClick(engine::Button& btn) {
    if (gameMain) {
        gameMain->PlaySoundByName("a10Button");
    }
    if (btn.name() != "btn_Return" || Closing()) {
        return;
    }
    if (gameMain && gameMain->UIMgr) {
        gameMain->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "Racing"), true);
    }
    CloseAfter(Bg.Get());
}

void UI_LevelRank::Unlisten() {
    // The controller lets go of its ranking client before the screens go at shut-down.
    if (m_listening && GameMain::Ins && GameMain::Ins->RankConnect == m_listening) {
        m_listening->ARankBack -= m_rankBack;
    }
    m_listening = nullptr;
}

void UI_LevelRank::OnDestroy() {
    Unlisten();
}

void UI_LevelRank::VisitFields(engine::FieldVisitor& visitor) {
    RankScreen::VisitFields(visitor);
    engine::Field(visitor, "Scrollview", Scrollview);
}
