/*
 * Turns a sprite into a textured quad and hands it to the render context. Quad gives the local
 * rectangle for both drawing and bounds, so the two agree, and a missing sprite or texture stops
 * both.
 */
#include "engine/render/SpriteRenderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

#include <utility>

namespace engine {

SpriteRenderer::SpriteRenderer(const SpriteRenderer& other)
    : Renderer(other), m_sprite(other.m_sprite), m_color(other.m_color), m_flipX(other.m_flipX),
      m_flipY(other.m_flipY), m_pixelsPerUnit(other.m_pixelsPerUnit) {}

bool SpriteRenderer::Quad(Vec2& lo, Vec2& hi) const {
    const Sprite* s = m_sprite.asset.get();
    if (!s || !s->texture()) {
        return false;
    }
    float ppu = m_pixelsPerUnit > 0 ? m_pixelsPerUnit : s->pixelsPerUnit();
    // A 200x100 sprite at 100 pixels per unit with pivot (0.5, 0.5) spans (-1, -0.5) to (1, 0.5).
    Vec2 size{s->rect().w / ppu, s->rect().h / ppu};
    lo = {-s->pivot().x * size.x, -s->pivot().y * size.y};
    hi = lo + size;
    return true;
}

bool SpriteRenderer::LocalBounds(Vec3& min, Vec3& max) {
    Vec2 lo, hi;
    if (!Quad(lo, hi)) {
        return false;
    }
    min = Vec3(lo);
    max = Vec3(hi);
    return true;
}

void SpriteRenderer::Render(RenderContext& context) {
    Vec2 lo, hi;
    if (!Quad(lo, hi)) {
        return;
    }
    const Sprite& s = *m_sprite.asset;
    Rect uv = s.UvRect();
    float u0 = uv.x, u1 = uv.Right(), vTop = uv.y, vBottom = uv.Bottom();
    // Only texture coordinates are swapped, so the picture mirrors inside its rectangle and an
    // off-centre pivot does not move the quad.
    if (m_flipX) {
        std::swap(u0, u1);
    }
    if (m_flipY) {
        std::swap(vTop, vBottom);
    }
    Color32 white{};
    // Corners run clockwise from the top left. vTop goes with hi.y because texture rows count down
    // while world y goes up. The vertices stay white; the tint is passed with the draw call.
    MeshVertex v[4] = {{{lo.x, hi.y, 0}, white, {u0, vTop}},
                       {{hi.x, hi.y, 0}, white, {u1, vTop}},
                       {{hi.x, lo.y, 0}, white, {u1, vBottom}},
                       {{lo.x, lo.y, 0}, white, {u0, vBottom}}};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    context.DrawMesh(transform().LocalToWorldMatrix(), v, kIdx, s.texture().get(), MaterialBlend(),
                     Multiply(m_color, MaterialColor(Material::kColor)));
}

void SpriteRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    Field(v, "sprite", m_sprite);
    Field(v, "color", m_color);
    Field(v, "flipX", m_flipX);
    Field(v, "flipY", m_flipY);
    Field(v, "pixelsPerUnit", m_pixelsPerUnit);
}

} // namespace engine
