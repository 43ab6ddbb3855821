#include "game/screens/UI_Level.h"

#include "game/common/AudioMgr.h"
#include "game/core/EventManager.h"
#include "game/core/EventMessageArgs.h"
#include "game/core/GameMain.h"
#include "game/core/GameSetting.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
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

namespace {

constexpr std::string_view kGameStar = "GAMESTAR";
constexpr std::string_view kKeyAdsOver = "KEYADSOVER";

std::int32_t Keys() {
    return SeveCtrl::PlayerInfo()[GameInfo::TheKey];
}

const GameSetting* Setting(const GameMain* main) {
    return main ? main->GameSetting : nullptr;
}

std::string NowText() {
    return std::to_string(GameMain::Now().ticks);
}

/// The ticks of a stored moment; nullopt for text that is none.
std::optional<std::int64_t> ParseTicks(const std::string& text) {
    std::int64_t ticks = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return ticks;
}

/// The first object named `name` below `root`, depth first; null when there is none.
engine::Transform* FindBelow(engine::Transform& root, std::string_view name) {
    for (int i = 0; i < root.ChildCount(); ++i) {
        engine::Transform* child = root.GetChild(i);
        if (child->gameObject().name() == name) {
            return child;
        }
        if (engine::Transform* found = FindBelow(*child, name)) {
            return found;
        }
    }
    return nullptr;
}

void OpenScreen(const GameMain* main, std::string_view name) {
    if (!main || !main->UIMgr) {
        engine::Log::Error(std::string("UI_Level: no screen manager to open ") + std::string(name));
        return;
    }
    main->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, name), true);
}

} // namespace

UI_Level::UI_Level(const UI_Level& other)
    : UIMain(other), Bg(other.Bg), Scroll(other.Scroll), Teach(other.Teach), Key(other.Key), Add(other.Add),
      AddKeyTime(other.AddKeyTime), StartGo(other.StartGo), TiLIPSDA(other.TiLIPSDA), TiLiPS(other.TiLiPS),
      Unit(other.Unit), Level(other.Level) {}

std::string UI_Level::CountText(std::int32_t seconds) {
    return engine::Format("{0}:{1}", GameMain::JudgeSingle(seconds / 60),
                          GameMain::JudgeSingle(seconds % 60));
}

void UI_Level::Awake() {
    UIMain::Awake();
    if (gameMain) {
        gameMain->GetKey();
    }
}

void UI_Level::Start() {
    EventManager::RegisterEvent(kGameStar, this, &UI_Level::GameStart);
    EventManager::RegisterEvent(kKeyAdsOver, this, &UI_Level::Init);
    m_listening = true;
    ShowKey();
    LoadKey();
    auto opened = [self = engine::Ref<UI_Level>(this)] {
        if (!self) {
            return;
        }
        if (self->Scroll) {
            self->Scroll->SetActive(true);
        }
        const auto pass = SelectLevel::ParseLevel(SeveCtrl::PlayerInfoStr()[GameInfoStr::MaxLevelPass]);
        if (self->Teach) {
            // Right after the first chapter: the next one lies a swipe away.
            self->Teach->SetActive(pass.second == 0 && pass.first == 1);
        }
    };
    if (OpenUIAniCtrl* bg = Bg.Get()) {
        bg->Open(opened);
    } else {
        opened();
    }
}

void UI_Level::OnDestroy() {
    Unlisten();
}

void UI_Level::Unlisten() {
    if (m_listening) {
        EventManager::UnRegisterEvent(kGameStar, this, &UI_Level::GameStart);
        EventManager::UnRegisterEvent(kKeyAdsOver, this, &UI_Level::Init);
        m_listening = false;
    }
}

void UI_Level::ShowKey() {
    if (Key) {
        const GameSetting* setting = Setting(gameMain);
        Key->SetText(engine::Format("{0}/{1}", Keys(), setting ? setting->MaxKey : 0));
    }
}

void UI_Level::ShowTime() {
    if (AddKeyTime) {
        AddKeyTime->SetText(CountText(second));
    }
}

void UI_Level::Init(EventMessageArgs*) {
    ShowKey();
    LoadKey();
}

void UI_Level::LoadKey() {
    const GameSetting* setting = Setting(gameMain);
    const std::int32_t keys = Keys();
    const std::int32_t maxAdsKey = setting ? setting->Max_ADSKey : 0;
    const std::int32_t maxKey = setting ? setting->MaxKey : 0;
    if (Add) {
        Add->SetActive(keys < maxAdsKey);
    }
    if (keys >= maxAdsKey) {
        return;
    }
    if (keys < maxKey) {
        const engine::DateTime now = GameMain::Now();
        const auto last = ParseTicks(SeveCtrl::PlayerInfoStr()[GameInfoStr::LastKeyTime]);
        // Whole minutes, not the minute part of the span: a wait past an hour must not wrap
        // round; a clock set back counts as no time gone.
        const std::int64_t elapsed = std::max<std::int64_t>(0, now.ticks - last.value_or(now.ticks));
        const auto span = engine::TimeSpan::FromTicks(elapsed);
        const auto m = static_cast<std::int64_t>(span.TotalMinutes());
        const std::int64_t s = span.Seconds();
        const std::int64_t left = (static_cast<std::int64_t>(setting->KeyTime) - m) * 60 - s;
        second = static_cast<std::int32_t>(std::max<std::int64_t>(left, -1));
        ShowTime();
        StartCountDown();
    } else if (AddKeyTime) {
        AddKeyTime->SetText("00:00");
    }
}

