/*
 * Turns the level tuning into pages, then picks the opening page from saved data, so the list must
 * be filled before scrolling.
 */
#include "game/screens/ScrollDa.h"

#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/screens/SelectLevel.h"

#include "engine/core/Log.h"

#include <algorithm>

void ScrollDa::Start() {
    const GameMain* main = GameMain::Ins;
    if (!main || !main->LevelSetting) {
        engine::Log::Error("ScrollDa: no level tuning to list");
        return;
    }
    const auto& units = main->LevelSetting->Units;
    SetScrollViewItems(units);
    const auto current = SelectLevel::ParseLevel(SeveCtrl::PlayerInfoStr()[GameInfoStr::CurrLevel]);
    const int last = static_cast<int>(units.size()) - 1;
    // With 3 chapters a saved "7_0" opens page 2. An empty list makes last -1; raising it to 0
    // keeps the clamp bounds in order.
    ScrollToItem(std::clamp(current.first, 0, std::max(last, 0)));
}
