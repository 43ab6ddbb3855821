#pragma once

#include "engine/core/Math.h"
#include "engine/render/NineSlice.h"
#include "engine/render/Rect.h"
#include "engine/render/SpanFill.h"
#include "engine/render/TextLayout.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class Texture;
class Sprite;

/// How drawn pixels combine with those below.
enum class BlendMode : std::uint8_t {
    Opaque,   ///< replaces
    Alpha,    ///< src * a + dst * (1 - a)
    Additive, ///< src * a + dst: glow
    Multiply, ///< src * dst
};

/// A vertex in screen space: position in pixels (top-left origin, y down), colour, texture
/// coordinates 0..1 (top-left origin). Laid out as SDL_Vertex.
struct Vertex {
    Vec2 position;
    Color32 color;
    Vec2 uv;
};

/// How a filled picture is cut (the UI's progress bars and radial count-downs).
enum class FillMethod { Horizontal, Vertical, Radial360 };
/// Where the fill starts. Horizontal: Left, Right. Vertical: Bottom, Top. Radial360: Bottom,
/// Right, Top, Left (the start of the sweep).
enum class FillOrigin { Left = 0, Right = 1, Bottom = 2, Top = 3 };

/// Settings of the glow pass (see Bloom).
struct BloomSettings {
    float threshold = 0.6f; ///< brightness (0..1) from which pixels glow
    float intensity = 1.0f; ///< strength of the glow added back
    float radius = 16.0f;   ///< reach of the glow in pixels of the drawing resolution
};

/// A texture that can be drawn into (see Graphics::SetRenderTarget); belongs to its Graphics.
class RenderTarget {
public:
    ~RenderTarget();
    RenderTarget(const RenderTarget&) = delete;
    RenderTarget& operator=(const RenderTarget&) = delete;
    int Width() const { return m_width; }
    int Height() const { return m_height; }

private:
    friend class Graphics;
    RenderTarget() = default;
    SDL_Texture* m_texture = nullptr;
    int m_width = 0, m_height = 0;
};

/// The drawing layer over an SDL renderer. Everything is drawn into a frame texture of the
/// drawing resolution (Width x Height), which EndFrame shows on the output: scaled into the
/// present rectangle of a window, or copied to the off-screen surface of a headless graphics. A
/// headless frame of the surface's own size, shown whole, is the surface itself (see SetSpanFill).
/// Screen space: pixels, origin top-left, y down. Textures are engine::Texture (kept in main
/// memory); their GPU copies live here, one per Graphics, refreshed when the texture changes.
/// Main thread only; calls between BeginFrame and EndFrame draw into the frame.
class Graphics {
public:
    /// Draws with `renderer` (not owned, must outlive this) at a drawing resolution of
    /// `width` x `height`. Check Ok() afterwards.
    Graphics(SDL_Renderer* renderer, int width, int height);
    /// A graphics without a window: SDL's software renderer drawing into an off-screen surface of
    /// `width` x `height` (1..8192). Null with the reason in `error`.
    static std::unique_ptr<Graphics> CreateHeadless(int width, int height, std::string& error);
    /// Drawing for a window whose renderer rasterises in software anyway (a software GL): every
    /// frame is drawn as headless drawing is, into a surface of the drawing resolution, which
    /// EndFrame shows on `window` (not owned, must outlive this) in the present rectangle. Null
    /// with the reason in `error`.
    static std::unique_ptr<Graphics> CreateSoftwareWindow(SDL_Renderer* window, int width, int height,
                                                          std::string& error);
    ~Graphics();
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    /// False when the frame texture could not be made (the reason is in the log).
    bool Ok() const { return m_frame != nullptr || m_direct; }
    SDL_Renderer* renderer() const { return m_renderer; }
    bool Headless() const { return m_surface != nullptr && !m_window; }

    /// The drawing resolution in pixels.
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// Changes the drawing resolution (1..8192 each); false (logged) when refused.
    bool SetResolution(int width, int height);
    /// Where EndFrame puts the frame on the output, in output pixels (default: all of it).
    void SetPresentRect(RectInt rect);
    RectInt PresentRect() const { return m_presentRect; }
    /// Size of the output (window back buffer or headless surface) in pixels.
    Vec2 OutputSize() const;

    // Frames.
    /// Starts a frame: the frame texture becomes the target, cleared to black, no clipping.
    void BeginFrame();
    /// Shows the frame on the output (scaled into the present rectangle) and presents it.
    /// When a capture was asked for, the output is saved first.
    void EndFrame();
    /// Saves the next frame's output to a PNG during EndFrame (what a player sees).
    void CaptureNextFrame(std::filesystem::path file) { m_captureFile = std::move(file); }
    /// A capture is waiting for the next frame to be shown.
    bool CapturePending() const { return !m_captureFile.empty(); }
    /// Number of frames ended.
    std::uint64_t FrameCount() const { return m_frameCount; }
    /// Wall time the last EndFrame took to show the frame (copy to the output and present, vsync
    /// wait included), in microseconds.
    double LastPresentMicros() const { return m_presentMicros; }

