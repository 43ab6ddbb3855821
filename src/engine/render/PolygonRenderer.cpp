/*
 * Turns a list of 2D points into a triangle mesh: a filled outline cut up by ear clipping, or a
 * band offset to one side of a path. The setters store their values and mark the mesh dirty, and
 * BuildMesh makes it anew before drawing. A change to a shape field that skips MarkMeshDirty would
 * leave the old mesh on screen. Render sends an untextured fill out as one polygon and leaves the
 * rest to MeshRenderer.
 */
#include "engine/render/PolygonRenderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Twice the signed area of triangle abc, positive when it runs counter-clockwise with y up: (0,0),
// (1,0), (0,1) gives 1.
float Cross(Vec2 a, Vec2 b, Vec2 c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
    // A zero counts as neither sign, so a point on an edge is inside, and either winding of abc
    // works.
    bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

} // namespace

PolygonRenderer::PolygonRenderer(const PolygonRenderer& other)
    : MeshRenderer(other), m_points(other.m_points), m_shape(other.m_shape), m_thickness(other.m_thickness),
      m_color(other.m_color), m_color2(other.m_color2), m_gradient(other.m_gradient) {
    MarkMeshDirty();
}

void PolygonRenderer::SetPoints(std::vector<Vec2> points) {
    m_points = std::move(points);
    MarkMeshDirty();
}

void PolygonRenderer::SetShape(PolygonShape shape) {
    m_shape = shape;
    MarkMeshDirty();
}

void PolygonRenderer::SetThickness(float t) {
    m_thickness = t;
    MarkMeshDirty();
}

void PolygonRenderer::SetColor(Color c) {
    m_color = c;
    MarkMeshDirty();
}

void PolygonRenderer::SetGradient(Color top, Color bottom) {
    m_color = top;
    m_color2 = bottom;
    m_gradient = true;
    MarkMeshDirty();
}

// Turning the gradient off keeps m_color2, so turning it on again restores the same blend.
void PolygonRenderer::SetUseGradient(bool on) {
    m_gradient = on;
    MarkMeshDirty();
}

void PolygonRenderer::BuildMesh() {
    // Both builders append, so they need an empty mesh; with too few points it stays empty.
    m_mesh = Mesh{};
    if (m_shape == PolygonShape::Fill) {
        BuildFill();
    } else {
        BuildStrip();
    }
}

void PolygonRenderer::BuildFill() {
    std::vector<Vec2> pts = m_points;
    // A closing point equal to the first adds nothing.
    if (pts.size() > 1 && pts.front() == pts.back()) {
        pts.pop_back();
    }
    int n = static_cast<int>(pts.size());
    if (n < 3) {
        return;
    }
    float minY = pts[0].y, maxY = pts[0].y;
    float area = 0;
    for (int i = 0; i < n; ++i) {
        minY = std::min(minY, pts[i].y);
        maxY = std::max(maxY, pts[i].y);
        const Vec2& a = pts[i];
        const Vec2& b = pts[(i + 1) % n];
        // Shoelace sum: twice the signed area, of which only the sign is used, to tell the
        // winding.
        area += a.x * b.y - b.x * a.y;
    }
    for (const Vec2& p : pts) {
        // Runs from 0 at the highest point to 1 at the lowest; an outline of no height takes 0,
        // avoiding a division by zero.
        float t = maxY > minY ? (maxY - p.y) / (maxY - minY) : 0.0f;
        m_mesh.vertices.push_back(Vec3(p));
        m_mesh.colors.push_back(m_gradient ? Color::Lerp(m_color, m_color2, t) : m_color);
    }
    // Ear clipping on a counter-clockwise copy of the indices.
    std::vector<int> ring(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        // Only the indices are reversed for a clockwise outline. The vertices keep the outline's
        // order, which Render relies on.
        ring[static_cast<std::size_t>(i)] = area >= 0 ? i : n - 1 - i;
    }
    int guard = 0;
    while (ring.size() > 3 && guard < n * n) {
        ++guard;
        bool clipped = false;
        int m = static_cast<int>(ring.size());
        for (int i = 0; i < m; ++i) {
            int ia = ring[static_cast<std::size_t>((i + m - 1) % m)];
            int ib = ring[static_cast<std::size_t>(i)];
            int ic = ring[static_cast<std::size_t>((i + 1) % m)];
            Vec2 a = pts[static_cast<std::size_t>(ia)], b = pts[static_cast<std::size_t>(ib)],
                 c = pts[static_cast<std::size_t>(ic)];
            if (Cross(a, b, c) <= 0) {
                continue; // reflex or flat corner
            }
            bool empty = true;
            for (int k = 0; k < m && empty; ++k) {
                int ik = ring[static_cast<std::size_t>(k)];
                if (ik == ia || ik == ib || ik == ic) {
                    continue;
                }
                if (InTriangle(pts[static_cast<std::size_t>(ik)], a, b, c)) {
                    empty = false;
                }
            }
            if (!empty) {
                continue;
            }
            m_mesh.triangles.insert(m_mesh.triangles.end(), {ia, ib, ic});
            // Cutting the ear drops its tip b. The positions and m are stale after this, so the
            // scan starts over.
            ring.erase(ring.begin() + i);
            clipped = true;
            break;
        }
        if (!clipped) {
            break; // self-intersecting outline: draw what could be cut
        }
    }
    if (ring.size() == 3) {
        m_mesh.triangles.insert(m_mesh.triangles.end(), {ring[0], ring[1], ring[2]});
    }
}

