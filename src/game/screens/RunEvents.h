#pragma once

#include "game/core/GameMain.h"

#include <cstdint>
#include <string_view>

/// Posts the run event `name` ("GAMESTAR", "REVIVE", "LOOKVIDEOBACK") with the payload the run
/// handlers read: "mode", "units" (int32, the chapter) and "level" (byte, the level or race; a
/// value outside 0..255 is logged and nothing is posted).
void PostRunEvent(std::string_view name, GameMain::GameMode mode, std::int32_t units, std::int32_t level);