    // State.
    /// Limits drawing to `rect` (pixels of the current target), intersected with the clip below.
    void PushClip(const Rect& rect);
    void PopClip();
    /// The current clip rectangle (the whole target when none).
    Rect ClipRect() const;
    /// Draws into `target` from now on (null: back to the frame); clears the clip stack.
    void SetRenderTarget(RenderTarget* target);
    std::unique_ptr<RenderTarget> CreateRenderTarget(int width, int height);

    // Screen-space drawing.
    /// Fills the current clip rectangle (or the target) with `color`, ignoring blending.
    void Clear(Color color);
    void FillRect(const Rect& rect, Color color, BlendMode blend = BlendMode::Alpha);
    /// A line of `width` pixels from a to b.
    void DrawLine(Vec2 a, Vec2 b, float width, Color color, BlendMode blend = BlendMode::Alpha);
    /// Draws `source` (pixels of the texture, whole texture when null) into `target`, tinted.
    void DrawImage(const Texture& texture, const Rect& target, const Rect* source = nullptr,
                   Color tint = Color::White(), BlendMode blend = BlendMode::Alpha);
    /// Draws the texture area `uv` (0..1) onto the quad `corners` (top-left, top-right,
    /// bottom-right, bottom-left), e.g. a rotated image. Null texture: a plain tinted quad.
    void DrawQuad(const Texture* texture, const Vec2 (&corners)[4], const Rect& uv, Color tint,
                  BlendMode blend = BlendMode::Alpha);
    /// A nine-slice picture: corners keep their size (times `borderScale`), edges stretch along
    /// one axis, the centre (drawn when `fillCenter`) both ways. `source` is in texture pixels.
    void DrawNineSlice(const Texture& texture, const Rect& source, const Borders& borders, const Rect& target,
                       Color tint = Color::White(), bool fillCenter = true, float borderScale = 1.0f);
    /// A picture shown only in part: `amount` 0..1 of it, cut by `method` from `origin`;
    /// Radial360 sweeps clockwise when `clockwise`.
    void DrawFilledImage(const Texture* texture, const Rect& source, const Rect& target, Color tint,
                         FillMethod method, FillOrigin origin, float amount, bool clockwise = true);
    /// Triangles (three indices each, or consecutive vertices when `indices` is empty). Vertices
    /// may lie far outside the target (they are cut to a band around it); bad indices are skipped.
    void DrawTriangles(const Texture* texture, std::span<const Vertex> vertices, std::span<const int> indices,
                       BlendMode blend = BlendMode::Alpha);
    /// An untextured simple polygon, its corners `ring` in order (either winding), whose colour
    /// changes with y only (one colour, or a vertical gradient between its topmost and bottommost
    /// corners). `triangles` (three indices into `ring` each) cut it into triangles: drawn as
    /// those where it cannot be filled row by row; the pixels are the same either way.
    void FillPolygon(std::span<const Vertex> ring, std::span<const int> triangles,
                     BlendMode blend = BlendMode::Alpha);

    // Text.
    /// Draws `text` in `box` as `settings` says (alignment in the box, wrapping at its width).
    void DrawText(std::string_view text, const TextSettings& settings, const Rect& box, Color color);
    /// Draws laid-out glyphs with their box's top-left corner at `origin`.
    void DrawTextLayout(const TextLayout& layout, Vec2 origin, Color color, float scale = 1.0f);

    // Effects.
    /// Makes the bright parts of `area` of the current target glow: the part above the threshold,
    /// gathered into a quarter-size copy, blurred there and added back stretched with linear
    /// filtering. Reads the area back from the renderer (cheap in software, a sync on a GPU).
    void ApplyBloom(const RectInt& area, const BloomSettings& settings);

    // Read-back.
    /// The frame's pixels as ARGB8888 rows (Width x Height); false when they cannot be read.
    bool ReadFrame(std::vector<std::uint32_t>& argb);
    /// Colour of one pixel of the frame (clear when out of range or unreadable). For tests; slow.
    Color ReadPixel(int x, int y);
    /// Saves what the output shows now (headless) or the frame (windowed) as a PNG.
    bool SaveScreenshot(const std::filesystem::path& file, std::string& error);

    // Resources.
    /// The GPU copy of `texture`, made or refreshed on demand; null on failure.
    SDL_Texture* Upload(const Texture& texture);
    /// A 1x1 white texture and a soft round dot (particles), made once.
    const Texture& WhiteTexture();
    const Texture& SoftDotTexture();
    /// Forgets every GPU copy (after the device lost them); they are made again on next use.
    void DropGpuTextures();

