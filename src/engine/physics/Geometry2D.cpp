/*
 * Prepares point lists for shape building: it welds close points, finds convex hulls and splits
 * outlines into convex pieces. DecomposeConvex first has CleanOutline put the corners in
 * counter-clockwise order, which the sign tests on Cross depend on. An outline that is already
 * convex and small enough passes through whole; otherwise ears are clipped off as triangles and
 * MergePieces joins these again across shared edges. Until the last step pieces are lists of
 * indices into the cleaned points, so shared corners can be matched exactly. Nothing is kept
 * between calls.
 */
#include "engine/physics/Geometry2D.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace engine::detail {

namespace {

// Twice the signed area of the triangle o, a, b: positive for a left turn, negative for a right
// turn, 0 when the three are in line. For (0,0), (2,0), (0,1) it is 2 * 1 - 0 * 0 = 2.
float Cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/// Distance of `p` from the line through a and b (from a when they coincide).
float LineDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 d = b - a;
    float len = d.Length();
    if (len < 1e-12f) {
        return (p - a).Length();
    }
    return std::fabs(Cross(a, b, p)) / len;
}

// Needs a, b, c counter-clockwise; in a clockwise triangle an inner point gives negative values
// and counts as outside.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    // Inclusive: a corner lying on the ear's edge blocks the ear, so pieces never overlap.
    return Cross(a, b, p) >= 0 && Cross(b, c, p) >= 0 && Cross(c, a, p) >= 0;
}

/// True when segments ab and cd cross at a point inside both.
bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    float d1 = Cross(a, b, c), d2 = Cross(a, b, d), d3 = Cross(c, d, a), d4 = Cross(c, d, b);
    // The signs must differ strictly, so segments that only touch at an end or lie along each
    // other do not count as crossing.
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

bool CrossesItself(const std::vector<Vec2>& pts) {
    std::size_t n = pts.size();
    for (std::size_t i = 0; i < n; ++i) {
        // Starts at i + 2 because neighbouring edges share a corner. Every other pair is tested,
        // so the cost grows with the square of the corner count.
        for (std::size_t j = i + 2; j < n; ++j) {
            if (i == 0 && j == n - 1) {
                continue; // neighbours through the closing edge
            }
            if (SegmentsCross(pts[i], pts[(i + 1) % n], pts[j], pts[(j + 1) % n])) {
                return true;
            }
        }
    }
    return false;
}

bool ConvexCorners(const std::vector<Vec2>& pts, const std::vector<int>& poly) {
    std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = pts[static_cast<std::size_t>(poly[(i + n - 1) % n])];
        Vec2 b = pts[static_cast<std::size_t>(poly[i])];
        Vec2 c = pts[static_cast<std::size_t>(poly[(i + 1) % n])];
        // A flat corner (0) passes; only a right turn fails.
        if (Cross(a, b, c) < 0) {
            return false;
        }
    }
    return true;
}

/// P holds the edge u -> v and Q the edge v -> u: the union without that shared edge.
std::vector<int> MergeAlong(const std::vector<int>& p, const std::vector<int>& q, int u, int v) {
    // The result has np + nq - 2 corners. With p = {0, 1, 2}, q = {0, 2, 3}, u = 2 and v = 0, p
    // gives 0, 1, 2 and q adds 3.
    std::vector<int> out;
    std::size_t np = p.size(), nq = q.size();
    std::size_t iv = static_cast<std::size_t>(std::find(p.begin(), p.end(), v) - p.begin());
    for (std::size_t k = 0; k < np; ++k) {
        out.push_back(p[(iv + k) % np]); // v ... u
    }
    std::size_t iu = static_cast<std::size_t>(std::find(q.begin(), q.end(), u) - q.begin());
    for (std::size_t k = 1; k + 1 < nq; ++k) {
        out.push_back(q[(iu + k) % nq]); // strictly between u and v
    }
    return out;
}

