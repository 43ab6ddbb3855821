/*
 * Chooses the words of a tip and times how long they stay. Text maps a tip type to a random tuning
 * entry, a fixed line or the payload itself, and Seed gives a number for its random draws. Age
 * counts the showing time, but the isTip flag and the timer belong to the caller, as nothing is
 * stored here.
 */
#include "game/screens/TipText.h"

#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"

#include <vector>

namespace TipLine {

namespace {

/// A random entry of `list`; empty (logged) when the tuning has none.
std::string Pick(const std::vector<std::string>* list, std::string_view what, std::int32_t seed) {
    if (!list || list->empty()) {
        std::string line = "tip line: no ";
        line += what;
        line += " to show";
        engine::Log::Warning(line);
        return {};
    }
    const std::int32_t i = GameMain::RangeInt(0, static_cast<std::int32_t>(list->size()), seed);
    if (i < 0 || static_cast<std::size_t>(i) >= list->size()) {
        return list->front();
    }
    return (*list)[static_cast<std::size_t>(i)];
}

/// The text of a "prop" tip's payload: text as it is, numbers written out.
std::string TextOf(const std::any* num) {
    if (!num) {
        return {};
    }
    // any_cast on a pointer gives null for another type, so each cast is also the type test; a
    // payload of none of these types ends as empty text.
    if (const auto* s = std::any_cast<std::string>(num)) {
        return *s;
    }
    if (const auto* i = std::any_cast<std::int32_t>(num)) {
        return std::to_string(*i);
    }
    if (const auto* f = std::any_cast<float>(num)) {
        // std::to_string writes six decimals: 1.5f becomes "1.500000".
        return std::to_string(*f);
    }
    return {};
}

} // namespace

std::optional<std::string> Text(std::string_view type, const std::any* num, const GameSetting* setting,
                                std::int32_t seed) {
    if (type == "r") {
        const auto* turns = num ? std::any_cast<std::int32_t>(num) : nullptr;
        if (turns && *turns == 2) {
            return std::string("Rotate 720");
        }
        return Pick(setting ? &setting->RotateTips : nullptr, "RotateTips", seed);
    }
    if (type == "f") {
        return Pick(setting ? &setting->FlyTips : nullptr, "FlyTips", seed);
    }
    if (type == "r&f") {
        return Pick(setting ? &setting->FAndR : nullptr, "FAndR", seed);
    }
    if (type == "prop") {
        // A sign names its text in the language tables; a text of its own is shown as it is.
        std::string key = TextOf(num);
        // The table is asked first, so the prefix matters just for a key it does not know:
        // "sign.x" then gives an empty text, while "Hello" is returned unchanged.
        if (const std::string* text = setting ? setting->SignFor(key) : nullptr) {
            return *text;
        }
        if (key.starts_with(kSignPrefix)) {
            engine::Log::Warning("tip line: no text for the sign \"" + key + "\"");
            return std::string();
        }
        return key;
    }
    return std::nullopt;
}

std::int32_t Seed() {
    return static_cast<std::int32_t>(engine::Time::GameTime());
}

void Age(bool& isTip, float& tipT, float dt, engine::Text* tip) {
    if (!isTip) {
        return;
    }
    tipT += dt;
    // The test is strict: with steps of 0.5 the timer stands at 2.0 after four calls and the tip
    // clears on the fifth.
    if (tipT > kSeconds) {
        tipT = 0;
        isTip = false;
        if (tip) {
            tip->SetText("");
        }
    }
}

} // namespace TipLine
