/*
 * Packs a run's mode, chapter and level into message arguments and posts them under the given key.
 */
#include "game/screens/RunEvents.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

void PostRunEvent(EventKey key, GameMain::GameMode mode, std::int32_t units, std::int32_t level) {
    // Checked before the level is narrowed to a byte, where 256 would turn into 0 and name a
    // different level.
    if (level < 0 || level > 255) {
        engine::Log::Error(engine::Format("{0}: level {1} is no level index", key.Text(), level));
        return;
    }
    EventMessageArgs args;
    args.AddOrReplaceMessage("mode", mode);
    args.AddOrReplaceMessage("units", units);
    args.AddOrReplaceMessage("level", static_cast<std::uint8_t>(level));
    EventManager::PostEvent(key, &args);
}
