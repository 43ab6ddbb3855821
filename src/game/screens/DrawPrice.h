#pragma once

#include <cstdint>
#include <optional>

/// The lottery draw's price, shared by the hall's shop pulse, the shop and the draw pop-up: each
/// draw costs twice the one before, starting at GameSetting.DrawGold.
class DrawPrice {
public:
    DrawPrice() = delete;

    /// 2^drawNum x drawGold in 32-bit integers; nullopt when it does not fit (no gold pays it).
    /// A negative count (a damaged save) counts as 0.
    static std::optional<std::int32_t> Of(std::int32_t drawNum, std::uint16_t drawGold);
    /// The price of the next draw: the saved DrawNum and the game controller's DrawGold; nullopt
    /// without a game controller or its settings.
    static std::optional<std::int32_t> Next();
    /// A draw is possible: some lottery car is still to win and the saved gold pays Next().
    static bool CanDraw();
};