void PolygonRenderer::BuildStrip() {
    const auto& p = m_points;
    int n = static_cast<int>(p.size());
    if (n < 2) {
        return;
    }
    std::vector<Vec2> normals(static_cast<std::size_t>(n));
    auto segNormal = [&](int i) {
        // The direction turned clockwise: a segment along (1, 0) gives (0, -1), below the path.
        Vec2 d = (p[static_cast<std::size_t>(i + 1)] - p[static_cast<std::size_t>(i)]).Normalized();
        return Vec2{d.y, -d.x};
    };
    for (int i = 0; i < n; ++i) {
        // An end point has one segment, which serves as both neighbours, so the band is cut square
        // there.
        Vec2 na = i > 0 ? segNormal(i - 1) : segNormal(0);
        Vec2 nb = i < n - 1 ? segNormal(i) : segNormal(n - 2);
        Vec2 m = (na + nb).Normalized();
        // The normals cancel out where the path doubles straight back, leaving no bisector.
        if (m.SqrLength() == 0) {
            m = nb;
        }
        // Mitre: keep the band's width across sharp joints, capped so spikes stay short.
        float cosHalf = std::max(0.25f, Vec2::Dot(m, nb));
        normals[static_cast<std::size_t>(i)] = m * (m_thickness / cosHalf);
    }
    Color far = m_gradient ? m_color2 : m_color;
    for (int i = 0; i < n; ++i) {
        Vec2 top = p[static_cast<std::size_t>(i)];
        m_mesh.vertices.push_back(Vec3(top));
        m_mesh.colors.push_back(m_color);
        m_mesh.vertices.push_back(Vec3(top + normals[static_cast<std::size_t>(i)]));
        m_mesh.colors.push_back(far);
    }
    for (int i = 0; i + 1 < n; ++i) {
        // Point i owns vertices 2i on the path and 2i + 1 on the far edge, so the first segment
        // gives triangles 0, 1, 2 and 2, 1, 3.
        int t0 = i * 2, b0 = t0 + 1, t1 = t0 + 2, b1 = t0 + 3;
        m_mesh.triangles.insert(m_mesh.triangles.end(), {t0, b0, t1, t1, b0, b1});
    }
}

void PolygonRenderer::Render(RenderContext& context) {
    auto material = sharedMaterial();
    if (m_shape != PolygonShape::Fill || (material && material->mainTexture())) {
        MeshRenderer::Render(context);
        return;
    }
    // The mesh's vertices are the outline in order: a filled outline is drawn as one polygon.
    Prepare();
    context.DrawPolygon(transform().LocalToWorldMatrix(), drawVertices(), drawTriangles(), MaterialBlend(),
                        MaterialColor(Material::kColor), m_gradient);
}

void PolygonRenderer::VisitFields(FieldVisitor& v) {
    // Goes past MeshRenderer's version, as the mesh is derived from the fields below.
    Renderer::VisitFields(v);
    Field(v, "points", m_points);
    Field(v, "shape", m_shape);
    Field(v, "thickness", m_thickness);
    Field(v, "color", m_color);
    Field(v, "color2", m_color2);
    Field(v, "gradient", m_gradient);
    // The visitor may have written new values into the fields.
    MarkMeshDirty();
}

} // namespace engine
