/*
 * Finds a typeface's file, opens it through SDL_ttf and turns characters into glyph pictures
 * packed into atlas pages, kept per pixel size. A family name goes through the configured files or
 * the system lookup to FromFile, which checks the file and leaves the lasting open to Face.
 * GetGlyph and Advance take the size's cache from At and, on a miss, ask the font's own face first
 * and its fallback chain next. One open face serves every size, so it is set to the wanted size
 * right before use. DecodeUtf8 stands apart and yields the code points that the glyph calls take.
 */
#include "engine/render/Font.h"

#include "engine/core/Log.h"

#include <SDL_surface.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#ifndef __EMSCRIPTEN__
#include <fontconfig/fontconfig.h>
#endif
#include <iterator>

namespace engine {

namespace {

// Upper bound of the doubling in PageSide. Rasterise still makes a larger page when a single glyph
// with its margin needs one.
constexpr int kPageSize = 512;

/// The side of the next glyph page of a size: a size's first page holds a few lines of its
/// glyphs and each further one doubles, up to kPageSize, so a size drawn for one short text
/// costs kilobytes rather than a whole page.
int PageSide(int pixelSize, std::size_t pagesSoFar) {
    // Grows until three times the glyph size fits: size 20 needs 60 and keeps 64, size 30 needs 90
    // and gets 128, size 200 would need 600 and stops at 512.
    int side = 64;
    while (side < pixelSize * 3 && side < kPageSize) {
        side *= 2;
    }
    // One more doubling for each page already made, so size 20 gets pages of 64, 128, 256 and then
    // 512 from there on.
    for (std::size_t i = 0; i < pagesSoFar && side < kPageSize; ++i) {
        side *= 2;
    }
    return side;
}

// Where a family's face lies. The index picks one face out of a collection file that holds
// several.
struct FamilyFile {
    std::filesystem::path file;
    int faceIndex = 0;
};

// A function-local static exists from its first use, so SetFamilyFile works however early it is
// called. The transparent comparison lets FindSystem look up a string_view without building a
// string.
std::map<std::string, FamilyFile, std::less<>>& ConfiguredFiles() {
    static std::map<std::string, FamilyFile, std::less<>> files;
    return files;
}

// Starts SDL_ttf on first need. A failure is not remembered, so the next font load tries again.
bool EnsureTtf() {
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
        Log::Error(std::string("SDL_ttf cannot start: ") + TTF_GetError());
        return false;
    }
    return true;
}

// Compares byte by byte without regard to case. The casts matter because tolower is undefined for
// the negative values a plain char can hold.
bool SameFamily(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

#ifdef __EMSCRIPTEN__
// A web page has no fontconfig: its data package carries the two families at Debian's paths.
bool FindWithFontconfig(std::string_view family, FamilyFile& out) {
    static const std::pair<std::string_view, const char*> kPacked[] = {
        {Font::kLatinFamily, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {Font::kChineseFamily, "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"},
    };
    for (const auto& [name, file] : kPacked) {
        // The error_code overload makes an unreadable path count as absent instead of throwing.
        std::error_code ec;
        if (SameFamily(family, name) && std::filesystem::exists(file, ec)) {
            out = FamilyFile{file, 0};
            return true;
        }
    }
    return false;
}
#else
bool FindWithFontconfig(std::string_view family, FamilyFile& out) {
    // Runs once per process and keeps its result, so a failed start is not tried again and the
    // exit handler is registered a single time.
    static const bool started = [] {
        if (!FcInit()) {
            return false;
        }
        // Lets fontconfig free its configuration at exit; we hold none of its objects by then.
        std::atexit([] { FcFini(); });
        return true;
    }();
    if (!started) {
        return false;
    }
    // fontconfig wants a terminated string, which a string_view does not promise.
    std::string name(family);
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Both substitutions have to be applied before FcFontMatch: first the configuration's rules,
    // then defaults for whatever the pattern leaves open.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    if (match) {
        // fontconfig always answers with its nearest font; only the family asked for counts.
        FcChar8* value = nullptr;
        // A font can carry several family names, for instance one per language, so each is
        // compared until one fits or the list ends.
        for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
            if (SameFamily(reinterpret_cast<const char*>(value), family)) {
                found = true;
                break;
            }
        }
        FcChar8* file = nullptr;
        int index = 0;
        // The strings read here belong to the match, so the path is copied into `out` before the
        // pattern is destroyed. A missing index leaves the face index as the caller set it.
        if (found && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            out.file = reinterpret_cast<const char*>(file);
            if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) {
                out.faceIndex = index;
            }
        } else {
            found = false;
        }
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return found;
}
#endif

std::string InstallHint(std::string_view family) {
    if (SameFamily(family, Font::kLatinFamily)) {
        return " (install the package fonts-dejavu-core)";
    }
    if (SameFamily(family, Font::kChineseFamily)) {
        return " (install the package fonts-wqy-microhei)";
    }
    return "";
}

} // namespace

