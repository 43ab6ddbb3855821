#pragma once

#include "engine/core/Math.h"
#include "engine/render/Rect.h"

#include <string_view>
#include <vector>

namespace engine {

class Font;
class Texture;

/// Where text sits in its box: vertical part first, as in "upper left".
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// How a piece of text is set. Pixel sizes are those the glyphs are rasterised at.
struct TextSettings {
    Font* font = nullptr;     ///< null: Font::Default()
    int pixelSize = 16;       ///< 1..256
    float lineSpacing = 1.0f; ///< multiple of the font's line height
    TextAnchor alignment = TextAnchor::UpperLeft;
    bool wrap = false; ///< break lines at the box width (at spaces, or between Chinese characters)
};

/// One glyph placed in pixels relative to the box's top-left corner (y down).
struct LaidGlyph {
    const Texture* page = nullptr;
    RectInt source;
    Rect target;
};

struct TextLayout {
    std::vector<LaidGlyph> glyphs; ///< in text order, grouped by nothing
    Vec2 size;                     ///< width of the widest line, height of all lines, in pixels
    int lineCount = 0;
};

/// Sets `text` (UTF-8; '\n' breaks lines) in a box of `boxSize` pixels; fills `out`. A zero box
/// width or height aligns against the box's corner.
void LayoutText(std::string_view text, const TextSettings& settings, Vec2 boxSize, TextLayout& out);
/// Size in pixels of `text` set without a box; with `wrapWidth` > 0 lines break at that width.
Vec2 MeasureText(std::string_view text, const TextSettings& settings, float wrapWidth = 0);

} // namespace engine
