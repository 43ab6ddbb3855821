#pragma once

// GameObject must be complete where Fields.h is compiled (its object reference fields).
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/core/Math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace engine {

/// Every layer bit set: the mask that matches any layer.
inline constexpr int kAllLayers = -1;

/// How a body moves: driven by forces and contacts, moved only by code, or not at all.
enum class RigidbodyType2D : std::int32_t { Dynamic = 0, Kinematic = 1, Static = 2 };

/// Force: a force in newtons applied over the next step. Impulse: an instant change of momentum
/// (newton-seconds).
enum class ForceMode2D : std::int32_t { Force = 0, Impulse = 1 };

/// Continuous collision keeps a fast body from passing through other moving bodies too.
enum class CollisionDetectionMode2D : std::int32_t { Discrete = 0, Continuous = 1 };

/// Axes a body may not move or turn along; combine with |.
enum class RigidbodyConstraints2D : std::int32_t {
    None = 0,
    FreezePositionX = 1,
    FreezePositionY = 2,
    FreezePosition = 3,
    FreezeRotation = 4,
    FreezeAll = 7,
};

constexpr RigidbodyConstraints2D operator|(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}
constexpr RigidbodyConstraints2D operator&(RigidbodyConstraints2D a, RigidbodyConstraints2D b) {
    return static_cast<RigidbodyConstraints2D>(static_cast<std::int32_t>(a) & static_cast<std::int32_t>(b));
}
constexpr RigidbodyConstraints2D operator~(RigidbodyConstraints2D a) {
    return static_cast<RigidbodyConstraints2D>(~static_cast<std::int32_t>(a) & 7);
}
constexpr bool Has(RigidbodyConstraints2D set, RigidbodyConstraints2D bits) {
    return (set & bits) == bits;
}

/// Surface of a collider: friction (0 = ice) and bounciness (0 = no bounce, 1 = keeps its speed).
/// Two touching surfaces combine as sqrt(f1 * f2) for friction and max(b1, b2) for bounciness.
struct PhysicsMaterial2D {
    float friction = 0.4f;
    float bounciness = 0.0f;

    void VisitFields(FieldVisitor& v) {
        Field(v, "friction", friction);
        Field(v, "bounciness", bounciness);
    }
    bool operator==(const PhysicsMaterial2D&) const = default;
};

/// One point of a contact, in world units. `normal` points from the other collider toward the
/// collider that receives the callback (the direction it is pushed); `separation` is negative
/// while the shapes overlap.
struct ContactPoint2D {
    Vec2 point;
    Vec2 normal;
    float separation = 0;
};

/// An axis-aligned box in world units.
struct Bounds2D {
    Vec2 min;
    Vec2 max;

    Vec2 center() const { return (min + max) * 0.5f; }
    Vec2 size() const { return max - min; }
    bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
};

namespace detail {

/// Where a collider's shapes sit in the frame of the body that carries them: its object's origin
/// and turn relative to the body (radians) and its scale. Shapes are authored in the collider
/// object's own units and mapped through this.
struct ColliderFrame {
    Vec2 origin;
    float angle = 0;
    Vec2 scale{1, 1};

    /// A point in the collider object's units mapped into the body's frame.
    Vec2 Map(Vec2 local) const {
        float c = std::cos(angle), s = std::sin(angle);
        Vec2 p{local.x * scale.x, local.y * scale.y};
        return {origin.x + c * p.x - s * p.y, origin.y + s * p.x + c * p.y};
    }
    /// A length such as a radius: scaled by the larger of the two axis scales.
    float MapLength(float length) const { return length * std::max(std::fabs(scale.x), std::fabs(scale.y)); }
};

} // namespace detail

} // namespace engine