// Everything kept for one pixel size. Glyphs point at their page with a plain pointer, which stays
// valid as `pages` grows because the textures are held by shared_ptr and not moved.
struct Font::Sized {
    bool ok = false; // the face opened at this size
    Metrics metrics;
    std::unordered_map<char32_t, Glyph> glyphs;
    std::unordered_map<char32_t, float> advances; // measured, not rasterised
    std::vector<std::shared_ptr<Texture>> pages;
    // The place of the next glyph in the last page, and the height of the tallest glyph in the
    // current row.
    int penX = 0, penY = 0, rowHeight = 0;
};

Font::~Font() {
    if (m_ttf) {
        TTF_CloseFont(m_ttf);
    }
}

// Returns the shared face set to `pixelSize`. The pointer keeps that size only until the next call
// with another one, so callers use it at once. A failed open is remembered and logged once, while
// a failed resize is tried again next time.
TTF_Font* Font::Face(int pixelSize) {
    if (m_faceFailed) {
        return nullptr;
    }
    if (!m_ttf) {
        m_ttf = TTF_OpenFontIndex(m_file.string().c_str(), pixelSize, m_faceIndex);
        if (!m_ttf) {
            m_faceFailed = true;
            Log::Error("font \"" + m_family + "\" cannot open: " + TTF_GetError());
            return nullptr;
        }
        m_ttfSize = pixelSize;
    }
    if (pixelSize != m_ttfSize) {
        if (TTF_SetFontSize(m_ttf, pixelSize) != 0) {
            Log::Error("font \"" + m_family + "\" cannot be set to size " + std::to_string(pixelSize) + ": " +
                       TTF_GetError());
            return nullptr;
        }
        m_ttfSize = pixelSize;
    }
    return m_ttf;
}

std::shared_ptr<Font> Font::LoadAsset(const std::filesystem::path& file, std::string& error) {
    return FromFile(file, 0, error);
}

std::shared_ptr<Font> Font::FromFile(const std::filesystem::path& file, int faceIndex, std::string& error) {
    if (!EnsureTtf()) {
        error = "SDL_ttf cannot start";
        return nullptr;
    }
    // Read from the file rather than held in memory: FreeType reads only the tables and glyphs it
    // needs, and the large CJK fonts stay out of the game's memory. One face serves every size.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "cannot open font file " + file.string();
        return nullptr;
    }
    // Opened just to prove the file readable and to learn its family name; the size 16 has no
    // lasting effect. Face opens the lasting one at the first size needed.
    TTF_Font* probe = TTF_OpenFontIndex(file.string().c_str(), 16, faceIndex);
    if (!probe) {
        error = "font file " + file.string() + " cannot be read: " + TTF_GetError();
        return nullptr;
    }
    std::shared_ptr<Font> font(new Font());
    const char* family = TTF_FontFaceFamilyName(probe);
    // The name belongs to the probe face, so it is copied before the face closes. A face without a
    // name takes the file's stem.
    font->m_family = family ? family : file.stem().string();
    TTF_CloseFont(probe);
    font->m_file = file;
    font->m_faceIndex = faceIndex;
    return font;
}

