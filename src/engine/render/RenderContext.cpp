/*
 * Turns triangles in a mesh's own space into pixel-space vertex and index lists for one camera and
 * passes each draw to Graphics in a single call. DrawMesh moves vertices to camera space, then
 * either projects them all once or, when some lie in front of the near plane, works triangle by
 * triangle through Emit and EmitClipped. DrawPolygon starts the same way but falls back to
 * DrawMesh when filling by rows would not be exact. Both share the scratch vectors m_cam, m_out
 * and m_idx, so what they hold lasts only until the next draw.
 */
#include "engine/render/RenderContext.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// `plain` means the tint is white, tested once per draw by the caller; the byte colour then skips
// the trip to float and back.
Color32 Tinted(Color32 c, const Color& tint, bool plain) {
    if (plain) {
        return c;
    }
    return Color32::From(Multiply(c.ToColor(), tint));
}

} // namespace

// Returns the index of the vertex just added, for use in m_idx. In a perspective view the caller
// must already have kept or clipped `v` to z >= nearZ.
int RenderContext::Emit(const CamVertex& v) {
    m_out.push_back({m_view.ToPixels(v.p), Color32::From(v.c), v.uv});
    return static_cast<int>(m_out.size()) - 1;
}

// Walks the three edges, keeping corners inside and adding a point where an edge crosses the
// plane. With near 1 and corner depths 3, 3, -1, both crossings have t = 0.5 and the result is a
// quad.
void RenderContext::EmitClipped(const CamVertex (&tri)[3]) {
    // Sutherland-Hodgman against z = near; a triangle gives at most a quad.
    float nearZ = m_view.nearZ;
    CamVertex poly[4];
    int n = 0;
    for (int i = 0; i < 3; ++i) {
        const CamVertex& a = tri[i];
        const CamVertex& b = tri[(i + 1) % 3];
        bool ain = a.p.z >= nearZ, bin = b.p.z >= nearZ;
        if (ain) {
            poly[n++] = a;
        }
        if (ain != bin) {
            // One end is inside and the other outside, so the depths differ and the divisor is not
            // zero.
            float t = (nearZ - a.p.z) / (b.p.z - a.p.z);
            CamVertex m;
            m.p = Vec3::Lerp(a.p, b.p, t);
            // Pinned to the plane, since rounding in the Lerp could leave the point slightly in
            // front of it.
            m.p.z = nearZ;
            m.c = Color::Lerp(a.c, b.c, t);
            m.uv = Vec2::Lerp(a.uv, b.uv, t);
            if (n < 4) {
                poly[n++] = m;
            }
        }
    }
    if (n < 3) {
        return;
    }
    // Fans out from the first point, keeping the winding: a quad gives (0, 1, 2) and (0, 2, 3).
    int first = Emit(poly[0]);
    int prev = Emit(poly[1]);
    for (int i = 2; i < n; ++i) {
        int cur = Emit(poly[i]);
        m_idx.insert(m_idx.end(), {first, prev, cur});
        prev = cur;
    }
}

