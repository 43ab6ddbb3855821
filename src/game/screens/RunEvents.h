#pragma once

#include "game/base/EventKey.h"
#include "game/core/GameMain.h"

#include <cstdint>

/// Posts the run event `key` ("GAMESTAR", "REVIVE", "LOOKVIDEOBACK") with the payload the run
/// handlers read: "mode", "units" (int32, the chapter) and "level" (byte, the level or race; a
/// value outside 0..255 is logged and nothing is posted).
void PostRunEvent(EventKey key, GameMain::GameMode mode, std::int32_t units, std::int32_t level);