void Font::SetFamilyFile(std::string_view family, std::filesystem::path file, int faceIndex) {
    // A later call for the same family replaces the entry, but fonts already loaded keep their
    // file. Default and SystemFallbacks load once, so their families must be configured before the
    // first use.
    ConfiguredFiles()[std::string(family)] = FamilyFile{std::move(file), faceIndex};
}

std::shared_ptr<Font> Font::FindSystem(std::string_view family, std::string& error) {
    FamilyFile where;
    auto& configured = ConfiguredFiles();
    // A configured file wins outright: if it cannot be read, the search ends with an error and
    // does not go on to fontconfig.
    if (auto it = configured.find(family); it != configured.end()) {
        where = it->second;
    } else if (!FindWithFontconfig(family, where)) {
        error = "font \"" + std::string(family) + "\" is not installed" + InstallHint(family);
        return nullptr;
    }
    auto font = FromFile(where.file, where.faceIndex, error);
    if (!font) {
        error = "font \"" + std::string(family) + "\": " + error;
    }
    return font;
}

std::shared_ptr<Font> Font::Default() {
    static bool tried = false;
    static std::shared_ptr<Font> font;
    if (!tried) {
        // Set before the attempt, so a missing font is searched for and logged once, and later
        // calls return null.
        tried = true;
        std::string error;
        font = FindSystem(kLatinFamily, error);
        if (!font) {
            Log::Error(error);
        }
    }
    return font;
}

const std::vector<std::shared_ptr<Font>>& Font::SystemFallbacks() {
    static bool tried = false;
    static std::vector<std::shared_ptr<Font>> fonts;
    if (!tried) {
        tried = true;
        for (std::string_view family : {kChineseFamily, kLatinFamily}) {
            std::string error;
            if (auto f = FindSystem(family, error)) {
                // Keeps this font's own FallbackChain to its own list, so it does not ask the list
                // it is itself a member of.
                f->m_useSystemFallbacks = false;
                fonts.push_back(std::move(f));
            } else {
                Log::Error(error);
            }
        }
    }
    return fonts;
}

Font::Sized& Font::At(int pixelSize) {
    pixelSize = ClampSize(pixelSize);
    // Each size sits behind its own pointer, so the returned reference stays valid when other
    // sizes are added. A failed size is kept too, with `ok` false.
    auto& slot = m_sizes[pixelSize];
    if (!slot) {
        slot = std::make_unique<Sized>();
        if (TTF_Font* ttf = Face(pixelSize)) {
            slot->ok = true;
            slot->metrics.ascent = TTF_FontAscent(ttf);
            // SDL_ttf reports the descent as a negative number: -5 there becomes 5 here.
            slot->metrics.descent = -TTF_FontDescent(ttf);
            slot->metrics.lineHeight = TTF_FontLineSkip(ttf);
        } else {
            // Without a face, a line of the nominal size keeps the spacing of text usable: size 20
            // gives ascent 20, descent 0 and line height 20.
            slot->metrics = {pixelSize, 0, pixelSize};
        }
    }
    return *slot;
}

bool Font::HasGlyph(char32_t c) const {
    // Any size answers the same.
    auto* self = const_cast<Font*>(this);
    // Asks at the size already set, which spares a resize; 16 serves when the face is not open
    // yet. Opening it lazily is why the const is cast away.
    TTF_Font* ttf = self->Face(m_ttf ? m_ttfSize : 16);
    return ttf && TTF_GlyphIsProvided32(ttf, static_cast<Uint32>(c)) != 0;
}

Font::Metrics Font::GetMetrics(int pixelSize) {
    return At(pixelSize).metrics;
}

