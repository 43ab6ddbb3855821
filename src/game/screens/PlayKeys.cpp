/*
 * Reads, checks and spends the saved key count; nothing is cached here, so each call works from
 * the current save.
 */
#include "game/screens/PlayKeys.h"

#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"
#include "game/ui/UIMgr.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <string>

namespace PlayKeys {

std::int32_t Owned() {
    return SeveCtrl::PlayerInfo()[GameInfo::TheKey];
}

bool HaveOrAsk(GameMain* main) {
    if (Owned() > 0) {
        return true;
    }
    if (main && main->UIMgr) {
        main->UIMgr->CreateUIByPath(engine::Format(GameMain::UIPath, "ADSTip"), true);
    } else {
        engine::Log::Error("no screen manager to open the key prompt");
    }
    return false;
}

void Spend(const GameMain* main) {
    const std::int32_t keys = Owned();
    const GameSetting* setting = main ? main->GameSetting : nullptr;
    // Tested before the count drops, because only leaving the full count starts the clock: with a
    // MaxKey of 5, going from 5 to 4 stamps the time, while 4 to 3 keeps the earlier stamp.
    if (setting && keys == static_cast<std::int32_t>(setting->MaxKey)) {
        SeveCtrl::SeveInfoStr(GameInfoStr::LastKeyTime, std::to_string(GameMain::Now().ticks));
    }
    // There is no floor at 0, so callers must have had true from HaveOrAsk first.
    SeveCtrl::SeveInfo(GameInfo::TheKey, keys - 1);
}

} // namespace PlayKeys
