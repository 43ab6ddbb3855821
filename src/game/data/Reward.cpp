#include "game/data/Reward.h"

#include "game/base/GameControl.h"
#include "game/data/SeveCtrl.h"

#include <limits>

// Must list the same kinds as the switch in GrantReward.
bool IsKnownReward(TaskAward type) {
    return type == TaskAward::Gold || type == TaskAward::Car || type == TaskAward::Theme;
}

bool GrantReward(TaskAward type, std::int32_t value) {
    switch (type) {
    case TaskAward::Gold: {
        // Widened: a large prize on a large purse must not wrap into debt.
        const std::int64_t sum = static_cast<std::int64_t>(SeveCtrl::PlayerInfo()[GameInfo::Gold]) + value;
        constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
        SeveCtrl::SeveInfo(GameInfo::Gold, static_cast<std::int32_t>(sum < lo ? lo : sum > hi ? hi : sum));
        return true;
    }
    case TaskAward::Car:
        SeveCtrl::SeveCar(value);
        if (GameControl* game = GameControl::Current()) {
            game->SendCarSkin();
        }
        return true;
    case TaskAward::Theme:
        SeveCtrl::SeveTheme(value);
        return true;
    }
    return false;
}