    /// Between BeginHash and EndHash nothing is drawn: every drawing call (frames, targets, clips,
    /// shapes, pictures with their contents' versions, text, bloom) only adds its arguments to a
    /// hash of the frame, so a frame can be compared with the last one before it is drawn.
    void BeginHash();
    /// Ends hashing and returns the hash of the calls since BeginHash (never 0).
    std::uint64_t EndHash();
    bool Hashing() const { return m_hashing; }

    /// Draw calls and triangles since BeginFrame.
    int DrawCalls() const { return m_drawCalls; }
    int Triangles() const { return m_triangles; }

    /// Headless drawing whose frame is the off-screen surface itself (its size, shown whole) fills
    /// triangles, rectangles and the clear with its own spans, written straight into the surface
    /// with SDL's coverage and arithmetic; what it cannot match (scaled pictures) goes to SDL.
    /// Off: everything goes to SDL (for comparisons). On by default.
    void SetSpanFill(bool on) { m_spanFill = on; }
    bool SpanFill() const { return m_spanFill; }

private:
    struct Cached;
    Graphics() = default;
    /// (Re)makes the off-screen surface and its software renderer, dropping what the old one held.
    bool MakeSoftwareSurface(int width, int height, std::string& error);
    void ShowOnWindow();
    /// Writes a pending windowed screenshot from what the window now holds, then presents it.
    void CaptureAndPresent();
    /// Copies the frame straight into the window's surface when the window's renderer is SDL's
    /// software one and the frame is shown at its own size; false when it is not (nothing done).
    bool BlitToWindowSurface();
    /// Saves what `renderer` shows (its whole output) as a PNG.
    bool SaveOutput(SDL_Renderer* renderer, const std::filesystem::path& file, std::string& error);
    bool SavePixels(std::vector<std::uint32_t>& px, int w, int h, const std::filesystem::path& file,
                    std::string& error);
    bool MakeFrame(int width, int height);
    bool WantsDirectFrame(int width, int height) const;
    /// The surface drawn into directly when spans may be used now, else null.
    SDL_Surface* SpanSurface() const;
    /// Draws what it can of a triangle list into `surface` as SDL would (rectangles as rectangles,
    /// the rest as triangles); returns the index of the first triangle left for SDL (count when
    /// none is).
    std::size_t DrawSpansDirect(SDL_Surface& surface, const Texture* texture,
                                std::span<const Vertex> vertices, std::span<const int> indices,
                                BlendMode blend);
    RectInt SpanClip() const;
    void ApplyClip();
    void SetBlend(SDL_Texture* texture, BlendMode blend);
    void PruneTextures();
    bool SaveSurface(SDL_Surface* surface, const std::filesystem::path& file, std::string& error);
    bool ReadTarget(SDL_Texture* target, int w, int h, std::vector<std::uint32_t>& argb);
    SDL_Texture* MakeTarget(int w, int h, bool linear);

    SDL_Renderer* m_renderer = nullptr;
    SDL_Surface* m_surface = nullptr;     // headless output, owned
    SDL_Renderer* m_window = nullptr;     // the window's renderer when drawing for it in software
    SDL_Texture* m_windowFrame = nullptr; // the surface's copy on the window's renderer
    int m_windowFrameW = 0, m_windowFrameH = 0;
    bool m_windowFrameNearest = false; // sampled nearest: shown at its own size
    bool m_ownsRenderer = false;
    SDL_Texture* m_frame = nullptr; // null when the frame is the headless surface itself
    bool m_direct = false;          // headless, and the frame is the output surface
    bool m_onFrame = true;          // the current target is the frame
    bool m_spanFill = true;
    SDL_Texture* m_target = nullptr; // current target (frame or a RenderTarget)
    int m_targetW = 0, m_targetH = 0;
    int m_width = 0, m_height = 0;
    RectInt m_presentRect;
    bool m_presentRectSet = false;
    std::vector<Rect> m_clips;
    std::unordered_map<std::uint64_t, std::unique_ptr<Cached>> m_textures;
    std::shared_ptr<Texture> m_white, m_dot;
    std::filesystem::path m_captureFile;
    std::uint64_t m_frameCount = 0;
    double m_presentMicros = 0;
    int m_drawCalls = 0, m_triangles = 0;

    // Bloom scratch.
    SDL_Texture* m_bloomGlow = nullptr;
    int m_bloomW = 0, m_bloomH = 0;
    std::vector<std::uint32_t> m_bloomPixels;
    std::vector<float> m_bloomA, m_bloomB, m_bloomSums;

    void Mix(const void* data, std::size_t size);
    template <class T>
    void MixValue(const T& v) {
        Mix(&v, sizeof v);
    }
    void MixTexture(const Texture* texture);
    bool m_hashing = false;
    std::uint64_t m_hash = 0;

    std::vector<Vertex> m_scratch;
    std::vector<int> m_scratchIdx;
    std::vector<SpanVertex> m_spanRing;
    std::vector<Vertex> m_clipped;
    std::vector<int> m_clippedIdx;
    TextLayout m_layout;
};

} // namespace engine
