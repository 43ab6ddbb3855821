#pragma once

#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct _TTF_Font;

namespace engine {

/// A TrueType face (SDL_ttf) with its glyphs rasterised on demand, per pixel size, into atlas
/// textures. A character the face lacks is taken from the fallback fonts, then from the system
/// fallbacks (WenQuanYi Micro Hei, DejaVu Sans), so Chinese text renders with any font; only when
/// no font has it the face's own missing-glyph box is drawn. Main thread only.
class Font {
public:
    static constexpr std::string_view kAssetKind = "Font";
    static std::vector<std::string> AssetExtensions() { return {".ttf", ".ttc", ".otf"}; }
    static std::shared_ptr<Font> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// The family of Latin text and of the Chinese text.
    static constexpr std::string_view kLatinFamily = "DejaVu Sans";
    static constexpr std::string_view kChineseFamily = "WenQuanYi Micro Hei";

    /// Face `faceIndex` of a font file; null with the reason in `error`.
    static std::shared_ptr<Font> FromFile(const std::filesystem::path& file, int faceIndex,
                                          std::string& error);
    /// An installed font by family name: the file configured with SetFamilyFile, else fontconfig.
    /// A family that is not installed is an error (fontconfig's nearest substitute is not taken).
    static std::shared_ptr<Font> FindSystem(std::string_view family, std::string& error);
    /// Configures the file of a family (overrides fontconfig), e.g. on systems without it.
    static void SetFamilyFile(std::string_view family, std::filesystem::path file, int faceIndex = 0);
    /// The game's text font: DejaVu Sans, loaded once. Null (and an error in the log, once) when missing.
    static std::shared_ptr<Font> Default();
    /// The fonts asked after a font's own fallbacks; loaded once; missing ones are logged and skipped.
    static const std::vector<std::shared_ptr<Font>>& SystemFallbacks();

    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const std::string& FamilyName() const { return m_family; }
    /// True when this face itself has a glyph for `c`.
    bool HasGlyph(char32_t c) const;
    void SetFallbacks(std::vector<std::shared_ptr<Font>> fallbacks) { m_fallbacks = std::move(fallbacks); }
    /// Whether the system fallbacks are asked (on by default).
    void SetUseSystemFallbacks(bool use) { m_useSystemFallbacks = use; }

    struct Metrics {
        int ascent = 0;     ///< pixels from the baseline up to the top of the line
        int descent = 0;    ///< pixels from the baseline down to the bottom (positive)
        int lineHeight = 0; ///< pixels from one baseline to the next
    };
    /// Line metrics at `pixelSize` (clamped to 1..256).
    Metrics GetMetrics(int pixelSize);

    struct Glyph {
        const Texture* page = nullptr; ///< null for a glyph without pixels (space)
        RectInt rect;                  ///< pixels in the page
        int left = 0;                  ///< from the pen to the left of the rectangle
        int top = 0;                   ///< from the baseline to the top of the rectangle (negative: above)
        float advance = 0;             ///< pen movement in pixels
    };
    /// The glyph of `c` at `pixelSize`, rasterised on first use (white, alpha-coverage).
    const Glyph& GetGlyph(char32_t c, int pixelSize);
    /// The pen movement of `c` at `pixelSize` in pixels, as GetGlyph(c, pixelSize).advance, without
    /// rasterising it (measuring text at sizes it is never drawn at costs no atlas).
    float Advance(char32_t c, int pixelSize);

    static int ClampSize(int pixelSize) { return pixelSize < 1 ? 1 : (pixelSize > 256 ? 256 : pixelSize); }

private:
    /// The fonts asked, in order, for a glyph this one lacks: its own fallbacks, then the system's.
    std::vector<Font*> FallbackChain() const;
    struct Sized;
    Font() = default;
    Sized& At(int pixelSize);
    /// The face set to `pixelSize`, opened on first use; null (logged) when it cannot be.
    _TTF_Font* Face(int pixelSize);
    bool Rasterise(Sized& sized, Font& source, char32_t c, int pixelSize, Glyph& out);

    std::string m_family;
    std::filesystem::path m_file;
    int m_faceIndex = 0;
    std::map<int, std::unique_ptr<Sized>> m_sizes;
    _TTF_Font* m_ttf = nullptr; // one face for every size, owned
    int m_ttfSize = 0;          // the size it is set to
    bool m_faceFailed = false;
    std::vector<std::shared_ptr<Font>> m_fallbacks;
    bool m_useSystemFallbacks = true;
};

/// Decodes UTF-8; malformed bytes become U+FFFD. Appends to `out`.
void DecodeUtf8(std::string_view text, std::vector<char32_t>& out);

} // namespace engine
