#pragma once

#include <cstdint>

class GameMain;

/// The key a level or racing run costs, one rule for every button that starts, retries or moves
/// on to a run: without a key the key advertisement prompt opens and nothing is spent.
namespace PlayKeys {

/// Keys the player owns (saved GameInfo::TheKey).
std::int32_t Owned();
/// True when the player owns a key; otherwise opens "UI/UI_ADSTip" through `main` (may be null:
/// logged) and returns false.
bool HaveOrAsk(GameMain* main);
/// Spends one key (saved); at the full MaxKey count the regeneration clock starts from now
/// (LastKeyTime), as it only runs below the maximum.
void Spend(const GameMain* main);

} // namespace PlayKeys
