/*
 * Shifts glyph vertices sideways so that letters stand further apart. ModifyMesh hands the Text's
 * string, anchor and spacing to Apply, which cuts the vertex stream into lines by counting
 * characters, six vertices each. The string must therefore match the stream: a character without
 * vertices would misplace the shifts of those after it.
 */
#include "game/ui/TextSpacing.h"

#include "engine/core/Fields.h"
#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/ui/Text.h"

#include <cstddef>
#include <string>

namespace {

/// The character counts of the lines of `text` split at line feeds (a trailing feed makes an empty
/// last line).
std::vector<int> LineLengths(std::string_view text) {
    std::vector<int> lengths{0};
    std::vector<char32_t> chars;
    // Decoded first, because a character of several bytes still counts once. An empty text gives
    // one line of length 0.
    engine::DecodeUtf8(text, chars);
    for (char32_t c : chars) {
        if (c == U'\n') {
            lengths.push_back(0);
        } else {
            ++lengths.back();
        }
    }
    return lengths;
}

} // namespace

HorizontalAligmentType TextSpacing::AlignmentOf(engine::TextAnchor anchor) {
    switch (anchor) {
    case engine::TextAnchor::UpperLeft:
    case engine::TextAnchor::MiddleLeft:
    case engine::TextAnchor::LowerLeft:
        return HorizontalAligmentType::Left;
    case engine::TextAnchor::UpperCenter:
    case engine::TextAnchor::MiddleCenter:
    case engine::TextAnchor::LowerCenter:
        return HorizontalAligmentType::Center;
    case engine::TextAnchor::UpperRight:
    case engine::TextAnchor::MiddleRight:
    case engine::TextAnchor::LowerRight:
        return HorizontalAligmentType::Right;
    }
    return HorizontalAligmentType::Left;
}

void TextSpacing::Apply(std::vector<engine::UIVertex>& vertices, std::string_view text,
                        engine::TextAnchor anchor, float spacing) {
    HorizontalAligmentType alignment = AlignmentOf(anchor);
    std::vector<int> lengths = LineLengths(text);
    const int m = static_cast<int>(lengths.size());
    const int count = static_cast<int>(vertices.size());
    int start = 0;
    for (int i = 0; i < m; ++i) {
        // Every line but the last carries its line feed as one more character.
        bool last = i == m - 1 && m > 1;
        // For "ab", a feed and "cd", the first line takes 3 characters, vertices 0 to 17, and the
        // second takes 2, vertices 18 to 29.
        Line line(start, last ? lengths[i] : lengths[i] + 1);
        start = line.EndVertexIndex() + 1;
        const int s = line.StartVertexIndex();
        const int d = line.EndVertexIndex() - s;
        // The check against `count` is needed because the text can call for more vertices than the
        // stream holds.
        for (int v = s; v <= line.EndVertexIndex() && v < count; ++v) {
            float k = 0;
            switch (alignment) {
            case HorizontalAligmentType::Left:
                // Integer division gives the six vertices of a character the same step, so a glyph
                // moves without being stretched.
                k = static_cast<float>((v - s) / 6);
                break;
            case HorizontalAligmentType::Center: {
                int dd = i == m - 1 ? d + 6 : d;
                // Steps count from the middle of the line. Three characters before a feed make
                // `dd` 23 and give -1, 0, 1; four make it 29 and give -1.5, -0.5, 0.5, 1.5.
                k = ((dd / 6) % 2 != 0 ? 0.0f : 0.5f) + static_cast<float>((v - s) / 6 - dd / 12);
                break;
            }
            case HorizontalAligmentType::Right: {
                int dd = last ? d + 6 : d;
                // Division truncates toward zero, so the last character before a feed stays put
                // and earlier ones move left: three characters give -2, -1, 0.
                k = static_cast<float>((v - dd - s) / 6 + 1);
                break;
            }
            }
            vertices[static_cast<std::size_t>(v)].position.x += spacing * k;
        }
        if (start >= count) {
            break;
        }
    }
}

void TextSpacing::ModifyMesh(std::vector<engine::UIVertex>& vertices) {
    if (!IsActive() || vertices.empty()) {
        return;
    }
    auto* text = GetComponent<engine::Text>();
    if (!text) {
        engine::Log::Error("Missing Text component");
        return;
    }
    Apply(vertices, text->text(), text->alignment(), _textSpacing);
}

void TextSpacing::VisitFields(engine::FieldVisitor& v) {
    engine::Field(v, "_textSpacing", _textSpacing);
}
