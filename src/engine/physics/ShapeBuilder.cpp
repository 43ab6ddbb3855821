/*
 * Maps a collider's points and radii through its frame, checks them and stores the results as
 * Box2D circles, polygons and chains. Convex shapes and the pieces of a cut outline share one path
 * that takes the hull, tests it and fills in the polygon's fields directly; chains are thinned and
 * then built twice. Input that fails a check is dropped with a warning and the builder stays
 * usable, so a collider can end up with fewer shapes than it asked for, or none. The pointers
 * handed out at the end lead into the builder's own lists.
 */
#include "engine/physics/ShapeBuilder.h"

#include "engine/core/Log.h"
#include "engine/physics/Geometry2D.h"

#include <algorithm>
#include <cmath>

namespace engine::detail {

namespace {

// Box2D merges polygon corners closer than half its linear slop; we weld the same way before it
// sees them, and refuse pieces too thin to carry a mass.
constexpr float kWeld = 0.5f * b2_linearSlop;
// Compared with half of SignedArea2, in the body frame after mapping, so a shape large in local
// units can still fail once it is scaled down.
constexpr float kMinArea = 1e-5f;
constexpr float kMinRadius = 1e-4f;
// Consecutive chain points must be farther apart than the linear slop.
constexpr float kChainSpacing = 1.01f * b2_linearSlop;

bool Finite(Vec2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}

b2Vec2 B2(Vec2 v) {
    return {v.x, v.y};
}

} // namespace

void ShapeBuilder::Warn(std::string_view what) const {
    Log::Warning("collider on " + m_owner + ": " + std::string(what));
}

// Stops at the first non-finite point and returns false with out only partly filled, so callers
// must give up on the whole shape then. The test comes after mapping, which also catches finite
// input that overflows in the frame.
bool ShapeBuilder::Map(std::span<const Vec2> local, std::vector<Vec2>& out, std::string_view what) {
    out.clear();
    out.reserve(local.size());
    for (Vec2 p : local) {
        Vec2 m = m_frame.Map(p);
        if (!Finite(m)) {
            Warn(std::string(what) + " has a point that is not a finite number; left out");
            return false;
        }
        out.push_back(m);
    }
    return true;
}

void ShapeBuilder::AddCircle(Vec2 center, float radius) {
    Vec2 c = m_frame.Map(center);
    float r = m_frame.MapLength(radius);
    // The finite test on r is needed beside the minimum: a NaN compares false with kMinRadius and
    // would slip through. Zero and negative radii fail the minimum.
    if (!Finite(c) || !std::isfinite(r) || r < kMinRadius) {
        Warn("circle radius " + std::to_string(r) + " is too small or not a number; left out");
        return;
    }
    b2CircleShape shape;
    shape.m_p = B2(c);
    shape.m_radius = r;
    m_circles.push_back(shape);
}

// Returns false without a warning, because AddPolygon may lose one sliver and still keep the rest;
// the callers decide what to report.
bool ShapeBuilder::AddPiece(std::span<const Vec2> mapped, float radius) {
    std::vector<Vec2> hull = ConvexHull(mapped, kWeld);
    // The upper bound guards the fixed-size vertex and normal arrays filled below. The signed area
    // must be positive, so only a counter-clockwise hull passes, which the normals rely on.
    if (hull.size() < 3 || hull.size() > static_cast<std::size_t>(b2_maxPolygonVertices) ||
        SignedArea2(hull) * 0.5f < kMinArea) {
        return false;
    }
    b2PolygonShape shape;
    for (int i = 0; i < b2_maxPolygonVertices; ++i) {
        shape.m_vertices[i].SetZero();
        shape.m_normals[i].SetZero();
    }
    int n = static_cast<int>(hull.size());
    shape.m_count = n;
    for (int i = 0; i < n; ++i) {
        shape.m_vertices[i] = B2(hull[static_cast<std::size_t>(i)]);
    }
    for (int i = 0; i < n; ++i) {
        b2Vec2 edge = shape.m_vertices[(i + 1) % n] - shape.m_vertices[i];
        // Crossing with 1 turns the edge a quarter turn clockwise, which points outward on a
        // counter-clockwise hull: a bottom edge (1, 0) gives (0, -1).
        shape.m_normals[i] = b2Cross(edge, 1.0f);
        shape.m_normals[i].Normalize();
    }
    // Area-weighted centroid of a fan from the first corner (as Box2D computes it).
    b2Vec2 s = shape.m_vertices[0];
    b2Vec2 c(0, 0);
    float area = 0;
    // For a unit square from (0, 0), the two triangles have area 0.5 each and add (1/3, 1/6) and
    // (1/6, 1/3), so c is (0.5, 0.5) over an area of 1. The area check above keeps the later
    // division away from zero.
    for (int i = 1; i + 1 < n; ++i) {
        b2Vec2 e1 = shape.m_vertices[i] - s;
        b2Vec2 e2 = shape.m_vertices[i + 1] - s;
        float a = 0.5f * b2Cross(e1, e2);
        area += a;
        c += (a / 3.0f) * (e1 + e2);
    }
    shape.m_centroid = (1.0f / area) * c + s;
    // The radius never goes below Box2D's own polygon skin; a non-finite one counts as zero and so
    // falls back to that skin.
    shape.m_radius = std::max(b2_polygonRadius, std::isfinite(radius) ? radius : 0.0f);
    m_polygons.push_back(shape);
    return true;
}

void ShapeBuilder::AddConvex(std::span<const Vec2> points, float radius) {
    std::vector<Vec2> mapped;
    if (!Map(points, mapped, "shape")) {
        return;
    }
    if (!AddPiece(mapped, radius)) {
        Warn("shape spans no area; left out");
    }
}

void ShapeBuilder::AddPolygon(std::span<const Vec2> outline) {
    if (outline.size() > static_cast<std::size_t>(kMaxPolygonPoints)) {
        Warn("polygon has " + std::to_string(outline.size()) + " points, more than " +
             std::to_string(kMaxPolygonPoints) + "; left out");
        return;
    }
    std::vector<Vec2> mapped;
    if (!Map(outline, mapped, "polygon")) {
        return;
    }
    std::vector<std::vector<Vec2>> pieces;
    // Passing Box2D's vertex limit and the same weld distance as AddPiece keeps the cut in step
    // with the checks each piece meets next.
    bool simple = DecomposeConvex(mapped, b2_maxPolygonVertices, kWeld, pieces);
    int added = 0;
    for (const auto& piece : pieces) {
        added += AddPiece(piece, 0.0f) ? 1 : 0;
    }
    // A crossing outline is reported even if none of its pieces was accepted. A simple outline
    // that loses some pieces but keeps one gives no warning.
    if (!simple && !pieces.empty()) {
        Warn("polygon outline crosses itself; only the part that could be cut is used");
    } else if (added == 0) {
        Warn("polygon spans no area; left out");
    }
}

void ShapeBuilder::AddChain(std::span<const Vec2> points, float radius) {
    if (points.size() > static_cast<std::size_t>(kMaxChainPoints)) {
        Warn("edge has " + std::to_string(points.size()) + " points, more than " +
             std::to_string(kMaxChainPoints) + "; left out");
        return;
    }
    std::vector<Vec2> mapped;
    if (!Map(points, mapped, "edge")) {
        return;
    }
    std::vector<Vec2> pts = CleanChain(mapped, kChainSpacing);
    // At least two points must remain, since the end points below are computed from v[1] and
    // v[v.size() - 2].
    if (pts.size() < 2) {
        Warn("edge needs two points farther apart than " + std::to_string(kChainSpacing) + "; left out");
        return;
    }
    float skin = std::max(b2_polygonRadius, std::isfinite(radius) ? radius : 0.0f);
    // Box2D's chains collide on one side only (the right of their direction); the same chain in
    // both directions collides on both, and each keeps the smooth passage over its joints.
    for (int pass = 0; pass < 2; ++pass) {
        std::vector<b2Vec2> v;
        v.reserve(pts.size());
        for (Vec2 p : pts) {
            v.push_back(B2(p));
        }
        if (pass == 1) {
            std::reverse(v.begin(), v.end());
        }
        // The ends continue straight on, so nothing catches on the first or last joint.
        b2Vec2 prev = v[0] + (v[0] - v[1]);
        b2Vec2 next = v.back() + (v.back() - v[v.size() - 2]);
        auto chain = std::make_unique<b2ChainShape>();
        // CreateChain copies the points, so v may go at the end of the pass. The chain owns that
        // copy and frees it when destroyed, which is why chains are held by pointer and not by
        // value in the list.
        chain->CreateChain(v.data(), static_cast<int32>(v.size()), prev, next);
        chain->m_radius = skin;
        m_chains.push_back(std::move(chain));
    }
}

// The pointers stay good only while the builder lives and no further shape is added, because a
// growing list moves its circles or polygons. Call it after the last Add.
std::vector<const b2Shape*> ShapeBuilder::Shapes() const {
    std::vector<const b2Shape*> out;
    out.reserve(m_circles.size() + m_polygons.size() + m_chains.size());
    for (const auto& c : m_circles) {
        out.push_back(&c);
    }
    for (const auto& p : m_polygons) {
        out.push_back(&p);
    }
    for (const auto& c : m_chains) {
        out.push_back(c.get());
    }
    return out;
}

} // namespace engine::detail
