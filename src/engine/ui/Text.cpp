/*
 * Turns a string into lines and then into a textured mesh. SetLines does the layout in screen
 * pixels; the measuring methods, the best-fit search and the mesh build run it and divide by the
 * canvas scale to get canvas units. Setters and VisitFields only mark the vertices dirty, and the
 * work is done at the next build. Within a build OnPopulateMesh must come first, because it
 * records the pens, lines and glyph pages; OnMeshEffectsDone then keeps a copy of the vertices and
 * adds the caret, and BuildTextureRuns needs both to split the mesh by texture.
 */
#include "engine/ui/Text.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/render/LineBreaking.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace engine {

namespace {

using text::BreaksAnywhere;
using text::IsSpace;
using text::NoBreakBefore;

/// Text set in pixels: every character's pen and line, and the lines' extents.
struct Setting {
    struct Char {
        float x = 0;   // pen from the line's start, pixels
        float adv = 0; // advance, pixels
        int line = 0;
    };
    struct Line {
        int start = 0, end = 0; // characters [start, end)
        float width = 0;        // without trailing spaces
    };
    // Parallel to the decoded code points: chars[i] describes codes[i], line feeds included.
    std::vector<Char> chars;
    std::vector<Line> lines;
    float widest = 0;
    Font::Metrics metrics;
    // Distance between baselines in pixels: the line height times the line spacing.
    float step = 0;

    // The last line counts with its full line height and the ones before it with the step. Three
    // lines of height 20 at step 30 take 2 * 30 + 20 = 80.
    float Height(std::size_t lineCount) const {
        return lineCount == 0
                   ? 0
                   : step * static_cast<float>(lineCount - 1) + static_cast<float>(metrics.lineHeight);
    }
};

// Walks back from the end to the last character that is neither a space nor a line feed and
// returns where its advance ends. The characters' x must already be set relative to this line. A
// blank line gives 0.
float LineWidth(const std::vector<char32_t>& codes, const Setting& s, int start, int end) {
    for (int i = end - 1; i >= start; --i) {
        if (!IsSpace(codes[static_cast<std::size_t>(i)]) && codes[static_cast<std::size_t>(i)] != '\n') {
            const auto& c = s.chars[static_cast<std::size_t>(i)];
            return c.x + c.adv;
        }
    }
    return 0;
}

// Greedy line breaking in one pass; a wrapWidth of 0 turns wrapping off. The final close always
// adds a line, so empty text still yields one line and text ending in a line feed gets an empty
// last one.
void SetLines(const std::vector<char32_t>& codes, Font& font, int px, float lineSpacing, float wrapWidth,
              Setting& out) {
    out.chars.assign(codes.size(), {});
    out.lines.clear();
    out.widest = 0;
    out.metrics = font.GetMetrics(px);
    out.step = static_cast<float>(out.metrics.lineHeight) * std::max(0.0f, lineSpacing);
    int lineStart = 0;
    int lastBreak = -1; // a line may begin at this character
    float pen = 0;
    // Has to run before lineStart moves on and before carried characters are shifted, since it
    // measures the line by their old positions.
    auto close = [&](int end) {
        out.lines.push_back({lineStart, end, LineWidth(codes, out, lineStart, end)});
        out.widest = std::max(out.widest, out.lines.back().width);
    };
    const int n = static_cast<int>(codes.size());
    for (int i = 0; i < n; ++i) {
        char32_t c = codes[static_cast<std::size_t>(i)];
        auto& ch = out.chars[static_cast<std::size_t>(i)];
        int line = static_cast<int>(out.lines.size());
        // The line feed belongs to the line it ends, with no advance, so each code point has a
        // line and a pen.
        if (c == '\n') {
            ch = {pen, 0, line};
            close(i + 1);
            lineStart = i + 1;
            lastBreak = -1;
            pen = 0;
            continue;
        }
        float adv = c == '\r' ? 0.0f : font.Advance(c, px);
        // Spaces never start a new line; they hang over the edge and LineWidth leaves them out.
        // Requiring i > lineStart keeps at least one character on each line, even one wider than
        // wrapWidth.
        if (wrapWidth > 0 && !IsSpace(c) && pen + adv > wrapWidth && i > lineStart) {
            // With wrapWidth 50 and advances of 10, "aaa bbb" overflows at index 5, the second b.
            // lastBreak is 4, so the line closes as [0, 4) with width 30 and the first b moves to
            // the new line at x 0. A word without an earlier break is cut at i.
            int cut = BreaksAnywhere(c) ? i : (lastBreak > lineStart ? lastBreak : i);
            if (NoBreakBefore(c) && cut == i && i - 1 > lineStart) {
                cut = i - 1; // the punctuation takes the character before it along
            }
            close(cut);
            lineStart = cut;
            line = static_cast<int>(out.lines.size());
            // When cut equals i this character has not been placed yet: the shift is 0, the loop
            // below does nothing and the pen stays at 0.
            float shift = out.chars[static_cast<std::size_t>(cut)].x;
            pen = 0;
            for (int k = cut; k < i; ++k) {
                auto& moved = out.chars[static_cast<std::size_t>(k)];
                moved.x -= shift;
                moved.line = line;
                pen = moved.x + moved.adv;
            }
            lastBreak = -1;
        }
        ch = {pen, adv, line};
        pen += adv;
        if (IsSpace(c) || BreaksAnywhere(c)) {
            lastBreak = i + 1;
        }
    }
    close(n);
}

// Looks each family up once and keeps the result for the life of the process. A failed lookup is
// stored as null too, so its error is logged once rather than on every call.
std::shared_ptr<Font> FamilyFont(const std::string& family) {
    static std::map<std::string, std::shared_ptr<Font>> cache;
    auto it = cache.find(family);
    if (it == cache.end()) {
        std::string error;
        auto font = Font::FindSystem(family, error);
        if (!font) {
            Log::Error("Text: font family \"" + family + "\" is not available: " + error);
        }
        it = cache.emplace(family, std::move(font)).first;
    }
    return it->second;
}

} // namespace

