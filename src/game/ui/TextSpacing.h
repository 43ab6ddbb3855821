#pragma once

#include "engine/render/TextLayout.h"
#include "engine/ui/BaseMeshEffect.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace engine {
class FieldVisitor;
}

/// Horizontal alignment of a text, as the letter spacing sees it.
enum class HorizontalAligmentType : std::int32_t {
    Left = 0,
    Center = 1,
    Right = 2,
};

/// One text line in a text's vertex stream (six vertices per character, two triangles).
class Line {
public:
    /// The line of `length` characters starting at vertex `startVertexIndex`.
    Line(int startVertexIndex, int length)
        : _startVertexIndex(startVertexIndex), _endVertexIndex(startVertexIndex + length * 6 - 1),
          _vertexCount(length * 6) {}

    int StartVertexIndex() const { return _startVertexIndex; }
    int EndVertexIndex() const { return _endVertexIndex; }
    int VertexCount() const { return _vertexCount; }

private:
    int _startVertexIndex;
    int _endVertexIndex;
    int _vertexCount;
};

/// Letter spacing for a Text: moves the characters of every line apart by `_textSpacing` canvas
/// units each, keeping the line's alignment (left lines grow to the right, right ones to the left,
/// centred ones both ways).
class TextSpacing : public engine::BaseMeshEffect {
    ENGINE_COMPONENT(TextSpacing)

public:
    TextSpacing() = default;
    TextSpacing(const TextSpacing& other) : BaseMeshEffect(other), _textSpacing(other._textSpacing) {}

    float _textSpacing = 1; ///< extra distance between characters, canvas units

    /// Spreads the characters of the Text on this object; logs "Missing Text component" without one.
    void ModifyMesh(std::vector<engine::UIVertex>& vertices) override;

    /// The spacing itself: moves the vertices of `text` (set with `anchor`) by `spacing` per character.
    static void Apply(std::vector<engine::UIVertex>& vertices, std::string_view text,
                      engine::TextAnchor anchor, float spacing);
    /// The horizontal part of a text anchor.
    static HorizontalAligmentType AlignmentOf(engine::TextAnchor anchor);

    /// _textSpacing.
    void VisitFields(engine::FieldVisitor& visitor) override;
};
