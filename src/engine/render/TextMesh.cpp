/*
 * Draws a string as textured quads in the object's x-y plane. Setters that change glyph placement
 * only clear a flag; the next bounds query or draw then runs the layout once and both share the
 * cached result. Anchor, character size and colour are applied on top of that cache, so changing
 * them needs no new layout. Layout coordinates are pixels with y down, and are scaled and flipped
 * to y up on the way out.
 */
#include "engine/render/TextMesh.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"
#include "engine/render/Texture.h"

namespace engine {

// The cached layout and scratch buffers keep their defaults, so the copy lays out its own text on
// first use.
TextMesh::TextMesh(const TextMesh& other)
    : Renderer(other), m_text(other.m_text), m_font(other.m_font), m_fontSize(other.m_fontSize),
      m_characterSize(other.m_characterSize), m_lineSpacing(other.m_lineSpacing), m_anchor(other.m_anchor),
      m_alignment(other.m_alignment), m_color(other.m_color) {}

void TextMesh::SetText(std::string text) {
    // Setting the same text again keeps the cached layout.
    if (text != m_text) {
        m_text = std::move(text);
        m_laidOut = false;
    }
}

std::shared_ptr<Font> TextMesh::font() const {
    return m_font.asset ? m_font.asset : Font::Default();
}

void TextMesh::SetFont(std::shared_ptr<Font> font) {
    m_font.asset = std::move(font);
    m_laidOut = false;
}

void TextMesh::SetFontSize(int px) {
    m_fontSize = px;
    m_laidOut = false;
}

void TextMesh::SetLineSpacing(float s) {
    m_lineSpacing = s;
    m_laidOut = false;
}

void TextMesh::SetAlignment(TextAlignment a) {
    m_alignment = a;
    m_laidOut = false;
}

void TextMesh::Layout() {
    // Set before the font check, so a missing font is not looked up again until something clears
    // the flag.
    m_laidOut = true;
    m_layout = TextLayout{};
    auto f = font();
    if (!f) {
        return;
    }
    TextSettings s;
    s.font = f.get();
    s.pixelSize = m_fontSize;
    s.lineSpacing = m_lineSpacing;
    // Alignment needs a box width, so the text is measured first and then set in a box of exactly
    // that size.
    Vec2 size = MeasureText(m_text, s);
    s.alignment = m_alignment == TextAlignment::Left     ? TextAnchor::UpperLeft
                  : m_alignment == TextAlignment::Center ? TextAnchor::UpperCenter
                                                         : TextAnchor::UpperRight;
    LayoutText(m_text, s, size, m_layout);
    m_layout.size = size;
}

// Relies on the order of TextAnchor: the remainder by 3 is the column, the quotient the row.
// LowerRight is 8, giving 2 and 2, so the box shifts by its full width and height.
Vec2 TextMesh::Offset() const {
    int a = static_cast<int>(m_anchor);
    return {-0.5f * static_cast<float>(a % 3) * m_layout.size.x,
            -0.5f * static_cast<float>(a / 3) * m_layout.size.y};
}

bool TextMesh::LocalBounds(Vec3& min, Vec3& max) {
    if (!m_laidOut) {
        Layout();
    }
    if (m_layout.glyphs.empty()) {
        return false;
    }
    float k = m_characterSize * 0.1f;
    Vec2 o = Offset();
    // Flipping y makes the layout's bottom edge the minimum. With k 0.01 and a centred 200x40 box,
    // o is (-100, -20) and the bounds run from (-1, -0.2) to (1, 0.2).
    min = {o.x * k, -(o.y + m_layout.size.y) * k, 0};
    max = {(o.x + m_layout.size.x) * k, -o.y * k, 0};
    return true;
}

void TextMesh::Render(RenderContext& context) {
    if (!m_laidOut) {
        Layout();
    }
    if (m_layout.glyphs.empty()) {
        return;
    }
    float k = m_characterSize * 0.1f;
    Vec2 o = Offset();
    Mat4 m = transform().LocalToWorldMatrix();
    Color tint = Multiply(m_color, MaterialColor(Material::kColor));
    Color32 white{};
    // One batch per atlas page.
    std::vector<const Texture*> pages;
    for (const LaidGlyph& g : m_layout.glyphs) {
        if (std::find(pages.begin(), pages.end(), g.page) == pages.end()) {
            pages.push_back(g.page);
        }
    }
    for (const Texture* page : pages) {
        m_vertices.clear();
        m_indices.clear();
        float tw = static_cast<float>(page->Width()), th = static_cast<float>(page->Height());
        for (const LaidGlyph& g : m_layout.glyphs) {
            if (g.page != page) {
                continue;
            }
            float x0 = (o.x + g.target.x) * k, x1 = (o.x + g.target.Right()) * k;
            float y0 = -(o.y + g.target.y) * k, y1 = -(o.y + g.target.Bottom()) * k;
            float u0 = g.source.x / tw, u1 = (g.source.x + g.source.w) / tw;
            float v0 = g.source.y / th, v1 = (g.source.y + g.source.h) / th;
            // Indices count from the current page's first vertex; its second glyph has base 4 and
            // uses 4, 5, 6 and 4, 6, 7.
            int base = static_cast<int>(m_vertices.size());
            m_vertices.push_back({{x0, y0, 0}, white, {u0, v0}});
            m_vertices.push_back({{x1, y0, 0}, white, {u1, v0}});
            m_vertices.push_back({{x1, y1, 0}, white, {u1, v1}});
            m_vertices.push_back({{x0, y1, 0}, white, {u0, v1}});
            m_indices.insert(m_indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        context.DrawMesh(m, m_vertices, m_indices, page, BlendMode::Alpha, tint);
    }
}

void TextMesh::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    Field(v, "text", m_text);
    Field(v, "font", m_font);
    Field(v, "fontSize", m_fontSize);
    Field(v, "characterSize", m_characterSize);
    Field(v, "lineSpacing", m_lineSpacing);
    Field(v, "anchor", m_anchor);
    Field(v, "alignment", m_alignment);
    Field(v, "color", m_color);
    // The visitor may change fields without going through the setters, so the layout is dropped
    // here.
    m_laidOut = false;
}

} // namespace engine
