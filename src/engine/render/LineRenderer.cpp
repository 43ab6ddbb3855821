/*
 * Turns a list of points into two flat triangle strips, a solid core and a wider halo that fades
 * to transparent at its edges. Setters that change the shape only clear the built flag; the next
 * bounds query or draw then runs the rebuild once and keeps the result. Colours stay out of the
 * geometry and are multiplied in at draw time, so changing them needs no rebuild.
 */
#include "engine/render/LineRenderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

// Built geometry and its flag are left out, so the copy starts unbuilt and makes its own on first
// use.
LineRenderer::LineRenderer(const LineRenderer& other)
    : Renderer(other), m_positions(other.m_positions), m_width(other.m_width), m_color(other.m_color),
      m_glowColor(other.m_glowColor), m_glowWidth(other.m_glowWidth), m_loop(other.m_loop),
      m_useWorldSpace(other.m_useWorldSpace) {}

void LineRenderer::SetPositions(std::vector<Vec3> positions) {
    m_positions = std::move(positions);
    m_built = false;
}

void LineRenderer::SetPosition(int index, Vec3 p) {
    if (index >= 0 && index < positionCount()) {
        m_positions[static_cast<std::size_t>(index)] = p;
        m_built = false;
    }
}

void LineRenderer::SetWidth(float w) {
    m_width = w;
    m_built = false;
}

void LineRenderer::SetGlowWidth(float w) {
    m_glowWidth = w;
    m_built = false;
}

void LineRenderer::SetLoop(bool loop) {
    m_loop = loop;
    m_built = false;
}

void LineRenderer::Build() {
    m_built = true;
    m_core.clear();
    m_glow.clear();
    m_coreIdx.clear();
    m_glowIdx.clear();
    std::vector<Vec3> pts;
    for (const Vec3& p : m_positions) {
        if (pts.empty() || !(pts.back() == p)) {
            pts.push_back(p); // repeated points have no direction
        }
    }
    // A loop whose list repeats its first point at the end (A, B, C, A) would get a zero-length
    // closing segment, so the repeat is dropped.
    if (m_loop && pts.size() > 2 && pts.front() == pts.back()) {
        pts.pop_back();
    }
    int n = static_cast<int>(pts.size());
    // Inverted limits let the first point set both ends. With fewer than two points they stay
    // inverted, and LocalBounds returns false because there are no indices.
    m_min = {1e30f, 1e30f, 1e30f};
    m_max = {-1e30f, -1e30f, -1e30f};
    if (n < 2) {
        return;
    }
    // Two points stay an open line even with loop set, since closing them would draw the same
    // segment twice.
    bool closed = m_loop && n > 2;
    auto dir = [&](int i) { // direction of the segment from point i to the next
        const Vec3& a = pts[static_cast<std::size_t>(i)];
        const Vec3& b = pts[static_cast<std::size_t>((i + 1) % n)];
        return (b - a).xy().Normalized();
    };
    float half = std::max(0.0f, m_width) * 0.5f;
    float reach = half + std::max(0.0f, m_glowWidth);
    Color32 white{};
    Color32 clear{255, 255, 255, 0};
    for (int i = 0; i < n; ++i) {
        Vec2 dIn, dOut;
        if (closed) {
            dIn = dir((i + n - 1) % n);
            dOut = dir(i);
        } else {
            // The ends of an open line have one neighbouring segment, which serves as both
            // directions and gives a square cut.
            dIn = i > 0 ? dir(i - 1) : dir(0);
            dOut = i < n - 1 ? dir(i) : dir(n - 2);
        }
        Vec2 nIn{-dIn.y, dIn.x}, nOut{-dOut.y, dOut.x};
        Vec2 m = (nIn + nOut).Normalized();
        // When the line turns straight back, the two normals cancel out and leave no direction to
        // offset along.
        if (m.SqrLength() == 0) {
            m = nOut;
        }
        // Mitre joint, limited so a hairpin does not shoot out a spike.
        float k = 1.0f / std::max(0.3f, Vec2::Dot(m, nOut));
        Vec3 p = pts[static_cast<std::size_t>(i)];
        // At a right-angle turn the dot product is about 0.707, so k is 1.414 and a width of 0.1
        // offsets by 0.0707, keeping both segments at full width. The 0.3 floor caps k at about
        // 3.33.
        Vec3 off = Vec3(m * (half * k));
        Vec3 offGlow = Vec3(m * (reach * k));
        m_core.push_back({p + off, white, {0, 0}});
        m_core.push_back({p - off, white, {0, 1}});
        m_glow.push_back({p + offGlow, clear, {0, 0}});
        m_glow.push_back({p, white, {0, 0.5f}});
        m_glow.push_back({p - offGlow, clear, {0, 1}});
        // The halo edge reaches at least as far as the core edge, so its points alone bound both
        // strips.
        for (const Vec3& q : {p + offGlow, p - offGlow}) {
            m_min = {std::min(m_min.x, q.x), std::min(m_min.y, q.y), std::min(m_min.z, q.z)};
            m_max = {std::max(m_max.x, q.x), std::max(m_max.y, q.y), std::max(m_max.z, q.z)};
        }
    }
    int segments = closed ? n : n - 1;
    for (int i = 0; i < segments; ++i) {
        int j = (i + 1) % n;
        int a = i * 2, b = j * 2;
        // Two core vertices per point give a stride of 2: segment 0 of an open line uses triangles
        // 0, 1, 2 and 2, 1, 3. The halo has three per point, hence the stride of 3 and four
        // triangles.
        m_coreIdx.insert(m_coreIdx.end(), {a, a + 1, b, b, a + 1, b + 1});
        int g = i * 3, h = j * 3;
        m_glowIdx.insert(m_glowIdx.end(),
                         {g, g + 1, h, h, g + 1, h + 1, g + 1, g + 2, h + 1, h + 1, g + 2, h + 2});
    }
}

bool LineRenderer::LocalBounds(Vec3& min, Vec3& max) {
    if (!m_built) {
        Build();
    }
    min = m_min;
    max = m_max;
    return !m_coreIdx.empty();
}

bool LineRenderer::WorldBounds(Vec3& min, Vec3& max) {
    if (!m_useWorldSpace) {
        return Renderer::WorldBounds(min, max);
    }
    return LocalBounds(min, max);
}

void LineRenderer::Render(RenderContext& context) {
    if (!m_built) {
        Build();
    }
    if (m_coreIdx.empty()) {
        return;
    }
    Mat4 m = m_useWorldSpace ? Mat4{} : transform().LocalToWorldMatrix();
    Color glow = Multiply(m_glowColor, MaterialColor(Material::kGlowColor));
    // The halo goes first so that the core is drawn over it.
    if (m_glowWidth > 0 && glow.a > 0) {
        context.DrawMesh(m, m_glow, m_glowIdx, nullptr, BlendMode::Additive, glow);
    }
    if (m_width > 0) {
        context.DrawMesh(m, m_core, m_coreIdx, nullptr, MaterialBlend(),
                         Multiply(m_color, MaterialColor(Material::kColor)));
    }
}

void LineRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    Field(v, "positions", m_positions);
    Field(v, "width", m_width);
    Field(v, "color", m_color);
    Field(v, "glowColor", m_glowColor);
    Field(v, "glowWidth", m_glowWidth);
    Field(v, "loop", m_loop);
    Field(v, "useWorldSpace", m_useWorldSpace);
    // Visiting can change fields without going through the setters, so the geometry must be
    // rebuilt.
    m_built = false;
}

} // namespace engine
