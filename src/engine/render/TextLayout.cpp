/*
 * Turns UTF-8 text into positioned glyph rectangles in two passes. BreakLines splits the decoded
 * characters into lines, with pen positions measured from each line's start; LayoutText then
 * aligns those lines in the box, rounds to whole pixels and emits the glyphs that have a page.
 * MeasureText runs the same path and keeps only the size.
 */
#include "engine/render/TextLayout.h"

#include "engine/render/Font.h"
#include "engine/render/LineBreaking.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

using text::BreaksAnywhere;
using text::IsSpace;
using text::NoBreakBefore;

struct Placed {
    char32_t c;
    float x;
    float advance;
};

struct Line {
    std::vector<Placed> items;
    float width = 0; // without trailing spaces
};

// Trailing spaces are ignored so they do not push centred or right-aligned text aside; a line of
// spaces only has width 0.
float Width(const std::vector<Placed>& items) {
    std::size_t end = items.size();
    while (end > 0 && IsSpace(items[end - 1].c)) {
        --end;
    }
    return end == 0 ? 0.0f : items[end - 1].x + items[end - 1].advance;
}

void BreakLines(const std::vector<char32_t>& text, Font& font, int px, float wrapWidth,
                std::vector<Line>& lines) {
    lines.clear();
    // One line exists from the start, so empty text is still one line high, and a final newline
    // adds an empty line.
    lines.emplace_back();
    float pen = 0;
    // Index in the current line where a new line may begin.
    std::size_t breakAt = 0;
    for (char32_t c : text) {
        if (c == '\r') {
            continue;
        }
        if (c == '\n') {
            lines.back().width = Width(lines.back().items);
            lines.emplace_back();
            pen = 0;
            breakAt = 0;
            continue;
        }
        float adv = font.GetGlyph(c, px).advance;
        Line& line = lines.back();
        // Spaces may run past the edge, and a character on an empty line is placed even when it is
        // too wide, so wrapping cannot get stuck.
        if (wrapWidth > 0 && !IsSpace(c) && pen + adv > wrapWidth && !line.items.empty()) {
            std::size_t cut = BreaksAnywhere(c) ? line.items.size() : breakAt;
            // Needs more than one character, or the old line would be left empty.
            if (NoBreakBefore(c) && cut == line.items.size() && cut > 1) {
                --cut; // carry the last character along with the punctuation
            }
            if (cut == 0) {
                cut = line.items.size(); // one word longer than the box: break inside it
            }
            Line next;
            for (std::size_t i = cut; i < line.items.size(); ++i) {
                next.items.push_back(line.items[i]);
            }
            line.items.resize(cut);
            line.width = Width(line.items);
            // Leading spaces of the new line are dropped.
            std::size_t skip = 0;
            while (skip < next.items.size() && IsSpace(next.items[skip].c)) {
                ++skip;
            }
            next.items.erase(next.items.begin(), next.items.begin() + static_cast<std::ptrdiff_t>(skip));
            // With 10-pixel glyphs in a 45-pixel box, "ab cd" overflows at d: c moves from x = 30
            // to 0 and d follows at 10.
            float shift = next.items.empty() ? 0 : next.items.front().x;
            for (auto& p : next.items) {
                p.x -= shift;
            }
            pen = next.items.empty() ? 0 : next.items.back().x + next.items.back().advance;
            lines.push_back(std::move(next));
            breakAt = 0;
        }
        // Fetched again because push_back may have moved the lines, leaving `line` dangling.
        Line& cur = lines.back();
        // With wrapping on, this also drops spaces that follow an explicit newline.
        if (IsSpace(c) && cur.items.empty() && lines.size() > 1 && wrapWidth > 0) {
            continue; // no space at the start of a wrapped line
        }
        if (BreaksAnywhere(c)) {
            breakAt = cur.items.size();
        }
        cur.items.push_back({c, pen, adv});
        pen += adv;
        // The break lies after the character, so a space stays on the line it ends, where Width
        // ignores it.
        if (IsSpace(c) || BreaksAnywhere(c)) {
            breakAt = cur.items.size();
        }
    }
    lines.back().width = Width(lines.back().items);
}

} // namespace

void LayoutText(std::string_view text, const TextSettings& settings, Vec2 boxSize, TextLayout& out) {
    out.glyphs.clear();
    out.size = {};
    out.lineCount = 0;
    Font* font = settings.font;
    std::shared_ptr<Font> fallback;
    if (!font) {
        fallback = Font::Default();
        font = fallback.get();
    }
    if (!font) {
        return;
    }
    int px = Font::ClampSize(settings.pixelSize);
    std::vector<char32_t> codes;
    DecodeUtf8(text, codes);
    std::vector<Line> lines;
    BreakLines(codes, *font, px, settings.wrap ? boxSize.x : 0.0f, lines);

    Font::Metrics m = font->GetMetrics(px);
    float step = m.lineHeight * std::max(0.0f, settings.lineSpacing);
    float height =
        lines.empty() ? 0 : step * static_cast<float>(lines.size() - 1) + static_cast<float>(m.lineHeight);
    float widest = 0;
    for (auto& l : lines) {
        widest = std::max(widest, l.width);
    }
    out.size = {widest, height};
    out.lineCount = static_cast<int>(lines.size());

    int a = static_cast<int>(settings.alignment);
    // Relies on TextAnchor counting left to right, then top to bottom: 5 gives column 2 and row 1,
    // right-aligned and vertically centred.
    int column = a % 3, row = a / 3;
    // Text taller than the box gets a negative top when centred or at the bottom; nothing is
    // clipped here.
    float top = row == 0 ? 0 : (row == 1 ? (boxSize.y - height) * 0.5f : boxSize.y - height);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        float left = column == 0 ? 0 : (column == 1 ? (boxSize.x - l.width) * 0.5f : boxSize.x - l.width);
        // Whole pixels keep glyphs sharp.
        float baseline = std::round(top + static_cast<float>(m.ascent) + step * static_cast<float>(i));
        left = std::round(left);
        for (const Placed& p : l.items) {
            const Font::Glyph& g = font->GetGlyph(p.c, px);
            // There is no picture to draw, but the advance is already part of the following
            // positions.
            if (!g.page) {
                continue;
            }
            LaidGlyph lg;
            lg.page = g.page;
            lg.source = g.rect;
            lg.target = {left + std::round(p.x) + static_cast<float>(g.left),
                         baseline + static_cast<float>(g.top), static_cast<float>(g.rect.w),
                         static_cast<float>(g.rect.h)};
            out.glyphs.push_back(lg);
        }
    }
}

Vec2 MeasureText(std::string_view text, const TextSettings& settings, float wrapWidth) {
    TextSettings s = settings;
    s.wrap = wrapWidth > 0;
    // The size depends on neither the alignment nor the box height, so fixed values do for both.
    s.alignment = TextAnchor::UpperLeft;
    TextLayout layout;
    LayoutText(text, s, {wrapWidth, 0}, layout);
    return layout.size;
}

} // namespace engine
