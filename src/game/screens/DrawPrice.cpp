#include "game/screens/DrawPrice.h"

#include "game/base/GameSetting.h"
#include "game/core/GameMain.h"
#include "game/data/SeveCtrl.h"

#include <limits>

std::optional<std::int32_t> DrawPrice::Of(std::int32_t drawNum, std::uint16_t drawGold) {
    // 2^30 x 1 is the largest power that fits; beyond, or once the product overflows, the price
    // cannot be paid (a wrapped price would turn negative and pay the player for drawing).
    const std::int32_t shift = drawNum < 0 ? 0 : drawNum;
    if (shift > 30) {
        return drawGold == 0 ? std::optional<std::int32_t>(0) : std::nullopt;
    }
    const std::int32_t power = std::int32_t{1} << shift;
    if (drawGold != 0 && power > std::numeric_limits<std::int32_t>::max() / drawGold) {
        return std::nullopt;
    }
    return power * static_cast<std::int32_t>(drawGold);
}

std::optional<std::int32_t> DrawPrice::Next() {
    const GameMain* main = GameMain::Ins;
    if (!main || !main->GameSetting) {
        return std::nullopt;
    }
    return Of(SeveCtrl::PlayerInfo()[GameInfo::DrawNum], main->GameSetting->DrawGold);
}

bool DrawPrice::CanDraw() {
    const auto price = Next();
    return price && !SeveCtrl::IsHaveAllLotteryCars() && SeveCtrl::PlayerInfo()[GameInfo::Gold] >= *price;
}
