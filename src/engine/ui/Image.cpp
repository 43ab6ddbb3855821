/*
 * Turns a sprite, or a plain colour, into the triangles of a picture element. OnPopulateMesh picks
 * one of three paths: a single quad, a nine-slice grid, or a partial fill made of a cut quad or a
 * triangle fan. The setters only store a value and mark the vertices dirty, so several changes in
 * a row cost one rebuild when the mesh is next fetched. All drawing reads the active sprite, in
 * which an override hides the authored sprite without replacing it.
 */
#include "engine/ui/Image.h"

#include "engine/core/Fields.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Holds a reference, so values read through the visitor land directly in the image's own border.
struct Image::BorderRecord {
    Borders& b;
    void VisitFields(FieldVisitor& v) {
        Field(v, "left", b.left);
        Field(v, "top", b.top);
        Field(v, "right", b.right);
        Field(v, "bottom", b.bottom);
    }
};

// The override sprite is runtime state and isn't copied; the copy shows the authored sprite.
Image::Image(const Image& other)
    : Graphic(other), m_sprite(other.m_sprite), m_type(other.m_type),
      m_preserveAspect(other.m_preserveAspect), m_fillCenter(other.m_fillCenter), m_border(other.m_border),
      m_pixelsPerUnitMultiplier(other.m_pixelsPerUnitMultiplier), m_fillMethod(other.m_fillMethod),
      m_fillOrigin(other.m_fillOrigin), m_fillAmount(other.m_fillAmount),
      m_fillClockwise(other.m_fillClockwise) {}

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
    if (sprite == m_sprite.asset) {
        return;
    }
    m_sprite.asset = std::move(sprite);
    m_sprite.path.clear();
    // Needed even if both sprites have the same size: the texture coordinates and the raw texture
    // pointer in the cached runs come from the old sprite.
    SetVerticesDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> sprite) {
    if (sprite != m_overrideSprite) {
        m_overrideSprite = std::move(sprite);
        SetVerticesDirty();
    }
}

void Image::SetType(Type type) {
    m_type = type;
    SetVerticesDirty();
}
void Image::SetPreserveAspect(bool preserve) {
    m_preserveAspect = preserve;
    SetVerticesDirty();
}
void Image::SetFillCenter(bool fill) {
    m_fillCenter = fill;
    SetVerticesDirty();
}
void Image::SetBorder(Borders border) {
    m_border = border;
    SetVerticesDirty();
}
void Image::SetPixelsPerUnitMultiplier(float multiplier) {
    // The lower bound keeps the divisor in UnitsPerSpritePixel away from zero.
    m_pixelsPerUnitMultiplier = std::max(multiplier, 0.01f);
    SetVerticesDirty();
}
void Image::SetFillMethod(FillMethod method) {
    m_fillMethod = method;
    SetVerticesDirty();
}
void Image::SetFillOrigin(int origin) {
    m_fillOrigin = origin;
    SetVerticesDirty();
}
void Image::SetFillAmount(float amount) {
    // NaN and both infinities become 0, so an infinite amount empties the picture rather than
    // filling it.
    amount = std::clamp(std::isfinite(amount) ? amount : 0.0f, 0.0f, 1.0f);
    if (amount != m_fillAmount) {
        m_fillAmount = amount;
        SetVerticesDirty();
    }
}
void Image::SetFillClockwise(bool clockwise) {
    m_fillClockwise = clockwise;
    SetVerticesDirty();
}

const Texture* Image::mainTexture() const {
    auto s = activeSprite();
    return s ? s->texture().get() : nullptr;
}

float Image::UnitsPerSpritePixel(const Sprite& sprite) const {
    Canvas* c = canvas();
    float reference = c ? c->referencePixelsPerUnit() : 100.0f;
    // With a reference of 100, a sprite of 50 pixels per unit and a multiplier of 2, one sprite
    // pixel is 100 / (50 x 2) = 1 canvas unit.
    return reference / (sprite.pixelsPerUnit() * m_pixelsPerUnitMultiplier);
}

void Image::SetNativeSize() {
    auto s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) {
        return;
    }
    // Multiplying back cancels the multiplier, which thus affects slice borders but not the native
    // size. With a reference of 100 and 50 pixels per unit k is 2, so a sprite 64 pixels wide
    // becomes 128 units.
    float k = UnitsPerSpritePixel(*s) * m_pixelsPerUnitMultiplier;
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({s->rect().w * k, s->rect().h * k});
}

