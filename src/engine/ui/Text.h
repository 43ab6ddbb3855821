#pragma once

#include "engine/assets/Assets.h"
#include "engine/render/Font.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Graphic.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class FieldVisitor;

/// What happens to text wider than its rectangle.
enum class HorizontalWrapMode { Wrap = 0, Overflow = 1 };
/// What happens to lines below the rectangle.
enum class VerticalWrapMode { Truncate = 0, Overflow = 1 };

/// A text element: UTF-8 text set in a TrueType font inside the rectangle.
///
/// Sizes are canvas units: glyphs are rasterised at fontSize x the canvas scale in screen pixels
/// (so they stay sharp at every window size) and placed back in canvas units. '\n' breaks lines;
/// with Wrap lines also break at spaces, or between any two Chinese characters, at the rectangle's
/// width. Lines are lineSpacing x the font's line height apart; the block sits in the rectangle by
/// alignment (9 anchors). Truncate drops whole lines that do not fit. With resizeTextForBestFit the
/// size is the largest in resizeTextMinSize..resizeTextMaxSize at which the text fits.
///
/// Font: the one set with SetFont, else the font asset named by the template, else the installed
/// family fontFamily (through fontconfig), else Font::Default() (DejaVu Sans). Characters the font
/// lacks come from the fallbacks per glyph, Chinese from WenQuanYi Micro Hei, so a Chinese text
/// renders in any of them; line metrics stay those of the chosen font.
///
/// Mesh: six vertices per character (see BaseMeshEffect), so a mesh effect can move each one.
class Text : public Graphic {
    ENGINE_COMPONENT(Text)

public:
    Text() = default;
    /// Copies the authored fields.
    Text(const Text& other);

    const std::string& text() const { return m_text; }
    void SetText(std::string text);
    /// The font used (see the class comment); null only when no font is installed.
    std::shared_ptr<Font> font() const;
    /// Sets the font at run time (null: back to the template's or the default).
    void SetFont(std::shared_ptr<Font> font);
    /// An installed family used when no font is set ("" for none), e.g. "WenQuanYi Micro Hei".
    const std::string& fontFamily() const { return m_fontFamily; }
    void SetFontFamily(std::string family);
    /// Canvas units (1..256 pixels once scaled).
    int fontSize() const { return m_fontSize; }
    void SetFontSize(int size);
    /// Multiple of the font's line height between baselines (0 or more).
    float lineSpacing() const { return m_lineSpacing; }
    void SetLineSpacing(float spacing);
    TextAnchor alignment() const { return m_alignment; }
    void SetAlignment(TextAnchor alignment);
    HorizontalWrapMode horizontalOverflow() const { return m_horizontalOverflow; }
    void SetHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode verticalOverflow() const { return m_verticalOverflow; }
    void SetVerticalOverflow(VerticalWrapMode mode);
    bool resizeTextForBestFit() const { return m_bestFit; }
    void SetResizeTextForBestFit(bool bestFit);
    int resizeTextMinSize() const { return m_minSize; }
    int resizeTextMaxSize() const { return m_maxSize; }
    void SetResizeTextMinSize(int size);
    void SetResizeTextMaxSize(int size);

    /// Width of the text set without wrapping, in canvas units.
    float preferredWidth();
    /// Height of the text wrapped at the rectangle's width (Wrap) or unwrapped, in canvas units.
    float preferredHeight();
    /// Size delta to the preferred size.
    void SetNativeSize() override;

    /// The layout of the last build, in canvas units.
    struct LineInfo {
        int startChar = 0; ///< first character (code point index) of the line
        float top = 0;     ///< local y of the line's top
        float height = 0;  ///< line height
    };
    /// Lines of the last build (empty text: none); builds first when needed.
    const std::vector<LineInfo>& lines();
    /// Characters (code points, line feeds included) that got vertices: the rest were truncated.
    int visibleCharacterCount();
    /// Font size used by the last build (best fit may lower it), canvas units.
    int fontSizeUsed();
    /// The local position (canvas units) of the pen before character `index` (0..count; count is
    /// after the last), on the baseline's line box: x and the line's top and bottom. Mesh effects
    /// that moved the character move it too.
    Rect CaretRect(int index, float width);

    /// Shows a caret (a bar of `width` canvas units) before character `index`; InputField uses it.
    void SetCaret(bool visible, int index, Color color, float width);

    /// Graphic's fields, then text, font, fontFamily, fontSize, lineSpacing, alignment,
    /// horizontalOverflow, verticalOverflow, resizeTextForBestFit, resizeTextMinSize, resizeTextMaxSize.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnPopulateMesh(std::vector<UIVertex>& vertices) override;
    void BuildTextureRuns(std::size_t vertexCount, std::vector<TextureRun>& runs) override;
    bool MeshOutdated() const override;
    void OnMeshEffectsDone(std::vector<UIVertex>& vertices) override;

private:
    void MarkChanged() { SetVerticesDirty(); }
    void EnsureBuilt() { GetMesh(); }
    /// The font size (canvas units) that fits the rectangle, for best fit.
    int BestFitSize(const std::vector<char32_t>& codes, Font& font, float scale, Vec2 box);

    std::string m_text;
    AssetRef<Font> m_font;
    std::string m_fontFamily;
    int m_fontSize = 14;
    float m_lineSpacing = 1.0f;
    TextAnchor m_alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode m_horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode m_verticalOverflow = VerticalWrapMode::Truncate;
    bool m_bestFit = false;
    int m_minSize = 10;
    int m_maxSize = 40;

    // Runtime.
    std::shared_ptr<Font> m_runtimeFont;
    mutable std::shared_ptr<Font> m_familyFont;
    mutable std::string m_familyLoaded;
    std::vector<const Texture*> m_quadPages; // one per character quad of the built mesh
    std::vector<float> m_pens;               // local x of each character's pen, and after the last
    std::vector<int> m_charLine;             // line of each character
    std::vector<LineInfo> m_lines;
    std::vector<float> m_builtX;      // vertex 0's x of each quad before mesh effects
    std::vector<UIVertex> m_effected; // the character quads as the mesh effects left them
    std::size_t m_effectVertices = 0; // vertices after the effects, before the caret
    int m_visibleChars = 0;
    int m_sizeUsed = 0;
    bool m_caretVisible = false;
    int m_caretIndex = 0;
    Color m_caretColor = Color::Black();
    float m_caretWidth = 1.0f;
    const Font* m_builtFont = nullptr;
};

} // namespace engine