void MergePieces(const std::vector<Vec2>& pts, std::vector<std::vector<int>>& polys, int maxVertices) {
    std::vector<bool> alive(polys.size(), true);
    bool changed = true;
    while (changed) {
        changed = false;
        // Built anew after each merge, since the old entries still name the absorbed piece. Each
        // merge leaves one piece fewer alive, so the loop ends.
        std::map<std::pair<int, int>, std::size_t> edges;
        for (std::size_t i = 0; i < polys.size(); ++i) {
            if (!alive[i]) {
                continue;
            }
            const auto& poly = polys[i];
            for (std::size_t k = 0; k < poly.size(); ++k) {
                // Edges are keyed with their direction: two counter-clockwise neighbours run along
                // a shared edge in opposite ways, so the partner is found under {v, u}.
                edges[{poly[k], poly[(k + 1) % poly.size()]}] = i;
            }
        }
        for (std::size_t i = 0; i < polys.size() && !changed; ++i) {
            if (!alive[i]) {
                continue;
            }
            for (std::size_t k = 0; k < polys[i].size(); ++k) {
                int u = polys[i][k];
                int v = polys[i][(k + 1) % polys[i].size()];
                auto it = edges.find({v, u});
                if (it == edges.end() || it->second == i || !alive[it->second]) {
                    continue;
                }
                std::vector<int> merged = MergeAlong(polys[i], polys[it->second], u, v);
                if (static_cast<int>(merged.size()) > maxVertices || !ConvexCorners(pts, merged)) {
                    continue;
                }
                polys[i] = std::move(merged);
                // Only marked, because erasing would shift the indices that polys and alive share.
                alive[it->second] = false;
                changed = true;
                break;
            }
        }
    }
    std::vector<std::vector<int>> kept;
    for (std::size_t i = 0; i < polys.size(); ++i) {
        if (alive[i]) {
            kept.push_back(std::move(polys[i]));
        }
    }
    polys = std::move(kept);
}

} // namespace

