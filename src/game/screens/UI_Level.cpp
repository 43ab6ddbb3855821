/*
 * Opens the level selection, waits for a level start and hands over to the play screen, with a few
 * authoring tools for teaching videos beside it. Start registers for the events, fills the key
 * display and lets Bg open; the chapter list appears in the callback that runs once the opening is
 * done. A start event reaches GameStart, which plays the effects, stops listening, opens
 * "LevelPlay" and closes this screen. The authoring buttons that need a level go through
 * AuthoringLevel, and they share PlayerCtrl::Run().CarRecord as the run being stored, loaded or
 * cleared.
 */
#include "game/screens/UI_Level.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/screens/RunEvents.h"
#include "game/screens/ScrollDa.h"
#include "game/screens/SelectLevel.h"
#include "game/screens/UIBurst.h"
#include "game/ui/OpenUIAniCtrl.h"
#include "game/ui/UIMgr.h"
#include "game/world/PlayerCtrl.h"
#include "game/world/RecordCtrl.h"
#include "game/world/RecordType.h"

#include "engine/core/DateTime.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <charconv>

// m_listening is not copied and stays false, so a copy registers for the events in its own Start.
UI_Level::UI_Level(const UI_Level& other)
    : KeyScreen(other), Bg(other.Bg), Scroll(other.Scroll), Teach(other.Teach), StartGo(other.StartGo),
      TiLIPSDA(other.TiLIPSDA), TiLiPS(other.TiLiPS), Unit(other.Unit), Level(other.Level) {}

void UI_Level::Start() {
    EventManager::RegisterEvent(EventKey::GAMESTAR, this, &UI_Level::GameStart);
    EventManager::RegisterEvent(EventKey::KEYADSOVER, this, &UI_Level::Init);
    m_listening = true;
    ShowKey();
    LoadKey();
    // The callback may run after the screen is gone, so it holds a Ref and tests it instead of
    // using a plain this.
    auto opened = [self = engine::Ref<UI_Level>(this)] {
        if (!self) {
            return;
        }
        if (self->Scroll) {
            self->Scroll->SetActive(true);
        }
        // The hint needs exactly the pair {1, 0}: a save that parses to {0, 4} or {1, 1} hides it.
        const auto pass = SelectLevel::ParseLevel(SeveCtrl::PlayerInfoStr()[GameInfoStr::MaxLevelPass]);
        if (self->Teach) {
            // Right after the first chapter: the next one lies a swipe away.
            self->Teach->SetActive(pass.second == 0 && pass.first == 1);
        }
    };
    // Without an animation the callback runs directly; otherwise the chapter list would never be
    // shown.
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open(opened);
    } else {
        opened();
    }
}

void UI_Level::OnDestroy() {
    Unlisten();
}

// Called from GameStart and again from OnDestroy; the flag turns the second call into a no-op.
void UI_Level::Unlisten() {
    if (m_listening) {
        EventManager::UnRegisterEvent(EventKey::GAMESTAR, this, &UI_Level::GameStart);
        EventManager::UnRegisterEvent(EventKey::KEYADSOVER, this, &UI_Level::Init);
        m_listening = false;
    }
}

void UI_Level::GameStart(EventMessageArgs*) {
    if (StartGo) {
        StartGo->gameObject().SetActive(true);
    }
    if (TiLiPS) {
        TiLiPS->gameObject().SetActive(true);
        TiLiPS->Play();
    }
    if (TiLIPSDA) {
        TiLIPSDA->SetActive(true);
    }
    ShowKey();
    if (gameMain && gameMain->AudioMgr && !gameMain->AudioMgr->CurrBackMusic.empty()) {
        gameMain->AudioMgr->Stop(gameMain->AudioMgr->CurrBackMusic, 0);
    }
    // Stops listening before the next screen opens, so another "GAMESTAR" cannot open the play
    // screen a second time while this one closes.
    Unlisten();
    OpenScreen("LevelPlay");
    Close();
}