// The font given to SetFont, the caret and the data of the last build are not copied; the new
// element starts with their defaults.
Text::Text(const Text& other)
    : Graphic(other), m_text(other.m_text), m_font(other.m_font), m_fontFamily(other.m_fontFamily),
      m_fontSize(other.m_fontSize), m_lineSpacing(other.m_lineSpacing), m_alignment(other.m_alignment),
      m_horizontalOverflow(other.m_horizontalOverflow), m_verticalOverflow(other.m_verticalOverflow),
      m_bestFit(other.m_bestFit), m_minSize(other.m_minSize), m_maxSize(other.m_maxSize) {}

void Text::SetText(std::string text) {
    if (text != m_text) {
        m_text = std::move(text);
        MarkChanged();
    }
}

std::shared_ptr<Font> Text::font() const {
    if (m_runtimeFont) {
        return m_runtimeFont;
    }
    if (m_font.asset) {
        return m_font.asset;
    }
    if (!m_fontFamily.empty()) {
        // The name is remembered even when the lookup failed, so a missing family falls through to
        // the default font without another search. Comparing names also picks up a family changed
        // through VisitFields.
        if (m_familyLoaded != m_fontFamily) {
            m_familyFont = FamilyFont(m_fontFamily);
            m_familyLoaded = m_fontFamily;
        }
        if (m_familyFont) {
            return m_familyFont;
        }
    }
    return Font::Default();
}

void Text::SetFont(std::shared_ptr<Font> font) {
    m_runtimeFont = std::move(font);
    MarkChanged();
}

void Text::SetFontFamily(std::string family) {
    m_fontFamily = std::move(family);
    MarkChanged();
}

void Text::SetFontSize(int size) {
    // Clamped before the comparison, so asking for 5000 when the size is already 1000 does not
    // trigger a rebuild.
    size = std::clamp(size, 1, 1000);
    if (size != m_fontSize) {
        m_fontSize = size;
        MarkChanged();
    }
}

void Text::SetLineSpacing(float spacing) {
    // Zero is allowed and puts all lines on one baseline; NaN and infinity fall back to 1.
    m_lineSpacing = std::isfinite(spacing) ? std::max(0.0f, spacing) : 1.0f;
    MarkChanged();
}