void RenderContext::DrawMesh(const Mat4& localToWorld, std::span<const MeshVertex> vertices,
                             std::span<const int> indices, const Texture* texture, BlendMode blend,
                             Color tint) {
    if (vertices.empty() || indices.size() < 3) {
        return;
    }
    if (tint.a <= 0 && blend != BlendMode::Opaque) {
        return;
    }
    Mat4 m = m_view.worldToCamera * localToWorld;
    m_cam.resize(vertices.size());
    float minZ = 1e30f;
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        m_cam[i] = m.MultiplyPoint(vertices[i].position);
        minZ = std::min(minZ, m_cam[i].z);
    }
    bool plain = tint == Color::White();
    m_out.clear();
    m_idx.clear();
    int count = static_cast<int>(vertices.size());
    // Here m_out matches `vertices` one to one, so the mesh's indices are used unchanged and
    // shared corners are projected once.
    if (m_view.orthographic || minZ >= m_view.nearZ) {
        m_out.resize(vertices.size());
        for (std::size_t i = 0; i < vertices.size(); ++i) {
            m_out[i] = {m_view.ToPixels(m_cam[i]), Tinted(vertices[i].color, tint, plain), vertices[i].uv};
        }
        m_idx.reserve(indices.size());
        // One or two indices left over at the end are ignored: 7 indices give two triangles.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            int a = indices[i], b = indices[i + 1], c = indices[i + 2];
            if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
                continue; // a bad index in authored data is skipped, not read
            }
            m_idx.insert(m_idx.end(), {a, b, c});
        }
    } else {
        // Clipping creates new vertices, so each triangle emits its own corners and gets fresh
        // indices. Colours stay in float until Emit, so cut edges interpolate before rounding to
        // bytes.
        for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
            int id[3] = {indices[i], indices[i + 1], indices[i + 2]};
            if (std::any_of(std::begin(id), std::end(id), [&](int x) { return x < 0 || x >= count; })) {
                continue;
            }
            CamVertex tri[3];
            bool allIn = true, allOut = true;
            for (int k = 0; k < 3; ++k) {
                tri[k] = {m_cam[id[k]], Multiply(vertices[id[k]].color.ToColor(), tint), vertices[id[k]].uv};
                bool in = tri[k].p.z >= m_view.nearZ;
                allIn = allIn && in;
                allOut = allOut && !in;
            }
            if (allOut) {
                continue;
            }
            if (allIn) {
                int a = Emit(tri[0]), b = Emit(tri[1]), c = Emit(tri[2]);
                m_idx.insert(m_idx.end(), {a, b, c});
            } else {
                EmitClipped(tri);
            }
        }
    }
    if (!m_idx.empty()) {
        m_graphics.DrawTriangles(texture, m_out, m_idx, blend);
    }
}

void RenderContext::DrawPolygon(const Mat4& localToWorld, std::span<const MeshVertex> ring,
                                std::span<const int> triangles, BlendMode blend, Color tint,
                                bool verticalGradient) {
    if (ring.size() < 3 || triangles.size() < 3 || (tint.a <= 0 && blend != BlendMode::Opaque)) {
        return;
    }
    const Mat4 m = m_view.worldToCamera * localToWorld;
    // Rows hold one colour each only when the shape's own y runs straight down the picture: its x
    // axis level and at one depth, its plane facing the camera.
    bool rows = true;
    if (verticalGradient) {
        const Vec3 ax = m.MultiplyVector({1, 0, 0}), ay = m.MultiplyVector({0, 1, 0});
        // The tolerance grows with the shape's scale: ax.x = 2 allows a slope of 2e-5. The floor
        // keeps it above zero for a collapsed axis.
        const float scale = std::max(std::fabs(ax.x), 1e-6f);
        rows =
            std::fabs(ax.y) <= scale * 1e-5f &&
            (m_view.orthographic || (std::fabs(ax.z) <= scale * 1e-5f && std::fabs(ay.z) <= scale * 1e-5f));
    }
    m_cam.resize(ring.size());
    // Stops at the first corner in front of the near plane, leaving m_cam partly filled; DrawMesh
    // then computes it afresh.
    for (std::size_t i = 0; i < ring.size() && rows; ++i) {
        m_cam[i] = m.MultiplyPoint(ring[i].position);
        rows = m_view.orthographic || m_cam[i].z >= m_view.nearZ;
    }
    if (!rows) {
        DrawMesh(localToWorld, ring, triangles, nullptr, blend, tint);
        return;
    }
    const bool plain = tint == Color::White();
    m_out.resize(ring.size());
    for (std::size_t i = 0; i < ring.size(); ++i) {
        m_out[i] = {m_view.ToPixels(m_cam[i]), Tinted(ring[i].color, tint, plain), ring[i].uv};
    }
    m_idx.clear();
    const int count = static_cast<int>(ring.size());
    for (std::size_t i = 0; i + 2 < triangles.size(); i += 3) {
        int a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        if (a < 0 || b < 0 || c < 0 || a >= count || b >= count || c >= count) {
            continue; // a bad index in authored data is skipped, not read
        }
        m_idx.insert(m_idx.end(), {a, b, c});
    }
    if (!m_idx.empty()) {
        m_graphics.FillPolygon(m_out, m_idx, blend);
    }
}

} // namespace engine