void UI_Level::StartCountDown() {
    // One count-down at a time: a refresh (KEYADSOVER) while one runs would count twice as fast
    // and pay its key twice.
    if (m_countDown) {
        StopRoutine(m_countDown);
    }
    m_counting = true;
    m_countDown = StartRoutine(CoundDown());
}

engine::Routine UI_Level::CoundDown() {
    if (second <= 0) {
        m_counting = false;
        AddAKey();
        co_return;
    }
    while (true) {
        co_await engine::WaitForSeconds(1.0f);
        --second;
        ShowTime();
        if (second <= 0) {
            m_counting = false;
            AddAKey();
            co_return;
        }
    }
}

void UI_Level::AddAKey() {
    const GameSetting* setting = Setting(gameMain);
    const std::int32_t keys = Keys() + 1;
    SeveCtrl::SeveInfo(GameInfo::TheKey, keys);
    ShowKey();
    SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, NowText());
    const std::int32_t keyTime = setting ? setting->KeyTime : 0;
    if (setting && keys < setting->MaxKey) {
        second = keyTime * 60;
        if (AddKeyTime) {
            AddKeyTime->SetText(engine::Format("{0}:{1}", GameMain::JudgeSingle(keyTime), "00"));
        }
        StartCountDown();
    } else if (AddKeyTime) {
        AddKeyTime->SetText("00:00");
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
    Unlisten();
    OpenScreen(gameMain, "LevelPlay");
    Close();
}

bool UI_Level::AuthoringLevel(std::int32_t& units, std::int32_t& level) const {
    auto parse = [](const engine::InputField* field, std::int32_t& out) {
        if (!field) {
            return false;
        }
        const std::string& text = field->text();
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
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
                               GameMain::GetArray(PlayerCtrl::CarRecord));
    }
}

void UI_Level::GetRecord() {
    std::int32_t units = 0;
    std::int32_t level = 0;
    if (!AuthoringLevel(units, level)) {
        return;
    }
    engine::Ref<UI_Level> self(this);
    StartRoutine(RecordCtrl::LoadTeachVideo(
        units, level,
        [self, main = gameMain, units, level](std::optional<std::vector<Tumbrax::AFrameDate>> frames) {
            if (!frames || frames->empty()) {
                engine::Log::Error("读取失败!");
                return;
            }
            PlayerCtrl::CarRecord = GameMain::GetRecord(*frames);
            EventMessageArgs args;
            args.AddOrReplaceMessage("mode", GameMain::GameMode::TeachVideo);
            args.AddOrReplaceMessage("units", units);
            args.AddOrReplaceMessage("level", static_cast<std::uint8_t>(level));
            EventManager::PostEvent("LOOKVIDEOBACK", &args);
            if (self) {
                self->Close();
            }
            OpenScreen(main, "Look");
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
        OpenScreen(gameMain, "USS");
        if (gameMain && gameMain->ICMgr) {
            gameMain->ICMgr->SendEvent("star", InformationCollection::IcSdkEnum::All);
        }
    } else if (name == "btn_AddKey") {
        OpenScreen(gameMain, "ADSTip");
        if (auto* prompt = gameMain && gameMain->UIMgr
                               ? gameMain->UIMgr->GetUIByPath(engine::Format(GameMain::UIPath, "ADSTip"))
                               : nullptr) {
            if (engine::Transform* tip = FindBelow(prompt->transform(), "Tip")) {
                tip->gameObject().SetActive(false);
            }
        }
        if (gameMain && gameMain->ICMgr) {
            gameMain->ICMgr->SendEvent("power", InformationCollection::IcSdkEnum::TESK);
        }
    } else if (name == "Button") {
        std::int32_t units = 0;
        std::int32_t level = 0;
        if (!AuthoringLevel(units, level)) {
            return;
        }
        EventMessageArgs args;
        args.AddOrReplaceMessage("mode", GameMain::GameMode::TeachVideo);
        args.AddOrReplaceMessage("units", units);
        args.AddOrReplaceMessage("level", static_cast<std::uint8_t>(level));
        EventManager::PostEvent("LOOKVIDEOBACK", &args);
        Close();
        OpenScreen(gameMain, "Look");
    } else if (name == "btn_PrevPage" || name == "btn_NextPage") {
        if (auto* list = Scroll ? Scroll->GetComponent<ScrollDa>() : nullptr) {
            list->Turn(name == "btn_NextPage" ? 1 : -1);
        }
    } else if (name == "Button (1)") {
        CreateTeachVideo();
    } else if (name == "Button (2)") {
        GetRecord();
    } else if (name == "Button (3)") {
        PlayerCtrl::CarRecord.clear();
    } else {
        LogUnknownButton(btn);
    }
}

void UI_Level::VisitFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Bg", Bg);
    engine::Field(visitor, "Scroll", Scroll);
    engine::Field(visitor, "Teach", Teach);
    engine::Field(visitor, "Key", Key);
    engine::Field(visitor, "Add", Add);
    engine::Field(visitor, "AddKeyTime", AddKeyTime);
    engine::Field(visitor, "StartGo", StartGo);
    engine::Field(visitor, "TiLIPSDA", TiLIPSDA);
    engine::Field(visitor, "TiLiPS", TiLiPS);
    engine::Field(visitor, "Unit", Unit);
    engine::Field(visitor, "Level", Level);
}