void Text::SetAlignment(TextAnchor alignment) {
    m_alignment = alignment;
    MarkChanged();
}

void Text::SetHorizontalOverflow(HorizontalWrapMode mode) {
    m_horizontalOverflow = mode;
    MarkChanged();
}

void Text::SetVerticalOverflow(VerticalWrapMode mode) {
    m_verticalOverflow = mode;
    MarkChanged();
}

void Text::SetResizeTextForBestFit(bool bestFit) {
    m_bestFit = bestFit;
    MarkChanged();
}

void Text::SetResizeTextMinSize(int size) {
    m_minSize = std::clamp(size, 1, 1000);
    MarkChanged();
}

void Text::SetResizeTextMaxSize(int size) {
    m_maxSize = std::clamp(size, 1, 1000);
    MarkChanged();
}

// Catches a change of the resolved font that no setter reported. The stored pointer is only
// compared, never dereferenced.
bool Text::MeshOutdated() const {
    return font().get() != m_builtFont;
}

// ---- Measuring -------------------------------------------------------------------------------

namespace {

int PixelSize(int size, float scale) {
    return Font::ClampSize(static_cast<int>(std::lround(static_cast<float>(size) * scale)));
}

} // namespace

// Measured at the rounded pixel size that a build with fontSize uses, then scaled back. Trailing
// spaces do not count, and best fit is ignored.
float Text::preferredWidth() {
    auto f = font();
    if (!f) {
        return 0;
    }
    float scale = CanvasScale();
    std::vector<char32_t> codes;
    DecodeUtf8(m_text, codes);
    Setting s;
    SetLines(codes, *f, PixelSize(m_fontSize, scale), m_lineSpacing, 0, s);
    return s.widest / scale;
}

float Text::preferredHeight() {
    auto f = font();
    RectTransform* rt = rectTransform();
    if (!f) {
        return 0;
    }
    float scale = CanvasScale();
    std::vector<char32_t> codes;
    DecodeUtf8(m_text, codes);
    Setting s;
    // A width of 0 tells SetLines not to wrap, which also covers an element without a
    // RectTransform.
    float wrap = m_horizontalOverflow == HorizontalWrapMode::Wrap && rt ? rt->rect().w * scale : 0.0f;
    SetLines(codes, *f, PixelSize(m_fontSize, scale), m_lineSpacing, wrap, s);
    return s.Height(s.lines.size()) / scale;
}

void Text::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt) {
        return;
    }
    float w = preferredWidth();
    HorizontalWrapMode saved = m_horizontalOverflow;
    // Under Wrap the height would be measured against the old rectangle's width, so wrapping is
    // switched off for this call. The field is set directly because the setter would mark the mesh
    // changed.
    m_horizontalOverflow = HorizontalWrapMode::Overflow;
    float h = preferredHeight();
    m_horizontalOverflow = saved;
    rt->SetAnchorMax(rt->AnchorMin());
    rt->SetSizeDelta({std::ceil(w), std::ceil(h)});
}

int Text::BestFitSize(const std::vector<char32_t>& codes, Font& font, float scale, Vec2 box) {
    // Ordered here, so a minimum set above the maximum still gives a usable range.
    int lo = std::min(m_minSize, m_maxSize), hi = std::max(m_minSize, m_maxSize);
    bool wrap = m_horizontalOverflow == HorizontalWrapMode::Wrap;
    auto fits = [&](int size) {
        Setting s;
        SetLines(codes, font, PixelSize(size, scale), m_lineSpacing, wrap ? box.x : 0.0f, s);
        // Half a pixel of tolerance absorbs rounding. With Wrap only the height is tested, since
        // the lines have already been broken at the width.
        return s.Height(s.lines.size()) <= box.y + 0.5f && (wrap || s.widest <= box.x + 0.5f);
    };
    // Even the smallest size is too large: it is used anyway, and the overflow modes decide what
    // shows.
    if (!fits(lo)) {
        return lo;
    }
    // Larger sizes take more room: the largest that fits, by halving.
    while (lo < hi) {
        // Rounding up guarantees progress: with lo 10 and hi 11, rounding down would give 10 again
        // and loop forever once it fits. If 22 is the largest fitting size in 10..40, the probes
        // are 25, 17, 21, 23 and 22.
        int mid = (lo + hi + 1) / 2;
        if (fits(mid)) {
            lo = mid;
        } else {
            hi = mid - 1;
        }
    }
    return lo;
}

