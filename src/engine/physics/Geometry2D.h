#pragma once

#include "engine/core/Math.h"

#include <span>
#include <vector>

namespace engine::detail {

/// Twice the signed area of a closed outline (positive when counter-clockwise).
float SignedArea2(std::span<const Vec2> outline);

/// The convex hull of `points`, counter-clockwise, with points closer than `weld` merged and
/// collinear points left out. Fewer than 3 points when the points span no area.
std::vector<Vec2> ConvexHull(std::span<const Vec2> points, float weld);

/// A closed outline without repeated (closer than `weld`) or collinear corners, counter-clockwise.
std::vector<Vec2> CleanOutline(std::span<const Vec2> outline, float weld);

/// Splits a simple closed outline (either winding) into convex pieces of at most `maxVertices`
/// corners each, counter-clockwise: ear clipping, then neighbouring pieces merged while they stay
/// convex. Returns false when the outline crosses itself or folds back; the pieces then cover
/// what could be cut.
bool DecomposeConvex(std::span<const Vec2> outline, int maxVertices, float weld,
                     std::vector<std::vector<Vec2>>& pieces);

/// An open chain without points closer than `minDistance` to the one before.
std::vector<Vec2> CleanChain(std::span<const Vec2> points, float minDistance);

} // namespace engine::detail
