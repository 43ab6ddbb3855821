#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine {
class Text;
}
struct GameSetting;

/// The tip line both play screens show for a "SHOW_TIP" event.
namespace TipLine {

/// Signs of the tracks name their text by a key starting with this.
inline constexpr std::string_view kSignPrefix = "sign.";

/// Seconds a tip stays on the tip line.
inline constexpr float kSeconds = 2.0f;

/// The tip for `type` ("r", "f", "r&f", "prop") with its "num" payload (may be null): "r" with
/// 2 turns is "Rotate 720", else random entries of RotateTips / FlyTips / FAndR drawn with
/// GameMain::RangeInt seeded by `seed`; "prop" is the sign its payload names in the
/// tuning's Signs (empty, logged, for an unknown "sign." key), or the payload written out. Nullopt for an
/// unknown type; an empty text (logged) when the tuning (may be null) has no entry to draw.
std::optional<std::string> Text(std::string_view type, const std::any* num, const GameSetting* setting,
                                std::int32_t seed);

/// The seed of the random entry: the game clock's whole seconds.
std::int32_t Seed();

/// Ages a showing tip by `dt`: past kSeconds it clears `tip` (may be null) and `isTip`.
void Age(bool& isTip, float& tipT, float dt, engine::Text* tip);

} // namespace TipLine
