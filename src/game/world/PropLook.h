#pragma once

#include "engine/core/Math.h"

#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class ParticleBurst;
} // namespace engine
class PropCtrl;

/// The neon looks of props, moving obstacles and the time wall that come without a drawing of
/// their own: glowing outlines (a pale core in a saturated halo, bright enough for the bloom)
/// sized to the object's colliders, built once as child objects named kLookName. Obstacles take
/// the theme colour of the map material. Shapes are in the owner's local units.
class PropLook {
public:
    PropLook() = delete;

    /// Name of the child objects that carry a built look.
    static constexpr std::string_view kLookName = "NeonLook";
    /// Name of the pickup burst built for star and key props.
    static constexpr std::string_view kBurstName = "NeonBurst";

    /// True when `object` or anything below it (inactive too) draws something.
    static bool HasLook(const engine::GameObject& object);

    /// The look of the prop's kind (none for tips, tutorial steps and untyped props) and, for a
    /// star or key prop without an effect, a pickup burst that becomes its `Star`.
    static void DressProp(PropCtrl& prop);
    /// Outlines and dark fills of the obstacle's solid colliders.
    static void DressObstacle(engine::GameObject& obstacle);
    /// Gives the obstacle's built look the current theme colour (nothing for a look of its own).
    static void Retint(engine::GameObject& obstacle);
    /// A tall glowing gate over the wall's trigger.
    static void DressTimeWall(engine::GameObject& wall);

    /// The theme's glow colour: "_GlowColor" of GameMain::MapMat, else a neon magenta.
    static engine::Color ThemeColor();

    // Outlines, in local units (exposed for tests and for tools that draw the same shapes).
    /// A five-pointed star around `centre` with outer radius `r`, closed.
    static std::vector<engine::Vec3> StarPoints(engine::Vec2 centre, float r);
    /// A circle of `segments` points, closed.
    static std::vector<engine::Vec3> CirclePoints(engine::Vec2 centre, float r, int segments = 28);
};