// Needs a RectTransform, which Rebuild has checked before it asks for the mesh.
Rect Image::DrawRect(const Sprite* sprite) const {
    Rect r = rectTransform()->rect();
    if (!m_preserveAspect || !sprite || m_type == Type::Sliced || r.w <= 0 || r.h <= 0) {
        return r;
    }
    float aspect = static_cast<float>(sprite->rect().w) / static_cast<float>(sprite->rect().h);
    Vec2 pivot = rectTransform()->Pivot();
    // The rectangle is too wide for the sprite, so the width shrinks and the pivot shares out the
    // spare room. A square sprite in 200 x 100 gets w = 100, and a pivot x of 0.5 moves it right
    // by 50.
    if (r.w / r.h > aspect) {
        float w = r.h * aspect;
        r.x += (r.w - w) * pivot.x;
        r.w = w;
    } else {
        float h = r.w / aspect;
        r.y += (r.h - h) * pivot.y;
        r.h = h;
    }
    return r;
}

void Image::OnPopulateMesh(std::vector<UIVertex>& out) {
    auto sprite = activeSprite();
    Color32 c = Color32::From(color());
    Rect r = DrawRect(sprite.get());
    Rect uv = sprite ? sprite->UvRect() : Rect{0, 0, 1, 1};
    switch (m_type) {
    case Type::Sliced:
        // Without a sprite or any positive border there is nothing to slice, and the single quad
        // below is drawn.
        if (sprite && (m_border.left > 0 || m_border.top > 0 || m_border.right > 0 || m_border.bottom > 0)) {
            PopulateSliced(out, *sprite, r, c);
            return;
        }
        break;
    case Type::Filled:
        PopulateFilled(out, r, uv, c);
        return;
    case Type::Simple:
        break;
    }
    AddQuad(out, {r.x, r.y}, {r.Right(), r.Bottom()}, uv, c);
}

void Image::PopulateSliced(std::vector<UIVertex>& out, const Sprite& sprite, const Rect& r, Color32 c) const {
    const Texture& tex = *sprite.texture();
    NineSliceGrid grid =
        MakeNineSlice(r, sprite.rect().ToRect(), static_cast<float>(tex.Width()),
                      static_cast<float>(tex.Height()), m_border, UnitsPerSpritePixel(sprite), true);
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Skips the centre when it isn't to be filled, and cells the grid reports as absent.
            if ((i == 1 && j == 1 && !m_fillCenter) || !grid.HasCell(i, j)) {
                continue;
            }
            // Row 0 is the top one: ys[j] is the upper edge of a row and ys[j + 1] the lower,
            // while vs[j] is the matching upper texture edge.
            AddQuad(out, {grid.xs[i], grid.ys[j + 1]}, {grid.xs[i + 1], grid.ys[j]},
                    Rect{grid.us[i], grid.vs[j], grid.us[i + 1] - grid.us[i], grid.vs[j + 1] - grid.vs[j]},
                    c);
        }
    }
}