// ---- Mesh ------------------------------------------------------------------------------------

void Text::OnPopulateMesh(std::vector<UIVertex>& out) {
    // Cleared ahead of the early return, so an element without a font or rectangle keeps no layout
    // from an earlier build.
    m_quadPages.clear();
    m_pens.clear();
    m_charLine.clear();
    m_lines.clear();
    m_builtX.clear();
    m_visibleChars = 0;
    auto f = font();
    m_builtFont = f.get();
    RectTransform* rt = rectTransform();
    if (!f || !rt) {
        return;
    }
    Rect r = rt->rect();
    float scale = CanvasScale();
    Vec2 box{r.w * scale, r.h * scale}; // pixels
    std::vector<char32_t> codes;
    DecodeUtf8(m_text, codes);
    int size = m_bestFit ? BestFitSize(codes, *f, scale, box) : m_fontSize;
    m_sizeUsed = size;
    int px = PixelSize(size, scale);
    bool wrap = m_horizontalOverflow == HorizontalWrapMode::Wrap;
    Setting s;
    SetLines(codes, *f, px, m_lineSpacing, wrap ? box.x : 0.0f, s);

    std::size_t visibleLines = s.lines.size();
    if (m_verticalOverflow == VerticalWrapMode::Truncate) {
        // Drops lines from the bottom, possibly all of them. In a box 50 high, three lines of 20
        // at step 20 need 60, so two remain.
        while (visibleLines > 0 && s.Height(visibleLines) > box.y + 0.5f) {
            --visibleLines;
        }
    }
    float height = s.Height(visibleLines);
    // The nine anchors are numbered row by row: 5 gives column 2 and row 1, right aligned in the
    // middle row. For a block taller than the box, the middle and lower rows give a negative top,
    // so it sticks out above.
    int column = static_cast<int>(m_alignment) % 3, row = static_cast<int>(m_alignment) / 3;
    float top = row == 0 ? 0.0f : (row == 1 ? (box.y - height) * 0.5f : box.y - height);
    int visibleChars = visibleLines == 0 ? 0 : s.lines[visibleLines - 1].end;
    m_visibleChars = visibleChars;

    // Pixels (box's top-left, y down) to local units (y up).
    auto local = [&](float x, float y) { return Vec3{r.x + x / scale, r.Bottom() - y / scale, 0}; };
    Color32 c = Color32::From(color());
    std::vector<float> lineLeft(s.lines.size()), lineBaseline(s.lines.size());
    for (std::size_t i = 0; i < s.lines.size(); ++i) {
        float w = s.lines[i].width;
        float left = column == 0 ? 0.0f : (column == 1 ? (box.x - w) * 0.5f : box.x - w);
        // Whole pixels keep glyphs sharp.
        lineLeft[i] = std::round(left);
        // Each baseline is rounded from the unrounded step, so the error does not add up over many
        // lines.
        lineBaseline[i] =
            std::round(top + static_cast<float>(s.metrics.ascent) + s.step * static_cast<float>(i));
        if (i < visibleLines) {
            float lineTop = lineBaseline[i] - static_cast<float>(s.metrics.ascent);
            m_lines.push_back(
                {s.lines[i].start, local(0, lineTop).y, static_cast<float>(s.metrics.lineHeight) / scale});
        }
    }
    // Every line was truncated: one entry is kept so that CaretRect still has a line to place the
    // caret on.
    if (visibleLines == 0 && !s.lines.empty()) {
        m_lines.push_back({0, local(0, top).y, static_cast<float>(s.metrics.lineHeight) / scale});
    }

    out.reserve(static_cast<std::size_t>(visibleChars) * 6);
    const Texture* lastPage = nullptr;
    std::vector<std::size_t> pending; // empty quads waiting for a page to batch with
    for (int i = 0; i < visibleChars; ++i) {
        char32_t code = codes[static_cast<std::size_t>(i)];
        const auto& ch = s.chars[static_cast<std::size_t>(i)];
        auto line = static_cast<std::size_t>(ch.line);
        float penX = lineLeft[line] + std::round(ch.x);
        float base = lineBaseline[line];
        m_pens.push_back(local(penX, 0).x);
        m_charLine.push_back(ch.line);
        const Font::Glyph* g = (code == '\n' || code == '\r') ? nullptr : &f->GetGlyph(code, px);
        if (g && g->page) {
            float x0 = penX + static_cast<float>(g->left), y0 = base + static_cast<float>(g->top);
            float x1 = x0 + static_cast<float>(g->rect.w), y1 = y0 + static_cast<float>(g->rect.h);
            float tw = static_cast<float>(g->page->Width()), th = static_cast<float>(g->page->Height());
            Rect uv{g->rect.x / tw, g->rect.y / th, g->rect.w / tw, g->rect.h / th};
            // local flips y, so the glyph's lower pixel edge y1 gives a the smaller y; a is the
            // low corner and b the high one.
            Vec3 a = local(x0, y1), b = local(x1, y0);
            AddQuad(out, {a.x, a.y}, {b.x, b.y}, uv, c);
            m_quadPages.push_back(g->page);
            // Empty quads before the first glyph take over its page, so leading spaces do not open
            // a texture run of their own.
            for (std::size_t k : pending) {
                m_quadPages[k] = g->page;
            }
            pending.clear();
            lastPage = g->page;
        } else {
            // No pixels (space, line feed): an empty quad at the pen keeps six vertices a character.
            Vec3 p = local(penX, base);
            AddQuad(out, {p.x, p.y}, {p.x, p.y}, Rect{0, 0, 0, 0}, c);
            // Reusing the previous page keeps a space from splitting a run: "a b" with both glyphs
            // on one page is a single run of 18 vertices.
            m_quadPages.push_back(lastPage);
            if (!lastPage) {
                pending.push_back(m_quadPages.size() - 1);
            }
        }
        // Vertex 0 of the quad just added. CaretRect compares it with the same vertex after the
        // mesh effects to find how far the character moved.
        m_builtX.push_back(out[out.size() - 6].position.x);
    }
    // The pen after the last character: the next line's start after a line feed.
    if (visibleChars == 0) {
        float left = column == 0 ? 0.0f : (column == 1 ? box.x * 0.5f : box.x);
        m_pens.push_back(local(std::round(left), 0).x);
        m_charLine.push_back(0);
    } else {
        const auto& last = s.chars[static_cast<std::size_t>(visibleChars - 1)];
        auto next = static_cast<std::size_t>(last.line + 1);
        // The caret moves to the next line only if that line is visible; otherwise it stays at the
        // end of the last visible one.
        if (codes[static_cast<std::size_t>(visibleChars - 1)] == '\n' && next < visibleLines) {
            m_pens.push_back(local(lineLeft[next], 0).x);
            m_charLine.push_back(last.line + 1);
        } else {
            auto line = static_cast<std::size_t>(last.line);
            m_pens.push_back(local(lineLeft[line] + std::round(last.x + last.adv), 0).x);
            m_charLine.push_back(last.line);
        }
    }
}