bool Font::Rasterise(Sized& sized, Font& source, char32_t c, int pixelSize, Glyph& out) {
    // `sized` belongs to the font asked and receives the pixels, while `src` belongs to the font
    // that draws them. False means the source cannot provide the glyph; true with a null page
    // means it has an advance but no picture.
    Sized& src = source.At(pixelSize);
    TTF_Font* ttf = src.ok ? source.Face(pixelSize) : nullptr;
    if (!ttf) {
        return false;
    }
    int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
    if (TTF_GlyphMetrics32(ttf, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &advance) != 0) {
        return false;
    }
    out = Glyph{};
    out.advance = static_cast<float>(advance);
    SDL_Surface* surface =
        TTF_RenderGlyph32_Blended(ttf, static_cast<Uint32>(c), SDL_Color{255, 255, 255, 255});
    if (!surface) {
        return true; // a glyph without pixels (space)
    }
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(surface);
    if (!argb) {
        return true;
    }
    // Crop to the covered pixels so the atlas holds ink only.
    int x0 = argb->w, y0 = argb->h, x1 = -1, y1 = -1;
    for (int y = 0; y < argb->h; ++y) {
        // The pitch counts bytes and may exceed the width times four, so rows are stepped in
        // bytes.
        auto* row = reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                           y * argb->pitch);
        for (int x = 0; x < argb->w; ++x) {
            if ((row[x] >> 24) != 0) {
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
                y0 = std::min(y0, y);
                y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        SDL_FreeSurface(argb);
        return true;
    }
    // The bounds are inclusive, hence the extra one.
    int w = x1 - x0 + 1, h = y1 - y0 + 1;
    // Shelf packing with a pixel of air so linear sampling never bleeds between glyphs.
    if (sized.pages.empty() || sized.penX + w + 1 > sized.pages.back()->Width()) {
        // Starts a new row below the tallest glyph of the last. In a page 64 wide, a glyph of 14
        // at pen 50 would need 65; with the row at 1 and 18 high, the next one starts at 20.
        sized.penX = 1;
        sized.penY += sized.rowHeight + 1;
        sized.rowHeight = 0;
    }
    if (sized.pages.empty() || sized.penY + h + 1 > sized.pages.back()->Height()) {
        // A glyph larger than the usual page gets one of its own size plus a pixel on each side.
        // Earlier pages receive no more glyphs once a new one is added.
        int side = std::max(PageSide(pixelSize, sized.pages.size()), std::max(w, h) + 2);
        auto page = Texture::Create(side, side);
        if (!page) {
            SDL_FreeSurface(argb);
            return true;
        }
        page->name = m_family + " glyphs " + std::to_string(pixelSize);
        sized.pages.push_back(std::move(page));
        sized.penX = 1;
        sized.penY = 1;
        sized.rowHeight = 0;
    }
    Texture& page = *sized.pages.back();
    SDL_Rect from{x0, y0, w, h};
    SDL_Rect to{sized.penX, sized.penY, w, h};
    // Copies alpha as it is; blending would mix the glyph with what the page holds.
    SDL_SetSurfaceBlendMode(argb, SDL_BLENDMODE_NONE);
    SDL_BlitSurface(argb, &from, page.Surface(), &to);
    // Graphics::Upload refreshes its copy of a page by comparing versions, so pixels written
    // directly into the surface must be announced.
    page.MarkChanged();
    SDL_FreeSurface(argb);

    out.page = &page;
    out.rect = {to.x, to.y, w, h};
    // The rendered surface starts at the pen (or left of it for overhanging glyphs) and its top
    // row is the line's top, the baseline lying `ascent` below it.
    out.left = std::min(0, minx) + x0;
    // The ascent is that of the font that drew the surface, not of the one asked. With ascent 19
    // and the first inked row at 5 this gives -14, above the baseline.
    out.top = y0 - src.metrics.ascent;
    sized.penX += w + 1;
    sized.rowHeight = std::max(sized.rowHeight, h);
    return true;
}

const Font::Glyph& Font::GetGlyph(char32_t c, int pixelSize) {
    pixelSize = ClampSize(pixelSize);
    Sized& sized = At(pixelSize);
    if (auto it = sized.glyphs.find(c); it != sized.glyphs.end()) {
        return it->second;
    }
    Glyph glyph;
    bool done = false;
    if (sized.ok && HasGlyph(c)) {
        done = Rasterise(sized, *this, c, pixelSize, glyph);
    }
    if (!done) {
        // Asked on a cache miss alone, in order, until one font both has the character and can
        // draw it.
        for (Font* f : FallbackChain()) {
            if (f && f != this && f->HasGlyph(c)) {
                done = Rasterise(sized, *f, c, pixelSize, glyph);
                if (done) {
                    break;
                }
            }
        }
    }
    if (!done && sized.ok) {
        // Nobody has it: the face's own missing-glyph box, as every text system shows.
        Rasterise(sized, *this, c, pixelSize, glyph);
    }
    // Whatever came out is kept, even an empty glyph, so fallbacks changed later do not reach
    // characters already asked for. References into the map survive later insertions.
    return sized.glyphs.emplace(c, glyph).first->second;
}

std::vector<Font*> Font::FallbackChain() const {
    std::vector<Font*> chain;
    // The pointers are borrowed from the shared owners, and a null entry in the font's own list
    // passes through, which is why callers test each one.
    for (const auto& f : m_fallbacks) {
        chain.push_back(f.get());
    }
    if (m_useSystemFallbacks) {
        for (const auto& f : SystemFallbacks()) {
            chain.push_back(f.get());
        }
    }
    return chain;
}

float Font::Advance(char32_t c, int pixelSize) {
    pixelSize = ClampSize(pixelSize);
    Sized& sized = At(pixelSize);
    // An already rasterised glyph answers first; `advances` holds the characters that have only
    // been measured.
    if (auto it = sized.glyphs.find(c); it != sized.glyphs.end()) {
        return it->second.advance;
    }
    if (auto it = sized.advances.find(c); it != sized.advances.end()) {
        return it->second;
    }
    // The face GetGlyph would take the glyph from, in the same order.
    auto metrics = [&](Font& source, float& advance) {
        TTF_Font* ttf = source.At(pixelSize).ok ? source.Face(pixelSize) : nullptr;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, adv = 0;
        if (!ttf || TTF_GlyphMetrics32(ttf, static_cast<Uint32>(c), &minx, &maxx, &miny, &maxy, &adv) != 0) {
            return false;
        }
        advance = static_cast<float>(adv);
        return true;
    };
    float advance = 0;
    bool done = sized.ok && HasGlyph(c) && metrics(*this, advance);
    if (!done) {
        for (Font* f : FallbackChain()) {
            if (f && f != this && f->HasGlyph(c) && metrics(*f, advance)) {
                done = true;
                break;
            }
        }
    }
    if (!done && sized.ok) {
        // Measures the missing-glyph box that GetGlyph would draw, so measured and drawn text
        // agree.
        metrics(*this, advance);
    }
    sized.advances.emplace(c, advance);
    return advance;
}

void DecodeUtf8(std::string_view text, std::vector<char32_t>& out) {
    std::size_t i = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t n = text.size();
    while (i < n) {
        // The first byte gives the length and the top bits, and each further byte adds six. E4 B8
        // AD starts with 4, becomes 0x138 and ends as 0x4E2D.
        unsigned char b = s[i];
        char32_t cp = 0;
        int extra = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            // A continuation byte without a start, or a byte that starts no valid sequence.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            // The length is tested first, so a sequence cut off by the end of the text is not read
            // past it.
            if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The smallest code point allowed for each count of extra bytes. C0 80 decodes to 0, below
        // 0x80, and is refused as overlong.
        static constexpr char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(0xFFFD);
            // Skips one byte only, so a valid character right after a broken start is kept: E4 41
            // gives U+FFFD and then A.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(extra) + 1;
    }
}

} // namespace engine
