/*
 * Shows the player's keys and runs the timer that earns the next one. LoadKey works out the wait
 * from the saved LastKeyTime, puts it in `second` and starts CoundDown, which lowers it once per
 * second. When it reaches zero, AddAKey saves the key with a new moment and starts the next round
 * until MaxKey is reached. The keys are read back from the saved player info for each display, so
 * a new count must be saved before ShowKey is called.
 */
#include "game/screens/KeyScreen.h"

#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/ui/UIMgr.h"

#include "engine/core/DateTime.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace {

std::int32_t Keys() {
    return SeveCtrl::PlayerInfo()[GameInfo::TheKey];
}

// Null without a game main, so callers replace each limit they need with 0.
const GameSetting* Setting(const GameMain* main) {
    return main ? main->GameSetting : nullptr;
}

/// The ticks of a stored moment; nullopt for text that is none.
std::optional<std::int64_t> ParseTicks(const std::string& text) {
    std::int64_t ticks = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), ticks);
    // from_chars stops at the first character it cannot use, so comparing `end` with the text's
    // end is what rejects a text such as "12a".
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return ticks;
}

/// The first object named `name` below `root`, depth first; null when there is none.
engine::Transform* FindBelow(engine::Transform& root, std::string_view name) {
    // `root` itself is not tested. A child is compared before its own descendants, and its whole
    // branch is searched before the next sibling.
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

} // namespace

KeyScreen::KeyScreen(const KeyScreen& other)
    : UIMain(other), Key(other.Key), Add(other.Add), AddKeyTime(other.AddKeyTime) {}

std::string KeyScreen::CountText(std::int32_t seconds) {
    // For example, 125 seconds are split into 2 minutes and 5 seconds. Minutes are not carried
    // into hours, so 3600 seconds give 60 minutes.
    return engine::Format("{0}:{1}", GameMain::JudgeSingle(seconds / 60),
                          GameMain::JudgeSingle(seconds % 60));
}

void KeyScreen::Awake() {
    UIMain::Awake();
    if (gameMain) {
        gameMain->GetKey();
    }
}

void KeyScreen::VisitKeyFields(engine::FieldVisitor& visitor) {
    engine::Field(visitor, "Key", Key);
    engine::Field(visitor, "Add", Add);
    engine::Field(visitor, "AddKeyTime", AddKeyTime);
}

void KeyScreen::ShowKey() {
    if (Key) {
        const GameSetting* setting = Setting(gameMain);
        Key->SetText(engine::Format("{0}/{1}", Keys(), setting ? setting->MaxKey : 0));
    }
}

void KeyScreen::ShowTime() {
    if (AddKeyTime) {
        AddKeyTime->SetText(CountText(second));
    }
}

void KeyScreen::Init(EventMessageArgs*) {
    ShowKey();
    LoadKey();
}

void KeyScreen::LoadKey() {
    const GameSetting* setting = Setting(gameMain);
    const std::int32_t keys = Keys();
    const std::int32_t maxAdsKey = setting ? setting->Max_ADSKey : 0;
    const std::int32_t maxKey = setting ? setting->MaxKey : 0;
    if (Add) {
        Add->SetActive(keys < maxAdsKey);
    }
    // Without settings both limits are 0, so a count of 0 or more returns here, before
    // `setting->KeyTime` is read below.
    if (keys >= maxAdsKey) {
        return;
    }
    if (keys < maxKey) {
        const engine::DateTime now = GameMain::Now();
        // A missing or unreadable moment falls back to `now`, which gives no elapsed time and
        // therefore the full wait.
        const auto last = ParseTicks(SeveCtrl::PlayerInfoStr()[GameInfoStr::LastKeyTime]);
        // Whole minutes, not the minute part of the span: a wait past an hour must not wrap
        // round; a clock set back counts as no time gone.
        const std::int64_t elapsed = std::max<std::int64_t>(0, now.ticks - last.value_or(now.ticks));
        const auto span = engine::TimeSpan::FromTicks(elapsed);
        const auto m = static_cast<std::int64_t>(span.TotalMinutes());
        const std::int64_t s = span.Seconds();
        // KeyTime is in minutes. With a KeyTime of 10 and 3 minutes 20 seconds gone, this is (10 -
        // 3) * 60 - 20 = 400 seconds.
        const std::int64_t left = (static_cast<std::int64_t>(setting->KeyTime) - m) * 60 - s;
        // After a long absence `left` can be far below zero. The floor of -1 keeps it within 32
        // bits and still counts as due, because CoundDown pays at 0 or less.
        second = static_cast<std::int32_t>(std::max<std::int64_t>(left, -1));
        ShowTime();
        StartCountDown();
    } else if (AddKeyTime) {
        AddKeyTime->SetText("00:00");
    }
}

void KeyScreen::StartCountDown() {
    // One count-down at a time: a refresh (KEYADSOVER) while one runs would count twice as fast
    // and pay its key twice.
    if (m_countDown) {
        StopRoutine(m_countDown);
    }
    m_counting = true;
    m_countDown = StartRoutine(CoundDown());
}

engine::Routine KeyScreen::CoundDown() {
    // The wait was already over when the count-down started, so the key is paid without waiting
    // another second.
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
            // Cleared before AddAKey, because AddAKey may start the next count-down, which sets
            // the flag again.
            m_counting = false;
            AddAKey();
            co_return;
        }
    }
}

void KeyScreen::AddAKey() {
    const GameSetting* setting = Setting(gameMain);
    const std::int32_t keys = Keys() + 1;
    SeveCtrl::SeveInfo(GameInfo::TheKey, keys);
    ShowKey();
    // The next wait is measured from this moment, so a later LoadKey resumes the count-down
    // instead of starting it afresh.
    SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(GameMain::Now().ticks));
    const std::int32_t keyTime = setting ? setting->KeyTime : 0;
    if (setting && keys < setting->MaxKey) {
        // A key was just paid, so the new wait is the whole KeyTime and needs no calculation from
        // the saved moment.
        second = keyTime * 60;
        if (AddKeyTime) {
            AddKeyTime->SetText(engine::Format("{0}:{1}", GameMain::JudgeSingle(keyTime), "00"));
        }
        StartCountDown();
    } else if (AddKeyTime) {
        AddKeyTime->SetText("00:00");
    }
}

void KeyScreen::OpenScreen(std::string_view name) {
    if (!gameMain || !gameMain->UIMgr) {
        engine::Log::Error(std::string("no screen manager to open ") + std::string(name));
        return;
    }
    gameMain->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, name), true);
}

void KeyScreen::OpenKeyPrompt() {
    OpenScreen("ADSTip");
    // The prompt is looked up by the same path OpenScreen used, so this has to follow the opening.
    // If no prompt or no "Tip" object is found, the hiding is skipped and the event below is still
    // sent.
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
}