void Text::OnMeshEffectsDone(std::vector<UIVertex>& vertices) {
    // Recorded before the caret is appended, so that BuildTextureRuns can tell glyph quads from
    // the caret.
    m_effectVertices = vertices.size();
    m_effected.assign(vertices.begin(), vertices.end());
    if (!m_caretVisible || m_lines.empty()) {
        return;
    }
    Rect caret = CaretRect(m_caretIndex, m_caretWidth);
    AddQuad(vertices, {caret.x, caret.y}, {caret.Right(), caret.Bottom()}, Rect{0, 0, 0, 0},
            Color32::From(m_caretColor));
}

void Text::BuildTextureRuns(std::size_t vertexCount, std::vector<TextureRun>& runs) {
    runs.clear();
    std::size_t quads = m_quadPages.size();
    std::size_t textVertices = std::min(m_effectVertices, vertexCount);
    for (std::size_t v = 0; v < textVertices; v += 6) {
        std::size_t n = std::min<std::size_t>(6, textVertices - v);
        // The modulo serves effects that append whole copies of the text: with 3 quads and 36
        // vertices, quad 4 takes the page of quad 1. It relies on the copies keeping the quads'
        // order.
        const Texture* page = quads ? m_quadPages[(v / 6) % quads] : nullptr;
        if (!runs.empty() && runs.back().texture == page) {
            runs.back().vertexCount += n;
        } else {
            runs.push_back({n, page});
        }
    }
    if (vertexCount > textVertices) {
        runs.push_back({vertexCount - textVertices, nullptr}); // the caret, a plain bar
    }
}