void Image::PopulateFilled(std::vector<UIVertex>& out, const Rect& r, Rect uv, Color32 c) const {
    float amount = m_fillAmount;
    // An empty rectangle must stop here, since uvAt divides by its width and height.
    if (amount <= 0 || r.w <= 0 || r.h <= 0) {
        return;
    }
    // Texture coordinates of a local point (uv has its origin at the top-left).
    auto uvAt = [&](Vec2 p) {
        return Vec2{uv.x + (p.x - r.x) / r.w * uv.w, uv.y + (r.Bottom() - p.y) / r.h * uv.h};
    };
    auto quad = [&](Rect part) {
        // With y up, part.Bottom() is the larger y and so the upper edge on screen; a is the
        // top-left texture corner and b the bottom-right.
        Vec2 a = uvAt({part.x, part.Bottom()}), b = uvAt({part.Right(), part.y});
        AddQuad(out, {part.x, part.y}, {part.Right(), part.Bottom()}, Rect{a.x, a.y, b.x - a.x, b.y - a.y},
                c);
    };
    if (m_fillMethod == FillMethod::Horizontal) {
        Rect part = r;
        // The picture is cut, not squeezed, because quad derives the texture coordinates from the
        // position. At 0.25 of a 200 wide rectangle, the part is 50 wide; from the right it starts
        // at r.x + 150 and shows the last quarter of the sprite.
        part.w = r.w * amount;
        if (m_fillOrigin == static_cast<int>(OriginHorizontal::Right)) {
            part.x = r.Right() - part.w;
        }
        quad(part);
        return;
    }
    if (m_fillMethod == FillMethod::Vertical) {
        Rect part = r;
        part.h = r.h * amount;
        if (m_fillOrigin == static_cast<int>(OriginVertical::Top)) {
            part.y = r.Bottom() - part.h;
        }
        quad(part);
        return;
    }
    // A full circle is the whole rectangle, so two triangles replace the fan.
    if (amount >= 1) {
        quad(r);
        return;
    }
    // Radial: a fan from the centre over the boundary swept so far. Local space has y up, so a
    // clockwise sweep on screen runs towards smaller angles.
    Vec2 centre = r.Center();
    float hw = r.w * 0.5f, hh = r.h * 0.5f;
    float start = -90; // Bottom
    switch (static_cast<Origin360>(m_fillOrigin)) {
    case Origin360::Right:
        start = 0;
        break;
    case Origin360::Top:
        start = 90;
        break;
    case Origin360::Left:
        start = 180;
        break;
    default:
        break;
    }
    float sweep = 360.0f * amount * (m_fillClockwise ? -1.0f : 1.0f);
    auto onBoundary = [&](float deg) {
        float a = deg * kDeg2Rad;
        Vec2 d{std::cos(a), std::sin(a)};
        // Distance from the centre to the side met first: the smaller of the distances to the
        // vertical and horizontal sides. A direction almost parallel to a side gets a huge
        // distance instead of a division by nearly zero.
        float k = std::min(std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e9f,
                           std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e9f);
        return centre + d * k;
    };
    float corner = std::atan2(hh, hw) * kRad2Deg;
    // The fan needs a vertex at each corner it passes; without one, a triangle would cut straight
    // across that corner.
    float corners[4] = {corner, 180 - corner, 180 + corner, 360 - corner};
    float end = start + sweep;
    std::vector<float> angles;
    // start lies in -90..180 and the sweep is less than a full turn either way, so the angles stay
    // within -450..540. These four turns cover -720..720.
    for (int turn = -2; turn <= 1; ++turn) {
        for (float cd : corners) {
            float a = cd + 360.0f * static_cast<float>(turn);
            if (sweep < 0 ? (a < start && a > end) : (a > start && a < end)) {
                angles.push_back(a);
            }
        }
    }
    // Sorted in sweep direction so that neighbours form triangles. For a square filled 0.25
    // clockwise from the bottom, the sweep runs from -90 to -180 and passes the corner at 225 -
    // 360 = -135, which gives two triangles.
    std::sort(angles.begin(), angles.end(), [&](float x, float y) { return sweep < 0 ? x > y : x < y; });
    angles.insert(angles.begin(), start);
    angles.push_back(end);
    UIVertex middle{{centre.x, centre.y, 0}, c, uvAt(centre)};
    Vec2 prev = onBoundary(angles.front());
    for (std::size_t i = 1; i < angles.size(); ++i) {
        Vec2 next = onBoundary(angles[i]);
        out.push_back(middle);
        out.push_back({{prev.x, prev.y, 0}, c, uvAt(prev)});
        out.push_back({{next.x, next.y, 0}, c, uvAt(next)});
        prev = next;
    }
}

void Image::VisitFields(FieldVisitor& visitor) {
    Graphic::VisitFields(visitor);
    Field(visitor, "sprite", m_sprite);
    Field(visitor, "type", m_type);
    Field(visitor, "preserveAspect", m_preserveAspect);
    Field(visitor, "fillCenter", m_fillCenter);
    BorderRecord border{m_border};
    Field(visitor, "border", border);
    Field(visitor, "pixelsPerUnitMultiplier", m_pixelsPerUnitMultiplier);
    Field(visitor, "fillMethod", m_fillMethod);
    Field(visitor, "fillOrigin", m_fillOrigin);
    Field(visitor, "fillAmount", m_fillAmount);
    Field(visitor, "fillClockwise", m_fillClockwise);
    // Values read from a file are bounded like those set in code.
    m_fillAmount = std::clamp(std::isfinite(m_fillAmount) ? m_fillAmount : 0.0f, 0.0f, 1.0f);
    m_pixelsPerUnitMultiplier = std::max(m_pixelsPerUnitMultiplier, 0.01f);
    // A number outside the enum would match no case in the switch. The fill origin needs no such
    // check, as unknown values fall back to the default side.
    if (static_cast<int>(m_type) < 0 || static_cast<int>(m_type) > 2) {
        m_type = Type::Simple;
    }
    if (static_cast<int>(m_fillMethod) < 0 || static_cast<int>(m_fillMethod) > 2) {
        m_fillMethod = FillMethod::Horizontal;
    }
}

} // namespace engine
