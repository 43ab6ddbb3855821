#pragma once

#include "engine/core/Math.h"
#include "engine/physics/PhysicsTypes.h"

#include <box2d/box2d.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine::detail {

/// Turns a collider's geometry, given in its object's local units, into Box2D shapes in the frame
/// of the body that carries it. Everything is checked here, because Box2D asserts (aborts) on
/// degenerate polygons and on chain points closer than its linear slop: a piece that would be
/// refused is left out with a warning naming the object.
class ShapeBuilder {
public:
    static constexpr int kMaxPolygonPoints = 1024;
    static constexpr int kMaxChainPoints = 65536;

    ShapeBuilder(const ColliderFrame& frame, std::string_view owner) : m_frame(frame), m_owner(owner) {}

    const ColliderFrame& frame() const { return m_frame; }

    /// A circle (centre and radius in local units).
    void AddCircle(Vec2 center, float radius);
    /// The convex hull of `points` (a box's corners), rounded by `radius` (world units).
    void AddConvex(std::span<const Vec2> points, float radius);
    /// A closed outline, concave allowed, split into convex pieces.
    void AddPolygon(std::span<const Vec2> outline);
    /// An open chain of segments that collides on both sides, rounded by `radius`.
    void AddChain(std::span<const Vec2> points, float radius);

    /// The shapes built, for fixtures.
    std::vector<const b2Shape*> Shapes() const;

private:
    bool Map(std::span<const Vec2> local, std::vector<Vec2>& out, std::string_view what);
    bool AddPiece(std::span<const Vec2> mapped, float radius);
    void Warn(std::string_view what) const;

    ColliderFrame m_frame;
    std::string m_owner;
    std::vector<b2CircleShape> m_circles;
    std::vector<b2PolygonShape> m_polygons;
    std::vector<std::unique_ptr<b2ChainShape>> m_chains;
};

} // namespace engine::detail