const std::vector<Text::LineInfo>& Text::lines() {
    EnsureBuilt();
    return m_lines;
}

int Text::visibleCharacterCount() {
    EnsureBuilt();
    return m_visibleChars;
}

int Text::fontSizeUsed() {
    EnsureBuilt();
    return m_sizeUsed;
}

Rect Text::CaretRect(int index, float width) {
    // Builds only when there are no pens. The call from OnMeshEffectsDone comes after they are
    // filled and so does not start a build inside a build.
    if (m_pens.empty()) {
        EnsureBuilt();
    }
    if (m_pens.empty() || m_lines.empty()) {
        return {};
    }
    // An index past the visible characters lands on the last pen, the one after the text.
    index = std::clamp(index, 0, static_cast<int>(m_pens.size()) - 1);
    auto i = static_cast<std::size_t>(index);
    float x = m_pens[i];
    // Follow the mesh effects: the character's shift, or the previous one's for the end.
    std::size_t probe = i < m_builtX.size() ? i : (i > 0 ? i - 1 : 0);
    // Each character owns six vertices, so character 3 starts at vertex 18; the difference from
    // its built x is the effect's shift. Only x is followed.
    if (probe < m_builtX.size() && probe * 6 < m_effected.size()) {
        x += m_effected[probe * 6].position.x - m_builtX[probe];
    }
    auto line = static_cast<std::size_t>(std::clamp(m_charLine[i], 0, static_cast<int>(m_lines.size()) - 1));
    const LineInfo& l = m_lines[line];
    // y points up here, so the rectangle starts at the line's lower edge, top minus height.
    return {x, l.top - l.height, std::max(width, 0.0f), l.height};
}

void Text::SetCaret(bool visible, int index, Color color, float width) {
    // The caret is part of the mesh, so any change costs a rebuild; repeated calls with the same
    // state return early.
    if (visible == m_caretVisible && index == m_caretIndex && color == m_caretColor &&
        width == m_caretWidth) {
        return;
    }
    m_caretVisible = visible;
    m_caretIndex = index;
    m_caretColor = color;
    m_caretWidth = width;
    MarkChanged();
}

void Text::VisitFields(FieldVisitor& visitor) {
    Graphic::VisitFields(visitor);
    Field(visitor, "text", m_text);
    Field(visitor, "font", m_font);
    Field(visitor, "fontFamily", m_fontFamily);
    Field(visitor, "fontSize", m_fontSize);
    Field(visitor, "lineSpacing", m_lineSpacing);
    Field(visitor, "alignment", m_alignment);
    Field(visitor, "horizontalOverflow", m_horizontalOverflow);
    Field(visitor, "verticalOverflow", m_verticalOverflow);
    Field(visitor, "resizeTextForBestFit", m_bestFit);
    Field(visitor, "resizeTextMinSize", m_minSize);
    Field(visitor, "resizeTextMaxSize", m_maxSize);
    // Bounded like the setters: a template cannot ask for absurd sizes.
    m_fontSize = std::clamp(m_fontSize, 1, 1000);
    m_minSize = std::clamp(m_minSize, 1, 1000);
    m_maxSize = std::clamp(m_maxSize, 1, 1000);
    m_lineSpacing = std::isfinite(m_lineSpacing) ? std::max(0.0f, m_lineSpacing) : 1.0f;
    // OnPopulateMesh gets row and column by dividing this value, so anything outside 0..8 would
    // name no anchor.
    if (static_cast<int>(m_alignment) < 0 || static_cast<int>(m_alignment) > 8) {
        m_alignment = TextAnchor::UpperLeft;
    }
    MarkChanged();
}

} // namespace engine
