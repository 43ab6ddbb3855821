#pragma once

#include "game/base/Task.h"

#include <cstdint>

/// Grants a prize of kind `type` and value `value`, the one rule every gift shares (chapter star
/// gifts, tasks, the hall's gift box): Gold adds `value` gold (saturating at the int32 limit);
/// Car owns car `value` and reports the owned cars (GameMain::SendCarSkin, when a game controller
/// exists); Theme owns theme `value`. Everything is saved at once. False, with nothing granted
/// and nothing logged, for a kind outside TaskAward: each caller words its own log line.
bool GrantReward(TaskAward type, std::int32_t value);

/// True for the kinds GrantReward knows.
bool IsKnownReward(TaskAward type);
