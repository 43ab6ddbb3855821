#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/Fields.h"
#include "engine/render/Font.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/TextLayout.h"

#include <memory>
#include <string>

namespace engine {

/// How the lines of a text mesh line up with each other.
enum class TextAlignment { Left, Center, Right };

/// Text in the world, in the object's x-y plane. Glyphs are rasterised at `fontSize` pixels;
/// one such pixel is characterSize / 10 world units. `anchor` says which point of the text's
/// box sits at the object's origin. Colour times the material's "_Color".
class TextMesh : public Renderer {
    ENGINE_COMPONENT(TextMesh)

public:
    TextMesh() = default;
    TextMesh(const TextMesh& other);

    const std::string& text() const { return m_text; }
    void SetText(std::string text);
    /// The font (the one set, else the one the template named, else Font::Default()).
    std::shared_ptr<Font> font() const;
    void SetFont(std::shared_ptr<Font> font);
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int px);
    float characterSize() const { return m_characterSize; }
    void SetCharacterSize(float s) { m_characterSize = s; }
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float s);
    TextAnchor anchor() const { return m_anchor; }
    void SetAnchor(TextAnchor a) { m_anchor = a; }
    TextAlignment alignment() const { return m_alignment; }
    void SetAlignment(TextAlignment a);
    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }

    void Render(RenderContext& context) override;
    void VisitFields(FieldVisitor& v) override;

protected:
    bool LocalBounds(Vec3& min, Vec3& max) override;

private:
    void Layout();
    Vec2 Offset() const;

    std::string m_text;
    AssetRef<Font> m_font;
    int m_fontSize = 32;
    float m_characterSize = 0.1f;
    float m_lineSpacing = 1.0f;
    TextAnchor m_anchor = TextAnchor::MiddleCenter;
    TextAlignment m_alignment = TextAlignment::Center;
    Color m_color = Color::White();

    bool m_laidOut = false;
    TextLayout m_layout;
    std::vector<MeshVertex> m_vertices;
    std::vector<int> m_indices;
};

} // namespace engine