// Writes units and level only when both fields are valid, so a caller's values stay untouched on
// failure. Typed "3" and "12" give 2 and 11.
bool UI_Level::AuthoringLevel(std::int32_t& units, std::int32_t& level) const {
    auto parse = [](const engine::InputField* field, std::int32_t& out) {
        if (!field) {
            return false;
        }
        const std::string& text = field->text();
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
        // The end check rejects trailing text: "3a" parses as 3 but stops at the "a". Empty text,
        // "0" and numbers too large for 32 bits fail as well.
        return !text.empty() && ec == std::errc() && end == text.data() + text.size() && out >= 1;
    };
    std::int32_t u = 0;
    std::int32_t l = 0;
    if (!parse(Unit.Get(), u) || !parse(Level.Get(), l)) {
        engine::Log::Error("UI_Level: the authoring chapter and level must be numbers from 1");
        return false;
    }
    units = u - 1;
    level = l - 1;
    return true;
}

void UI_Level::CreateTeachVideo() {
    std::int32_t units = 0;
    std::int32_t level = 0;
    if (AuthoringLevel(units, level)) {
        RecordCtrl::SeveRecord(RecordType::TeachVideo, units, level, 255,
                               GameMain::GetArray(PlayerCtrl::Run().CarRecord));
    }
}

void UI_Level::GetRecord() {
    std::int32_t units = 0;
    std::int32_t level = 0;
    if (!AuthoringLevel(units, level)) {
        return;
    }
    // The load finishes later, so the callback keeps self and gameMain separately: self may be
    // gone by then, while main is still needed to open the viewer.
    engine::Ref<UI_Level> self(this);
    StartRoutine(RecordCtrl::LoadTeachVideo(
        units, level,
        [self, main = gameMain, units, level](std::optional<std::vector<Tumbrax::AFrameDate>> frames) {
            // A failed or empty load leaves CarRecord as it was and keeps this screen open.
            if (!frames || frames->empty()) {
                engine::Log::Error("读取失败!");
                return;
            }
            // The record is in place before the event announces the video and before the viewer
            // opens.
            PlayerCtrl::Run().CarRecord = GameMain::GetRecord(*frames);
            PostRunEvent(EventKey::LOOKVIDEOBACK, GameMain::GameMode::TeachVideo, units, level);
            if (self) {
                self->Close();
            }
            // The viewer opens even when this screen is gone by now.
            if (main && main->UIMgr) {
                main->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "Look"), true);
            }
        }));
}

void UI_Level::OnButtonClick(engine::Button& btn) {
    const std::string& name = btn.name();
    if (name == "Next") {
        return;
    }
    if (name == "btn_LevelReturn") {
        if (gameMain) {
            gameMain->OpenHall();
        }
        CloseAfter(Bg.Get());
    } else if (name == "btn_USS") {
        OpenScreen("USS");
        if (gameMain && gameMain->ICMgr) {
            gameMain->ICMgr->SendEvent("star", InformationCollection::IcSdkEnum::All);
        }
    } else if (name == "btn_AddKey") {
        OpenKeyPrompt();
    } else if (name == "Button") {
        std::int32_t units = 0;
        std::int32_t level = 0;
        if (!AuthoringLevel(units, level)) {
            return;
        }
        // Unlike GetRecord, this loads nothing: CarRecord stays as it is and only the mode and
        // level are posted.
        PostRunEvent(EventKey::LOOKVIDEOBACK, GameMain::GameMode::TeachVideo, units, level);
        Close();
        OpenScreen("Look");
    } else if (name == "btn_PrevPage" || name == "btn_NextPage") {
        if (auto* list = Scroll ? Scroll->GetComponent<ScrollDa>() : nullptr) {
            list->Turn(name == "btn_NextPage" ? 1 : -1);
        }
    } else if (name == "Button (1)") {
        CreateTeachVideo();
    } else if (name == "Button (2)") {
        GetRecord();
    } else if (name == "Button (3)") {
        PlayerCtrl::Run().CarRecord.clear();
    } else {
        LogUnknownButton(btn);
    }
}

// VisitKeyFields sits between Teach and StartGo to keep the field order that the header lists.
void UI_Level::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Scroll", Scroll);
    engine::Field(visitor, "Teach", Teach);
    VisitKeyFields(visitor);
    engine::Field(visitor, "StartGo", StartGo);
    engine::Field(visitor, "TiLIPSDA", TiLIPSDA);
    engine::Field(visitor, "TiLiPS", TiLiPS);
    engine::Field(visitor, "Unit", Unit);
    engine::Field(visitor, "Level", Level);
}