// Shoelace sum, twice the area: positive when counter-clockwise, 0 for an empty outline. The unit
// square from (0,0) through (1,0) gives 0 + 1 + 1 + 0 = 2.
float SignedArea2(std::span<const Vec2> outline) {
    float sum = 0;
    std::size_t n = outline.size();
    for (std::size_t i = 0; i < n; ++i) {
        Vec2 a = outline[i];
        Vec2 b = outline[(i + 1) % n];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Monotone chain over the sorted points; the hull comes out counter-clockwise from the leftmost
// point. Fewer than three distinct points come back as they are, and points on one line leave just
// the two ends, so the result can have under three corners.
std::vector<Vec2> ConvexHull(std::span<const Vec2> points, float weld) {
    std::vector<Vec2> unique;
    for (Vec2 p : points) {
        bool seen = std::any_of(unique.begin(), unique.end(),
                                [&](Vec2 q) { return (p - q).SqrLength() < weld * weld; });
        if (!seen) {
            unique.push_back(p);
        }
    }
    if (unique.size() < 3) {
        return unique;
    }
    std::sort(unique.begin(), unique.end(),
              [](Vec2 a, Vec2 b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<Vec2> hull(2 * unique.size());
    std::size_t k = 0;
    for (Vec2 p : unique) { // lower half
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    // Keeps the upper half from popping the lower one, whose last point, the rightmost, also
    // starts the upper half.
    std::size_t lower = k + 1;
    for (std::size_t i = unique.size() - 1; i-- > 0;) { // upper half
        Vec2 p = unique[i];
        while (k >= lower && Cross(hull[k - 2], hull[k - 1], p) <= 0) {
            --k;
        }
        hull[k++] = p;
    }
    // The upper half ends on the starting point again; that repeat is cut off.
    hull.resize(k - 1);
    return hull;
}

std::vector<Vec2> CleanOutline(std::span<const Vec2> outline, float weld) {
    std::vector<Vec2> pts;
    for (Vec2 p : outline) {
        if (pts.empty() || (p - pts.back()).SqrLength() >= weld * weld) {
            pts.push_back(p);
        }
    }
    // The outline closes by itself, so end points that repeat the first one would make an edge of
    // almost no length.
    while (pts.size() > 1 && (pts.front() - pts.back()).SqrLength() < weld * weld) {
        pts.pop_back();
    }
    if (SignedArea2(pts) < 0) {
        std::reverse(pts.begin(), pts.end());
    }
    // Flat corners and spikes that fold straight back carry no area.
    bool removed = true;
    // Removing a corner can make its neighbours flat, so passes repeat until one removes nothing.
    while (removed && pts.size() >= 3) {
        removed = false;
        for (std::size_t i = 0; i < pts.size() && pts.size() >= 3; ++i) {
            std::size_t n = pts.size();
            Vec2 a = pts[(i + n - 1) % n], b = pts[i], c = pts[(i + 1) % n];
            if (LineDistance(b, a, c) < weld * 0.5f) {
                pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
                // Looks at the same slot again, now holding the next corner. At i = 0 the unsigned
                // value wraps and the loop's ++i brings it back to 0.
                --i;
            }
        }
    }
    return pts.size() >= 3 ? pts : std::vector<Vec2>{};
}

// Returns false with no pieces when too few corners survive cleaning. It also returns false when
// the outline crosses itself or clipping gets stuck, but then pieces can still hold the part that
// was cut.
bool DecomposeConvex(std::span<const Vec2> outline, int maxVertices, float weld,
                     std::vector<std::vector<Vec2>>& pieces) {
    pieces.clear();
    std::vector<Vec2> pts = CleanOutline(outline, weld);
    if (pts.size() < 3) {
        return false;
    }
    std::vector<int> ring(pts.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        ring[i] = static_cast<int>(i);
    }
    if (static_cast<int>(pts.size()) <= maxVertices && ConvexCorners(pts, ring)) {
        pieces.push_back(pts);
        return true;
    }

    std::vector<std::vector<int>> polys;
    // Checked up front, as a crossing outline may still offer ears to clip.
    bool simple = !CrossesItself(pts);
    std::size_t start = 0;
    while (ring.size() > 3) {
        std::size_t m = ring.size();
        bool clipped = false;
        for (std::size_t k = 0; k < m && !clipped; ++k) {
            std::size_t i = (start + k) % m;
            int a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
            Vec2 pa = pts[static_cast<std::size_t>(a)], pb = pts[static_cast<std::size_t>(b)],
                 pc = pts[static_cast<std::size_t>(c)];
            // A reflex or flat corner cannot be an ear.
            if (Cross(pa, pb, pc) <= 0) {
                continue;
            }
            bool empty = true;
            for (int j : ring) {
                if (j == a || j == b || j == c) {
                    continue;
                }
                Vec2 p = pts[static_cast<std::size_t>(j)];
                if (p == pa || p == pb || p == pc) {
                    continue; // the outline touches itself at this corner
                }
                if (InTriangle(p, pa, pb, pc)) {
                    empty = false;
                    break;
                }
            }
            if (!empty) {
                continue;
            }
            polys.push_back({a, b, c});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            // Goes on at the corner after the removed one, so the cuts move around the ring.
            // Cutting index 4 of 5 leaves 4 corners, and 4 % 4 wraps to 0.
            start = i % ring.size();
            clipped = true;
        }
        if (clipped) {
            continue;
        }
        // No ear: a corner left flat by earlier cuts can go (it carries no area); otherwise the
        // outline crosses itself.
        bool dropped = false;
        // One flat corner is dropped, then ears are tried again. Each round shortens the ring or
        // breaks off, so the outer loop ends.
        for (std::size_t i = 0; i < m; ++i) {
            Vec2 pa = pts[static_cast<std::size_t>(ring[(i + m - 1) % m])];
            Vec2 pb = pts[static_cast<std::size_t>(ring[i])];
            Vec2 pc = pts[static_cast<std::size_t>(ring[(i + 1) % m])];
            if (LineDistance(pb, pa, pc) < weld * 0.5f) {
                ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
                dropped = true;
                break;
            }
        }
        if (!dropped) {
            simple = false;
            break;
        }
    }
    if (ring.size() == 3 && simple) {
        Vec2 pa = pts[static_cast<std::size_t>(ring[0])], pb = pts[static_cast<std::size_t>(ring[1])],
             pc = pts[static_cast<std::size_t>(ring[2])];
        // A last triangle without area is left out.
        if (Cross(pa, pb, pc) > 0) {
            polys.push_back(ring);
        }
    }
    MergePieces(pts, polys, maxVertices);
    for (const auto& poly : polys) {
        std::vector<Vec2> piece;
        piece.reserve(poly.size());
        for (int i : poly) {
            piece.push_back(pts[static_cast<std::size_t>(i)]);
        }
        pieces.push_back(std::move(piece));
    }
    return simple;
}

std::vector<Vec2> CleanChain(std::span<const Vec2> points, float minDistance) {
    std::vector<Vec2> out;
    for (Vec2 p : points) {
        // Measured from the last kept point, not the previous one, so tiny steps add up: with
        // minDistance 1, x = 0, 0.6, 1.2 keeps 0 and 1.2. A final point too close to the last kept
        // one is dropped.
        if (out.empty() || (p - out.back()).SqrLength() > minDistance * minDistance) {
            out.push_back(p);
        }
    }
    return out;
}

} // namespace engine::detail
