/*
 * Draws shapes, pictures and text in 2D through an SDL renderer, or straight into its own surface
 * when the frame is that surface. Many shapes become vertices that end in DrawTriangles, which
 * hands what it can to the span filler and the rest to SDL. BeginFrame selects and clears the
 * frame, drawing follows, and EndFrame scales, captures and presents it. The render target, the
 * clip stack and the direct flag are shared by all of this and decide where pixels go. Between
 * BeginHash and EndHash the drawing calls mix their arguments into a hash and leave the picture
 * alone.
 */
#include "engine/render/Graphics.h"

#include "engine/core/Log.h"
#include "engine/render/Font.h"
#include "engine/render/Screen.h"
#include "engine/render/SpanFill.h"
#include "engine/render/Texture.h"

#include <SDL_image.h>
#include <SDL_render.h>
#include <SDL_surface.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace engine {

// DrawTriangles passes its vertices to SDL by reinterpreting the pointer, so size and member
// offsets have to agree exactly.
static_assert(sizeof(Vertex) == sizeof(SDL_Vertex), "Vertex must match SDL_Vertex");
static_assert(offsetof(Vertex, color) == offsetof(SDL_Vertex, color));
static_assert(offsetof(Vertex, uv) == offsetof(SDL_Vertex, tex_coord));

namespace {

// The largest width or height accepted for a frame or a render target.
constexpr int kMaxSize = 8192;

SDL_BlendMode ToSdl(BlendMode b) {
    switch (b) {
    case BlendMode::Opaque:
        return SDL_BLENDMODE_NONE;
    case BlendMode::Alpha:
        return SDL_BLENDMODE_BLEND;
    case BlendMode::Additive:
        return SDL_BLENDMODE_ADD;
    case BlendMode::Multiply:
        return SDL_BLENDMODE_MOD;
    }
    // Reached only by a value outside the enumeration, which then blends normally.
    return SDL_BLENDMODE_BLEND;
}

std::uint8_t Q(float v) {
    // Clamps first, so the cast cannot leave 0..255, and rounds to nearest: 0.5 gives 128 and 0.02
    // gives 5.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

} // namespace

// The renderer's copy of one texture. The weak owner lets the picture die while cached, and
// PruneTextures then drops the entry. The destructor needs a living renderer, so the cache is
// emptied before the renderer is destroyed.
struct Graphics::Cached {
    std::weak_ptr<const Texture> owner;
    SDL_Texture* gpu = nullptr;
    std::uint64_t version = 0;
    ~Cached() {
        if (gpu) {
            SDL_DestroyTexture(gpu);
        }
    }
};

RenderTarget::~RenderTarget() {
    // SDL frees a renderer's textures together with the renderer, so a render target has to be
    // released before the renderer it was made with.
    if (m_texture) {
        SDL_DestroyTexture(m_texture);
    }
}

Graphics::Graphics(SDL_Renderer* renderer, int width, int height) : m_renderer(renderer) {
    // A refused size or a failed texture is logged in there and the result dropped here, so the
    // outcome has to be asked with Ok().
    SetResolution(width, height);
}

// Builds the surface and a software renderer over it, then the frame. Null comes back with the
// reason in `error` when a step fails, and the half-built object cleans up after itself.
std::unique_ptr<Graphics> Graphics::CreateHeadless(int width, int height, std::string& error) {
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        error = "headless size " + std::to_string(width) + "x" + std::to_string(height) + " is out of range";
        return nullptr;
    }
    std::unique_ptr<Graphics> g(new Graphics());
    if (!g->MakeSoftwareSurface(width, height, error)) {
        return nullptr;
    }
    // The surface has the drawing size: it becomes the frame itself.
    g->MakeFrame(width, height);
    if (!g->Ok()) {
        error = std::string("cannot make the frame texture: ") + SDL_GetError();
        return nullptr;
    }
    return g;
}

std::unique_ptr<Graphics> Graphics::CreateSoftwareWindow(SDL_Renderer* window, int width, int height,
                                                         std::string& error) {
    std::unique_ptr<Graphics> g = CreateHeadless(width, height, error);
    if (g) {
        // Set after the headless set-up. The window's renderer is borrowed: the destructor frees
        // the frame texture made with it but not the renderer, which must therefore outlive this
        // object.
        g->m_window = window;
    }
    return g;
}

// Makes the new surface and renderer before touching the old ones, so a failure leaves the drawing
// as it was.
bool Graphics::MakeSoftwareSurface(int width, int height, std::string& error) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        error = std::string("cannot make the off-screen surface: ") + SDL_GetError();
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        error = std::string("cannot make the software renderer: ") + SDL_GetError();
        SDL_FreeSurface(surface);
        return false;
    }
    // Everything made for the old renderer goes with it.
    m_textures.clear();
    // Textures go before their renderer, and the renderer before the surface it draws into.
    for (SDL_Texture** t : {&m_bloomGlow, &m_frame}) {
        if (*t) {
            SDL_DestroyTexture(*t);
            *t = nullptr;
        }
    }
    // No size matches zero, so ApplyBloom makes its texture again for the new renderer.
    m_bloomW = m_bloomH = 0;
    if (m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_surface) {
        SDL_FreeSurface(m_surface);
    }
    m_surface = surface;
    m_renderer = renderer;
    m_ownsRenderer = true;
    // The old target belonged to the old renderer. The caller goes on to MakeFrame, which sets up
    // the frame for the new one.
    m_target = nullptr;
    return true;
}

Graphics::~Graphics() {
    // The order is that of ownership: cached textures, the window's frame texture, our own
    // targets, then the renderer and last the surface beneath it.
    m_textures.clear();
    if (m_windowFrame) {
        SDL_DestroyTexture(m_windowFrame);
    }
    for (SDL_Texture* t : {m_bloomGlow, m_frame}) {
        if (t) {
            SDL_DestroyTexture(t);
        }
    }
    if (m_ownsRenderer && m_renderer) {
        SDL_DestroyRenderer(m_renderer);
    }
    if (m_surface) {
        SDL_FreeSurface(m_surface);
    }
}

// A texture that can be drawn into. It is copied without blending unless a caller sets another
// mode, and linear filtering smooths it when it is shown at another size.
SDL_Texture* Graphics::MakeTarget(int w, int h, bool linear) {
    SDL_Texture* t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (t) {
        SDL_SetTextureScaleMode(t, linear ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_NONE);
    }
    return t;
}

bool Graphics::SetResolution(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        Log::Error("drawing resolution " + std::to_string(width) + "x" + std::to_string(height) +
                   " is out of range");
        return false;
    }
    // Asking for the current size again costs nothing and keeps the frame's contents.
    if (Ok() && width == m_width && height == m_height) {
        return true;
    }
    // Without a window, a headless surface keeps its size and MakeFrame draws into a separate
    // frame texture when the sizes differ.
    if (m_window && (width != m_surface->w || height != m_surface->h)) {
        // Drawn in software for a window: the picture is the surface, made anew at the new size.
        std::string error;
        if (!MakeSoftwareSurface(width, height, error)) {
            Log::Error(error);
            return false;
        }
    }
    return MakeFrame(width, height);
}

bool Graphics::WantsDirectFrame(int width, int height) const {
    // Drawing straight into the surface needs a frame of exactly its size.
    if (!m_surface || width != m_surface->w || height != m_surface->h) {
        return false;
    }
    if (m_window) {
        return true; // the present rectangle places the surface in the window
    }
    // Headless, the frame must also be shown whole. For a 1280x720 frame an empty rectangle or {0,
    // 0, 1280, 720} allows it, while {160, 0, 960, 720} needs a separate texture to scale from.
    return m_presentRect.w <= 0 || m_presentRect.h <= 0 || m_presentRect == RectInt{0, 0, width, height};
}

bool Graphics::MakeFrame(int width, int height) {
    // A headless frame of the surface's size that is shown whole needs no copy: it is the surface.
    bool direct = WantsDirectFrame(width, height);
    SDL_Texture* frame = nullptr;
    if (!direct) {
        // The new texture exists before the old one goes, so a failure leaves the previous frame
        // in use.
        frame = MakeTarget(width, height, true);
        if (!frame) {
            Log::Error(std::string("cannot make the frame texture: ") + SDL_GetError());
            return false;
        }
    }
    if (m_frame) {
        SDL_DestroyTexture(m_frame);
    }
    // Null for a direct frame. SDL takes a null target as the renderer's own output, which is then
    // the surface, so the same calls serve both cases.
    m_frame = frame;
    m_direct = direct;
    m_width = width;
    m_height = height;
    Screen::SetSize(width, height);
    // Drawing that was going to the old frame moves to the new one. A caller drawing into its own
    // render target is left there.
    if (m_onFrame) {
        SetRenderTarget(nullptr);
    }
    return true;
}

void Graphics::SetPresentRect(RectInt rect) {
    m_presentRect = rect;
    // A new rectangle can switch between drawing directly and drawing through a texture, so the
    // frame is remade only when that answer changes.
    if (m_surface && Ok() && WantsDirectFrame(m_width, m_height) != m_direct) {
        MakeFrame(m_width, m_height);
    }
}

Vec2 Graphics::OutputSize() const {
    int w = 0, h = 0;
    // When a software surface feeds a window, the size that counts is the window's, not the
    // surface's.
    SDL_GetRendererOutputSize(m_window ? m_window : m_renderer, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

void Graphics::BeginHash() {
    // From here to EndHash the drawing calls feed the hash. It starts from a fixed value, so the
    // same calls with the same arguments give the same result.
    m_hashing = true;
    m_hash = 14695981039346656037ull;
}

std::uint64_t Graphics::EndHash() {
    m_hashing = false;
    // Zero is replaced by one, which leaves zero free for a caller to mean that there is no hash.
    return m_hash == 0 ? 1 : m_hash;
}

void Graphics::Mix(const void* data, std::size_t size) {
    // Eight bytes a step: hashing a frame's vertices must cost far less than drawing them.
    const auto* p = static_cast<const unsigned char*>(data);
    std::uint64_t h = m_hash;
    for (; size >= 8; size -= 8, p += 8) {
        std::uint64_t w = 0;
        // Copied rather than read through a cast pointer, because the data need not be aligned for
        // eight bytes.
        std::memcpy(&w, p, 8);
        h = (h ^ w) * 0x9E3779B97F4A7C15ull;
        // Multiplication carries changes upward only; the shift brings the high bits back down so
        // that they affect the next step.
        h ^= h >> 29;
    }
    // The rest that fills no whole word: 20 bytes take two steps above and four here.
    for (; size > 0; --size, ++p) {
        h = (h ^ *p) * 1099511628211ull;
    }
    m_hash = h;
}

void Graphics::MixTexture(const Texture* texture) {
    // The identity and version stand for the pixels, which are not read. A change to a picture
    // therefore shows in the hash only through its version.
    std::uint64_t id[2] = {texture ? texture->Id() : 0, texture ? texture->Version() : 0};
    Mix(id, sizeof id);
}

void Graphics::BeginFrame() {
    if (m_hashing) {
        // The size belongs to the hash because the same calls at another resolution make another
        // picture.
        MixValue(m_width);
        MixValue(m_height);
        m_clips.clear();
        return;
    }
    m_drawCalls = 0;
    m_triangles = 0;
    // Has to come before SpanSurface, which answers only while the frame is the target.
    SetRenderTarget(nullptr);
    if (SDL_Surface* s = SpanSurface()) {
        // SDL clears with non-temporal stores, which push the frame out of the cache just before
        // everything is drawn over it.
        SpanTarget t{static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h, {0, 0, s->w, s->h}};
        // Opaque black over the whole surface. The target's stride is counted in pixels, so the
        // pitch in bytes is divided by four.
        FillSpans(t, t.clip, 0xFF000000u, SpanMode::Copy, {});
        return;
    }
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
    SDL_RenderClear(m_renderer);
}

void Graphics::EndFrame() {
    if (m_hashing) {
        return;
    }
    const auto presentStart = std::chrono::steady_clock::now();
    // Null selects the renderer's output: the window, or the surface when headless. The target and
    // the flag follow, so SpanSurface gives nothing while the frame is being shown.
    SDL_SetRenderTarget(m_renderer, nullptr);
    m_target = nullptr;
    m_onFrame = false;
    SDL_RenderSetClipRect(m_renderer, nullptr);
    // A direct frame already lies in the output and needs no copy. Otherwise the output is cleared
    // first, which leaves black bars wherever the present rectangle does not reach.
    if (!m_direct) {
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderClear(m_renderer);
        Vec2 out = OutputSize();
        SDL_Rect dst{0, 0, static_cast<int>(out.x), static_cast<int>(out.y)};
        if (m_presentRect.w > 0 && m_presentRect.h > 0) {
            dst = {m_presentRect.x, m_presentRect.y, m_presentRect.w, m_presentRect.h};
        }
        SDL_SetTextureBlendMode(m_frame, SDL_BLENDMODE_NONE);
        SDL_RenderCopy(m_renderer, m_frame, nullptr, &dst);
    }
    // A window fed from our own surface is captured as shown there (bars included), in ShowOnWindow.
    if (!m_captureFile.empty() && !m_window) {
        std::string error;
        // The request is taken out and cleared before saving, so a failed save is reported once
        // and not repeated on each frame.
        std::filesystem::path file = std::move(m_captureFile);
        m_captureFile.clear();
        if (!SaveScreenshot(file, error)) {
            Log::Error(error);
        }
    }
    if (m_window) {
        ShowOnWindow();
    } else {
        SDL_RenderPresent(m_renderer);
    }
    m_presentMicros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - presentStart).count();
    ++m_frameCount;
    // Entries of dead textures are looked for every 120 frames, which keeps the walk over the
    // cache out of the ordinary frame.
    if (m_frameCount % 120 == 0) {
        PruneTextures();
    }
    // Drawing between frames goes to the frame again.
    SetRenderTarget(nullptr);
}

// Returns true when the window's own surface was used for showing the frame, and false when
// ShowOnWindow must go through a texture.
bool Graphics::BlitToWindowSurface() {
    // Only a picture shown at its own size: a scaled one goes through the renderer, which filters it.
    const RectInt dst = m_presentRect;
    // An unset present rectangle has size zero, fails this test too and takes the other way.
    if (dst.w != m_surface->w || dst.h != m_surface->h) {
        return false;
    }
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(m_window, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE) == 0) {
        return false;
    }
    SDL_Window* window = SDL_RenderGetWindow(m_window);
    SDL_Surface* out = window ? SDL_GetWindowSurface(window) : nullptr;
    if (!out) {
        return false;
    }
    // The window's software renderer draws into this surface itself: the frame goes there in one
    // copy, black bars around it, with no texture of the frame in between.
    if (m_windowFrame) {
        // A frame texture left from an earlier frame shown the other way is no longer needed.
        SDL_DestroyTexture(m_windowFrame);
        m_windowFrame = nullptr;
    }
    SDL_Rect to{dst.x, dst.y, dst.w, dst.h};
    // Clears only if part of the window stays uncovered: a 1280x720 picture in a 1920x1080 window
    // needs it, a picture of the window's size at 0, 0 does not.
    if (dst.x > 0 || dst.y > 0 || dst.w < out->w || dst.h < out->h) {
        SDL_FillRect(out, nullptr, SDL_MapRGB(out->format, 0, 0, 0));
    }
    // The surface has an alpha channel; without this the copy would blend with the window's
    // previous picture.
    SDL_SetSurfaceBlendMode(m_surface, SDL_BLENDMODE_NONE);
    if (SDL_BlitSurface(m_surface, nullptr, out, &to) != 0) {
        Log::Error(std::string("cannot show the frame in the window: ") + SDL_GetError());
    }
    return true;
}

void Graphics::CaptureAndPresent() {
    // The capture reads the renderer's output, whose contents are not guaranteed any more after
    // presenting, so it comes first.
    if (!m_captureFile.empty()) {
        std::string error;
        std::filesystem::path file = std::move(m_captureFile);
        m_captureFile.clear();
        if (!SaveOutput(m_window, file, error)) {
            Log::Error(error);
        }
    }
    SDL_RenderPresent(m_window);
}

void Graphics::ShowOnWindow() {
    // The direct copy is tried first because it needs no texture; everything below serves windows
    // and sizes it does not take.
    if (BlitToWindowSurface()) {
        CaptureAndPresent();
        return;
    }
    const int w = m_surface->w, h = m_surface->h;
    // The texture must match the surface, which changes size with the resolution.
    if (m_windowFrame && (m_windowFrameW != w || m_windowFrameH != h)) {
        SDL_DestroyTexture(m_windowFrame);
        m_windowFrame = nullptr;
    }
    if (!m_windowFrame) {
        m_windowFrame =
            SDL_CreateTexture(m_window, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
        if (!m_windowFrame) {
            Log::Error(std::string("cannot make the window's frame texture: ") + SDL_GetError());
            return;
        }
        SDL_SetTextureScaleMode(m_windowFrame, SDL_ScaleModeLinear);
        // Remembers the scale mode last set, so SDL is told again only when it changes.
        m_windowFrameNearest = false;
        SDL_SetTextureBlendMode(m_windowFrame, SDL_BLENDMODE_NONE);
        m_windowFrameW = w;
        m_windowFrameH = h;
    }
    // A software GL stores textures as bytes in R, G, B, A order and would reorder ours one pixel
    // at a time; the copy into its upload buffer swaps red and blue on the way, four pixels a step.
    void* upload = nullptr;
    int uploadPitch = 0;
    // The locked buffer has a pitch of its own, possibly wider than the picture, so source and
    // destination rows are stepped separately.
    if (SDL_LockTexture(m_windowFrame, nullptr, &upload, &uploadPitch) != 0) {
        Log::Error(std::string("cannot fill the window's frame texture: ") + SDL_GetError());
        return;
    }
    for (int y = 0; y < h; ++y) {
        const auto* from =
            reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(m_surface->pixels) +
                                                   static_cast<std::ptrdiff_t>(y) * m_surface->pitch);
        auto* to = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(upload) +
                                                    static_cast<std::ptrdiff_t>(y) * uploadPitch);
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = from[x];
            // Alpha and green stay in place while red and blue change places: 0xFF112233 becomes
            // 0xFF332211.
            to[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
        }
    }
    SDL_UnlockTexture(m_windowFrame);
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_window, &outW, &outH);
    const bool placed = m_presentRect.w > 0 && m_presentRect.h > 0;
    // Without a present rectangle the picture is stretched over the whole window.
    const RectInt shown = placed ? m_presentRect : RectInt{0, 0, outW, outH};
    // The rasteriser's cost is per pixel of the window: a frame shown at its own size samples each
    // texel once (nearest gives the same picture as linear there), and one that covers the whole
    // window leaves no bars to clear.
    const bool oneToOne = shown.w == w && shown.h == h;
    if (oneToOne != m_windowFrameNearest) {
        SDL_SetTextureScaleMode(m_windowFrame, oneToOne ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        m_windowFrameNearest = oneToOne;
    }
    // True when any edge of the window stays uncovered. The bars are then cleared along with the
    // rest, before the picture goes over it.
    if (shown.x > 0 || shown.y > 0 || shown.x + shown.w < outW || shown.y + shown.h < outH) {
        SDL_SetRenderDrawColor(m_window, 0, 0, 0, 255);
        SDL_RenderClear(m_window);
    }
    SDL_Rect dst{shown.x, shown.y, shown.w, shown.h};
    SDL_RenderCopy(m_window, m_windowFrame, nullptr, &dst);
    CaptureAndPresent();
}

void Graphics::SetRenderTarget(RenderTarget* target) {
    // No target means the frame. For a direct frame that is null as well, which SDL takes as the
    // surface, so `m_onFrame` and not the texture tells the two cases apart.
    SDL_Texture* t = target ? target->m_texture : m_frame;
    if (m_hashing) {
        // The address of the target enters the hash, not its contents; what is drawn into it is
        // hashed by its own calls.
        MixValue(target);
    } else {
        SDL_SetRenderTarget(m_renderer, t);
    }
    m_target = t;
    m_onFrame = target == nullptr;
    m_targetW = target ? target->m_width : m_width;
    m_targetH = target ? target->m_height : m_height;
    // Clips are in the pixels of one target and mean nothing on the next. ApplyClip then brings
    // SDL, or the hash, in line with the empty stack.
    m_clips.clear();
    ApplyClip();
}

std::unique_ptr<RenderTarget> Graphics::CreateRenderTarget(int width, int height) {
    // An impossible size returns null without a log entry, while a texture SDL cannot make is
    // logged.
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        return nullptr;
    }
    SDL_Texture* t = MakeTarget(width, height, true);
    if (!t) {
        Log::Error(std::string("cannot make a render target: ") + SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<RenderTarget> rt(new RenderTarget());
    rt->m_texture = t;
    rt->m_width = width;
    rt->m_height = height;
    return rt;
}

void Graphics::PushClip(const Rect& rect) {
    // Each clip is cut to the one below it, so nested clips can narrow the area but not widen it.
    // The stack holds the results, and popping needs no recalculation.
    Rect r = m_clips.empty() ? rect : Rect::Intersect(m_clips.back(), rect);
    m_clips.push_back(r);
    ApplyClip();
}

void Graphics::PopClip() {
    // One pop too many is ignored and leaves the target unclipped.
    if (!m_clips.empty()) {
        m_clips.pop_back();
    }
    ApplyClip();
}

Rect Graphics::ClipRect() const {
    // In the caller's fractions, not yet rounded to whole pixels; ApplyClip and SpanClip do the
    // rounding.
    return m_clips.empty() ? Rect{0, 0, static_cast<float>(m_targetW), static_cast<float>(m_targetH)}
                           : m_clips.back();
}

void Graphics::ApplyClip() {
    if (m_hashing) {
        // An empty rectangle stands for no clip, so pushing and popping leave their mark on the
        // hash as well.
        Rect c = m_clips.empty() ? Rect{} : m_clips.back();
        MixValue(c);
        return;
    }
    if (m_clips.empty()) {
        SDL_RenderSetClipRect(m_renderer, nullptr);
        return;
    }
    const Rect& c = m_clips.back();
    // Rounds outward, so a partly covered pixel stays visible: x 10.2 with width 20.5 ends at 30.7
    // and becomes pixels 10 up to 31.
    int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
    int x1 = static_cast<int>(std::ceil(c.Right())), y1 = static_cast<int>(std::ceil(c.Bottom()));
    // SDL treats an empty clip rectangle as "no clipping"; a one-pixel rectangle off the target
    // clips everything away instead.
    SDL_Rect r{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (r.w == 0 || r.h == 0) {
        r = {-2, -2, 1, 1};
    }
    SDL_RenderSetClipRect(m_renderer, &r);
}

// SDL keeps a blend mode on each texture and another on the renderer for untextured drawing, so
// the right one depends on whether there is a texture.
void Graphics::SetBlend(SDL_Texture* texture, BlendMode blend) {
    if (texture) {
        SDL_SetTextureBlendMode(texture, ToSdl(blend));
    } else {
        SDL_SetRenderDrawBlendMode(m_renderer, ToSdl(blend));
    }
}

namespace {

/// The whole pixels SDL's software renderer fills for a rectangle: cut toward zero, at least one.
RectInt FillPixels(const Rect& r) {
    // For example {10.7, 5.2, 0.4, 3.9} fills {10, 5, 1, 3}.
    return {static_cast<int>(r.x), static_cast<int>(r.y), std::max(static_cast<int>(r.w), 1),
            std::max(static_cast<int>(r.h), 1)};
}

std::uint32_t Argb(Color c) {
    return (static_cast<std::uint32_t>(Q(c.a)) << 24) | (static_cast<std::uint32_t>(Q(c.r)) << 16) |
           (static_cast<std::uint32_t>(Q(c.g)) << 8) | Q(c.b);
}

} // namespace

void Graphics::Clear(Color color) {
    if (m_hashing) {
        MixValue(color);
        return;
    }
    // Only the current clip is cleared. Both ways below replace the pixels, alpha included,
    // instead of blending.
    Rect r = ClipRect();
    if (SDL_Surface* s = SpanSurface()) {
        SpanTarget t{static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h, SpanClip()};
        FillSpans(t, FillPixels(r), Argb(color), SpanMode::Copy, {});
        ++m_drawCalls;
        return;
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m_renderer, Q(color.r), Q(color.g), Q(color.b), Q(color.a));
    SDL_FRect fr{r.x, r.y, r.w, r.h};
    SDL_RenderFillRectF(m_renderer, &fr);
    ++m_drawCalls;
}

// Fills in software when the frame is our own surface and the blend is opaque or alpha, and
// otherwise through SDL. FillPixels gives both ways the same pixels.
void Graphics::FillRect(const Rect& rect, Color color, BlendMode blend) {
    if (m_hashing) {
        MixValue(rect);
        MixValue(color);
        MixValue(blend);
        return;
    }
    // Sizes SDL could not turn into whole pixels either are left to it.
    auto sane = [](float v) { return std::fabs(v) < 1e7f; };
    // Converting a float beyond the range of int is undefined, so such values stay out of
    // FillPixels. NaN fails the comparison as well.
    bool bounded = sane(rect.x) && sane(rect.y) && sane(rect.w) && sane(rect.h);
    if (SDL_Surface* s = SpanSurface();
        s && bounded && (blend == BlendMode::Opaque || blend == BlendMode::Alpha)) {
        SpanTarget t{static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h, SpanClip()};
        if (blend == BlendMode::Opaque) {
            FillSpans(t, FillPixels(rect), Argb(color), SpanMode::Copy, {});
        } else {
            BlendFillSpans(t, FillPixels(rect), Color32{Q(color.r), Q(color.g), Q(color.b), Q(color.a)});
        }
        ++m_drawCalls;
        return;
    }
    SDL_SetRenderDrawBlendMode(m_renderer, ToSdl(blend));
    SDL_SetRenderDrawColor(m_renderer, Q(color.r), Q(color.g), Q(color.b), Q(color.a));
    SDL_FRect fr{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderFillRectF(m_renderer, &fr);
    ++m_drawCalls;
}

// A line is a quad of the given width around the segment. From (0, 0) to (10, 0) with width 2 the
// normal is (0, 1) and the corners lie at y 1 and -1. A segment without length has no direction
// and draws nothing.
void Graphics::DrawLine(Vec2 a, Vec2 b, float width, Color color, BlendMode blend) {
    Vec2 d = (b - a).Normalized();
    if (d.SqrLength() == 0) {
        return;
    }
    Vec2 n = Vec2{-d.y, d.x} * (width * 0.5f);
    Vec2 corners[4] = {a + n, b + n, b - n, a - n};
    DrawQuad(nullptr, corners, Rect{0, 0, 1, 1}, color, blend);
}

void Graphics::DrawImage(const Texture& texture, const Rect& target, const Rect* source, Color tint,
                         BlendMode blend) {
    if (m_hashing) {
        MixTexture(&texture);
        MixValue(target);
        // No source and a source given as a rectangle must hash differently, so the missing one
        // gets a value that no real rectangle has.
        MixValue(source ? *source : Rect{-1, -1, -1, -1});
        MixValue(tint);
        MixValue(blend);
        return;
    }
    SDL_Texture* t = Upload(texture);
    if (!t) {
        return;
    }
    Color32 c = Color32::From(tint);
    // The tint is set on the cached texture itself, which other calls share, so it is put back to
    // white and opaque after the copy.
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    SetBlend(t, blend);
    SDL_FRect dst{target.x, target.y, target.w, target.h};
    if (source) {
        // The source is cut to whole texels. The target keeps its fractions.
        SDL_Rect src{static_cast<int>(source->x), static_cast<int>(source->y), static_cast<int>(source->w),
                     static_cast<int>(source->h)};
        SDL_RenderCopyF(m_renderer, t, &src, &dst);
    } else {
        SDL_RenderCopyF(m_renderer, t, nullptr, &dst);
    }
    SDL_SetTextureColorMod(t, 255, 255, 255);
    SDL_SetTextureAlphaMod(t, 255);
    ++m_drawCalls;
    m_triangles += 2;
}

void Graphics::DrawQuad(const Texture* texture, const Vec2 (&corners)[4], const Rect& uv, Color tint,
                        BlendMode blend) {
    Color32 c = Color32::From(tint);
    // The corners run top-left, top-right, bottom-right, bottom-left in the texture's terms, and
    // `uv` is in 0..1 of the texture. The two triangles share the diagonal from 0 to 2.
    Vertex v[4] = {{corners[0], c, {uv.x, uv.y}},
                   {corners[1], c, {uv.Right(), uv.y}},
                   {corners[2], c, {uv.Right(), uv.Bottom()}},
                   {corners[3], c, {uv.x, uv.Bottom()}}};
    static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
    DrawTriangles(texture, v, kIdx, blend);
}

void Graphics::DrawNineSlice(const Texture& texture, const Rect& source, const Borders& borders,
                             const Rect& target, Color tint, bool fillCenter, float borderScale) {
    // The grid has four lines each way, giving 16 vertices and up to nine cells. Vertices are
    // shared, so neighbouring cells meet without gaps.
    NineSliceGrid grid = MakeNineSlice(target, source, static_cast<float>(texture.Width()),
                                       static_cast<float>(texture.Height()), borders, borderScale, false);
    Color32 c = Color32::From(tint);
    m_scratch.clear();
    m_scratchIdx.clear();
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            m_scratch.push_back({{grid.xs[i], grid.ys[j]}, c, {grid.us[i], grid.vs[j]}});
        }
    }
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            // Leaves out the centre when it is not wanted, and cells the grid says are not there.
            if ((!fillCenter && i == 1 && j == 1) || !grid.HasCell(i, j)) {
                continue;
            }
            // Top-left vertex of the cell in rows of four: the centre cell starts at 5 and draws
            // 5, 6, 10 and 5, 10, 9.
            int a = j * 4 + i;
            m_scratchIdx.insert(m_scratchIdx.end(), {a, a + 1, a + 5, a, a + 5, a + 4});
        }
    }
    if (!m_scratchIdx.empty()) {
        DrawTriangles(&texture, m_scratch, m_scratchIdx, BlendMode::Alpha);
    }
}

void Graphics::DrawFilledImage(const Texture* texture, const Rect& source, const Rect& target, Color tint,
                               FillMethod method, FillOrigin origin, float amount, bool clockwise) {
    amount = std::clamp(amount, 0.0f, 1.0f);
    // Nothing to show, and the radial part below would make a fan without area.
    if (amount <= 0) {
        return;
    }
    float tw = texture ? static_cast<float>(texture->Width()) : 1.0f;
    float th = texture ? static_cast<float>(texture->Height()) : 1.0f;
    // `source` is in texels and turns into 0..1 here. Without a texture the coordinates have no
    // effect but still need a value.
    Rect uv = texture ? Rect{source.x / tw, source.y / th, source.w / tw, source.h / th} : Rect{0, 0, 1, 1};
    // Gives a point of the target the texture position it has in the full image, so a partial fill
    // uncovers the picture instead of squeezing it. A target without width or height gets the edge
    // and avoids a division by zero.
    auto uvAt = [&](Vec2 p) {
        float fx = target.w > 0 ? (p.x - target.x) / target.w : 0;
        float fy = target.h > 0 ? (p.y - target.y) / target.h : 0;
        return Vec2{uv.x + fx * uv.w, uv.y + fy * uv.h};
    };
    Color32 c = Color32::From(tint);
    if (method != FillMethod::Radial360) {
        Rect part = target;
        if (method == FillMethod::Horizontal) {
            // A quarter of a target 200 wide is 50. It lies at the left unless the origin is the
            // right, which moves it to the far edge.
            part.w = target.w * amount;
            if (origin == FillOrigin::Right) {
                part.x = target.Right() - part.w;
            }
        } else {
            part.h = target.h * amount;
            // Any origin other than the top fills upward from the bottom.
            if (origin != FillOrigin::Top) {
                part.y = target.Bottom() - part.h;
            }
        }
        Vec2 corners[4] = {
            {part.x, part.y}, {part.Right(), part.y}, {part.Right(), part.Bottom()}, {part.x, part.Bottom()}};
        // The opposite corners are enough, since texture positions run evenly across the part.
        Vec2 a = uvAt(corners[0]), b = uvAt(corners[2]);
        DrawQuad(texture, corners, Rect{a.x, a.y, b.x - a.x, b.y - a.y}, tint, BlendMode::Alpha);
        return;
    }
    // Radial: a fan from the centre over the part of the boundary swept so far. Angles are
    // measured on screen (y down), so growing angles turn clockwise.
    Vec2 centre = target.Center();
    float hw = target.w * 0.5f, hh = target.h * 0.5f;
    if (hw <= 0 || hh <= 0) {
        return;
    }
    float start = 0;
    switch (origin) {
    case FillOrigin::Right:
        start = 0;
        break;
    case FillOrigin::Bottom:
        start = 90;
        break;
    case FillOrigin::Left:
        start = 180;
        break;
    case FillOrigin::Top:
        start = 270;
        break;
    }
    // Counter-clockwise fills sweep toward smaller angles; the corner test and the sort below
    // follow the sign.
    float sweep = 360.0f * amount * (clockwise ? 1.0f : -1.0f);
    auto onBoundary = [&](float deg) {
        float a = deg * kDeg2Rad;
        Vec2 d{std::cos(a), std::sin(a)};
        // The distance along the ray to the nearer pair of sides. With half sizes 50 and 25, angle
        // 0 gives 50 and 90 degrees gives 25. The huge value takes a side parallel to the ray out
        // of the choice.
        float k = std::min(std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e9f,
                           std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e9f);
        return centre + d * k;
    };
    std::vector<float> angles{start};
    // The angles of the four corners, 45, 135, 225 and 315 for a square. Each corner swept over
    // must be a vertex, or the fan would cut straight across it.
    float cornerDeg[4] = {std::atan2(hh, hw) * kRad2Deg, 180 - std::atan2(hh, hw) * kRad2Deg,
                          180 + std::atan2(hh, hw) * kRad2Deg, 360 - std::atan2(hh, hw) * kRad2Deg};
    // The sweep can run from -360 to 630, so the corners are repeated over neighbouring turns to
    // cover that range.
    for (int turn = -1; turn <= 2; ++turn) {
        for (float cd : cornerDeg) {
            float a = cd + 360.0f * static_cast<float>(turn);
            // Strict comparisons leave out the start and the end, which are added on their own.
            bool inside = sweep > 0 ? (a > start && a < start + sweep) : (a < start && a > start + sweep);
            if (inside) {
                angles.push_back(a);
            }
        }
    }
    // The start stays first and the end goes on last. Half a square clockwise from the top gives
    // 270, 315, 405 and 450.
    std::sort(angles.begin() + 1, angles.end(), [&](float x, float y) { return sweep > 0 ? x < y : x > y; });
    angles.push_back(start + sweep);
    m_scratch.clear();
    m_scratchIdx.clear();
    m_scratch.push_back({centre, c, uvAt(centre)});
    for (float a : angles) {
        Vec2 p = onBoundary(a);
        m_scratch.push_back({p, c, uvAt(p)});
    }
    for (int i = 1; i + 1 < static_cast<int>(m_scratch.size()); ++i) {
        // Vertex 0 is the centre, so four boundary points make three triangles.
        m_scratchIdx.insert(m_scratchIdx.end(), {0, i, i + 1});
    }
    DrawTriangles(texture, m_scratch, m_scratchIdx, BlendMode::Alpha);
}

namespace {

/// SDL's software rasteriser overflows on coordinates far outside the target, so triangles
/// reaching beyond this band around it are cut to the band first.
constexpr float kGuardBand = 4096.0f;

Vertex LerpVertex(const Vertex& a, const Vertex& b, float t) {
    auto ch = [t](std::uint8_t x, std::uint8_t y) {
        // Taken through float, so a falling channel gives a negative difference, and rounded to
        // the nearest step.
        return static_cast<std::uint8_t>(std::lround(x + (static_cast<float>(y) - x) * t));
    };
    return {Vec2::Lerp(a.position, b.position, t),
            {ch(a.color.r, b.color.r), ch(a.color.g, b.color.g), ch(a.color.b, b.color.b),
             ch(a.color.a, b.color.a)},
            Vec2::Lerp(a.uv, b.uv, t)};
}

/// Cuts a triangle to the rectangle lo..hi (Sutherland-Hodgman); appends a fan.
void ClipTriangle(const Vertex (&tri)[3], Vec2 lo, Vec2 hi, std::vector<Vertex>& out, std::vector<int>& idx) {
    std::vector<Vertex> poly(tri, tri + 3), next;
    // Each pass cuts the polygon by one side and feeds the next: left, right, top, bottom. A
    // polygon wholly outside one side ends the loop early.
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        auto inside = [&](const Vertex& v) {
            switch (edge) {
            case 0:
                return v.position.x >= lo.x;
            case 1:
                return v.position.x <= hi.x;
            case 2:
                return v.position.y >= lo.y;
            default:
                return v.position.y <= hi.y;
            }
        };
        auto cut = [&](const Vertex& a, const Vertex& b) {
            float pa = edge < 2 ? a.position.x : a.position.y, pb = edge < 2 ? b.position.x : b.position.y;
            float bound = edge == 0 ? lo.x : edge == 1 ? hi.x : edge == 2 ? lo.y : hi.y;
            // Used only for ends on different sides of the bound, so the difference is not zero.
            // From -10 to 30 with the bound at 0 the cut lies at 0.25.
            return LerpVertex(a, b, (bound - pa) / (pb - pa));
        };
        next.clear();
        for (std::size_t i = 0; i < poly.size(); ++i) {
            const Vertex& a = poly[i];
            const Vertex& b = poly[(i + 1) % poly.size()];
            bool ain = inside(a), bin = inside(b);
            // Keeps inside corners and adds a point wherever an edge crosses, which preserves the
            // winding order.
            if (ain) {
                next.push_back(a);
            }
            if (ain != bin) {
                next.push_back(cut(a, b));
            }
        }
        poly.swap(next);
    }
    if (poly.size() < 3) {
        return;
    }
    // Several triangles append to the same buffers, so the fan's indices start at this triangle's
    // first vertex.
    int base = static_cast<int>(out.size());
    out.insert(out.end(), poly.begin(), poly.end());
    for (int i = 1; i + 1 < static_cast<int>(poly.size()); ++i) {
        idx.insert(idx.end(), {base, base + i, base + i + 1});
    }
}

} // namespace

// The common end of the vertex drawing: hashes the data, or cuts far triangles to the guard band,
// lets the span filler take what it can and gives the rest to SDL. Empty `indices` mean that each
// three vertices form a triangle.
void Graphics::DrawTriangles(const Texture* texture, std::span<const Vertex> vertices,
                             std::span<const int> indices, BlendMode blend) {
    if (vertices.empty()) {
        return;
    }
    if (m_hashing) {
        MixTexture(texture);
        MixValue(blend);
        Mix(vertices.data(), vertices.size_bytes());
        Mix(indices.data(), indices.size_bytes());
        return;
    }
    Vec2 lo{-kGuardBand, -kGuardBand};
    Vec2 hi{static_cast<float>(m_targetW) + kGuardBand, static_cast<float>(m_targetH) + kGuardBand};
    // The usual case, with every vertex near the target, passes the caller's data on without a
    // copy.
    bool inBand = true;
    for (const Vertex& v : vertices) {
        if (!(v.position.x >= lo.x && v.position.x <= hi.x && v.position.y >= lo.y && v.position.y <= hi.y)) {
            inBand = false; // also catches NaN
            break;
        }
    }
    if (!inBand) {
        m_clipped.clear();
        m_clippedIdx.clear();
        std::size_t count = indices.empty() ? vertices.size() : indices.size();
        // A list whose length is no multiple of three loses its last incomplete triangle.
        for (std::size_t i = 0; i + 2 < count; i += 3) {
            Vertex tri[3];
            bool ok = true;
            for (int k = 0; k < 3; ++k) {
                int id = indices.empty() ? static_cast<int>(i) + k : indices[i + static_cast<std::size_t>(k)];
                // A triangle with a bad index or a position that is not finite is left out, and
                // the others are still drawn.
                if (id < 0 || static_cast<std::size_t>(id) >= vertices.size() ||
                    !std::isfinite(vertices[static_cast<std::size_t>(id)].position.x) ||
                    !std::isfinite(vertices[static_cast<std::size_t>(id)].position.y)) {
                    ok = false;
                    break;
                }
                tri[k] = vertices[static_cast<std::size_t>(id)];
            }
            if (ok) {
                ClipTriangle(tri, lo, hi, m_clipped, m_clippedIdx);
            }
        }
        if (m_clippedIdx.empty()) {
            return;
        }
        // The spans now point into member buffers, which the next cut reuses, so nothing may hold
        // on to them after this call.
        vertices = m_clipped;
        indices = m_clippedIdx;
    }
    std::size_t count = indices.empty() ? vertices.size() : indices.size();
    int triangles = static_cast<int>(count / 3);
    if (SDL_Surface* surface = SpanSurface()) {
        // Tells how many elements, indices or plain vertices, are already drawn. Anything short of
        // `count` goes to SDL from there on.
        std::size_t done = DrawSpansDirect(*surface, texture, vertices, indices, blend);
        if (done >= count) {
            ++m_drawCalls;
            m_triangles += triangles;
            return;
        }
        // The rest starts where SDL's own pairing of triangles would start afresh.
        if (indices.empty()) {
            vertices = vertices.subspan(done);
        } else {
            // Only the indices move on, since they still count from the start of the full vertex
            // list.
            indices = indices.subspan(done);
        }
    }
    // Uploaded only here: the span filler reads the texture's own pixels, so a target it draws
    // entirely keeps no second copy of every picture.
    SDL_Texture* t = texture ? Upload(*texture) : nullptr;
    if (texture && !t) {
        return;
    }
    SetBlend(t, blend);
    if (t) {
        // Colours come from the vertices here, so a tint on the shared texture must not be applied
        // on top.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    }
    SDL_RenderGeometry(m_renderer, t, reinterpret_cast<const SDL_Vertex*>(vertices.data()),
                       static_cast<int>(vertices.size()), indices.empty() ? nullptr : indices.data(),
                       static_cast<int>(indices.size()));
    ++m_drawCalls;
    m_triangles += triangles;
}

// Fills a simple outline row by row when the frame is our own surface, and otherwise draws the
// given triangles. The ring and its triangulation must describe the same shape, since either may
// end up being used.
void Graphics::FillPolygon(std::span<const Vertex> ring, std::span<const int> triangles, BlendMode blend) {
    SDL_Surface* surface = m_hashing ? nullptr : SpanSurface();
    // Rows only for a whole triangulation (a simple outline) within the band SDL could take; four
    // corners may be a rectangle, which SDL fills with a rounding of its own.
    bool rows = surface && ring.size() > 4 && triangles.size() == (ring.size() - 2) * 3 &&
                (blend == BlendMode::Opaque || blend == BlendMode::Alpha);
    // One corner outside the band sends the whole polygon to DrawTriangles, which can cut it.
    for (std::size_t i = 0; rows && i < ring.size(); ++i) {
        const Vec2 p = ring[i].position;
        rows = p.x >= -kGuardBand && p.y >= -kGuardBand &&
               p.x <= static_cast<float>(m_targetW) + kGuardBand &&
               p.y <= static_cast<float>(m_targetH) + kGuardBand; // also false for NaN
    }
    if (!rows) {
        DrawTriangles(nullptr, ring, triangles, blend);
        return;
    }
    // Corners cut to whole pixels as SDL cuts them.
    m_spanRing.resize(ring.size());
    std::size_t top = 0, bottom = 0;
    for (std::size_t i = 0; i < ring.size(); ++i) {
        // Truncation goes toward zero, so 10.9 becomes 10 and -0.5 becomes 0.
        m_spanRing[i] = {static_cast<int>(ring[i].position.x), static_cast<int>(ring[i].position.y),
                         ring[i].color};
        // The highest and lowest corners are chosen by their uncut positions, and the first one
        // wins a tie.
        top = ring[i].position.y < ring[top].position.y ? i : top;
        bottom = ring[i].position.y > ring[bottom].position.y ? i : bottom;
    }
    SpanTarget target{static_cast<std::uint32_t*>(surface->pixels), surface->pitch / 4, surface->w,
                      surface->h, SpanClip()};
    FillPolygonSpans(target, m_spanRing, ring[top].color, m_spanRing[top].y, ring[bottom].color,
                     m_spanRing[bottom].y,
                     blend == BlendMode::Opaque ? TriangleBlend::None : TriangleBlend::Blend);
    ++m_drawCalls;
    // Counted as the triangles the caller passed, so the statistics do not depend on which way was
    // taken.
    m_triangles += static_cast<int>(triangles.size() / 3);
}

// ---- Spans drawn straight into the headless surface -------------------------------------------

SDL_Surface* Graphics::SpanSurface() const {
    // The one test for drawing without SDL, and null means to go through the renderer. The surface
    // must be the frame and the current target, with 32-bit pixels in the expected order that can
    // be written without locking.
    return m_spanFill && m_direct && m_onFrame && m_surface &&
                   m_surface->format->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_MUSTLOCK(m_surface)
               ? m_surface
               : nullptr;
}

RectInt Graphics::SpanClip() const {
    // The same whole-pixel rectangle ApplyClip gives SDL, cut to the target.
    RectInt r{0, 0, m_targetW, m_targetH};
    if (!m_clips.empty()) {
        const Rect& c = m_clips.back();
        int x0 = static_cast<int>(std::floor(c.x)), y0 = static_cast<int>(std::floor(c.y));
        int x1 = static_cast<int>(std::ceil(c.Right())), y1 = static_cast<int>(std::ceil(c.Bottom()));
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, m_targetW);
        y1 = std::min(y1, m_targetH);
        r = {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    }
    return r;
}

namespace {

/// SDL's software renderer draws two triangles in a row that make an upright rectangle of one
/// colour as that rectangle (a fill or a copy), and everything else as triangles. The scan below
/// pairs triangles exactly as it does, so the rectangles drawn here are the ones SDL would draw
/// as rectangles, and the triangles it leaves are handed to it in the same pairing.
struct RectScan {
    std::span<const Vertex> v;
    bool textured;

    // Exact comparison on purpose: corners that differ by a fraction are different corners to SDL.
    // Texture positions count only when there is a texture.
    bool Same(int a, int b) const {
        const Vertex& x = v[static_cast<std::size_t>(a)];
        const Vertex& y = v[static_cast<std::size_t>(b)];
        if (x.position.x != y.position.x || x.position.y != y.position.y) {
            return false;
        }
        if (textured && (x.uv.x != y.uv.x || x.uv.y != y.uv.y)) {
            return false;
        }
        return x.color == y.color;
    }
    /// A vertex given again without indices stands for the earlier one it repeats.
    int Remap(const int (&prev)[3], int k) const {
        // With no triangle held there is nothing to repeat. For plain vertices 0 1 2 and then
        // copies of 0 and 2 plus a new corner, the second triangle becomes 0, 2, 5 and shares two
        // with the first.
        if (prev[0] == -1) {
            return k;
        }
        for (int p : prev) {
            if (Same(p, k)) {
                return p;
            }
        }
        return k;
    }
    /// Top-left A, bottom-right B and the two other corners C, C2 of a pair sharing two corners.
    bool Quad(const int (&prev)[3], const int (&k)[3], int& A, int& B, int& C, int& C2) const {
        int shared = 0;
        for (int p : prev) {
            shared += (p == k[0] || p == k[1] || p == k[2]) ? 1 : 0;
        }
        // Two shared corners make a common edge. Three would be the same triangle again, and one
        // or none leaves no rectangle.
        if (shared != 2) {
            return false;
        }
        auto P = [&](int i) { return v[static_cast<std::size_t>(i)].position; };
        Vec2 p0 = P(k[0]), p1 = P(k[1]), p2 = P(k[2]);
        // Picks the corner with the smallest x and y, then the one with the largest. For (0, 0),
        // (10, 0), (10, 10) these are the first and the last. In a triangle without such corners
        // the pick is arbitrary and the final test turns it down.
        if (p0.x <= p1.x && p0.y <= p1.y) {
            A = (p0.x <= p2.x && p0.y <= p2.y) ? k[0] : k[2];
        } else {
            A = (p1.x <= p2.x && p1.y <= p2.y) ? k[1] : k[2];
        }
        if (p0.x >= p1.x && p0.y >= p1.y) {
            B = (p0.x >= p2.x && p0.y >= p2.y) ? k[0] : k[2];
        } else {
            B = (p1.x >= p2.x && p1.y >= p2.y) ? k[1] : k[2];
        }
        // The corner each triangle has besides the diagonal, one from the new triangle and one
        // from the held one.
        C = (k[0] != A && k[0] != B) ? k[0] : (k[1] != A && k[1] != B) ? k[1] : k[2];
        C2 = (prev[0] != A && prev[0] != B) ? prev[0] : (prev[1] != A && prev[1] != B) ? prev[1] : prev[2];
        Vec2 a = P(A), b = P(B);
        auto corner = [&](Vec2 c) { return (a.x == c.x && b.y == c.y) || (a.y == c.y && b.x == c.x); };
        // Both must take one coordinate from A and the other from B, which makes the sides
        // upright.
        return corner(P(C)) && corner(P(C2));
    }
};

// A copy cannot repeat a texture, so positions outside it rule the rectangle out. NaN fails as
// well.
bool InUnitRange(Vec2 uv) {
    return uv.x >= 0.0f && uv.x <= 1.0f && uv.y >= 0.0f && uv.y <= 1.0f;
}

} // namespace

// Draws from the start of the list for as long as it can match SDL and returns how many elements
// that covers. Each early `return start` leaves the held triangle, and everything after it, to the
// renderer.
std::size_t Graphics::DrawSpansDirect(SDL_Surface& surface, const Texture* texture,
                                      std::span<const Vertex> vertices, std::span<const int> indices,
                                      BlendMode blend) {
    std::size_t count = indices.empty() ? vertices.size() : indices.size();
    // Zero means that nothing was drawn and SDL gets the full list.
    if (count < 3 || count % 3 != 0) {
        return 0;
    }
    for (int i : indices) {
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size()) {
            return 0; // SDL refuses the whole list
        }
    }
    SDL_Surface* tex = texture ? texture->Surface() : nullptr;
    if (texture && (!tex || tex->format->format != SDL_PIXELFORMAT_ARGB8888 || SDL_MUSTLOCK(tex))) {
        return 0;
    }
    // Built once for the whole list, since the clip cannot change within a call.
    SpanTarget target{static_cast<std::uint32_t*>(surface.pixels), surface.pitch / 4, surface.w, surface.h,
                      SpanClip()};
    SpanTexture spanTexture;
    if (tex) {
        spanTexture = {static_cast<const std::uint32_t*>(tex->pixels), tex->pitch / 4, tex->w, tex->h};
    }
    const TriangleBlend triangleBlend = blend == BlendMode::Opaque     ? TriangleBlend::None
                                        : blend == BlendMode::Additive ? TriangleBlend::Add
                                        : blend == BlendMode::Multiply ? TriangleBlend::Mod
                                                                       : TriangleBlend::Blend;
    // A triangle SDL would rasterise: corners cut to whole pixels and texels as it queues them.
    auto triangle = [&](const int(&k)[3]) {
        SpanVertex corner[3];
        for (int j = 0; j < 3; ++j) {
            const Vertex& v = vertices[static_cast<std::size_t>(k[j])];
            corner[j].x = static_cast<int>(v.position.x);
            corner[j].y = static_cast<int>(v.position.y);
            corner[j].color = v.color;
            if (tex) {
                float u = v.uv.x * static_cast<float>(tex->w), w = v.uv.y * static_cast<float>(tex->h);
                // Keeps the conversion to int within range. Refusing here sends the triangle to
                // SDL.
                if (!(std::fabs(u) < 1e8f && std::fabs(w) < 1e8f)) {
                    return false;
                }
                corner[j].u = static_cast<int>(u);
                corner[j].v = static_cast<int>(w);
            }
        }
        FillTriangleSpans(target, corner[0], corner[1], corner[2], triangleBlend,
                          tex ? &spanTexture : nullptr);
        return true;
    };
    // The scan holds one triangle back in `prev` until the next shows whether both make a
    // rectangle; -1 marks that none is held.
    RectScan scan{vertices, texture != nullptr};
    int prev[3] = {-1, -1, -1};
    std::size_t start = 0; // first index of the triangle held in prev
    for (std::size_t i = 0; i < count; i += 3) {
        int k[3];
        for (int j = 0; j < 3; ++j) {
            int raw = static_cast<int>(i) + j;
            // Given indices already name shared corners; plain vertices have to be compared to
            // find them.
            k[j] = indices.empty() ? scan.Remap(prev, raw) : indices[static_cast<std::size_t>(raw)];
        }
        if (prev[0] == -1) {
            std::copy(k, k + 3, prev);
            start = i;
            continue;
        }
        int A = 0, B = 0, C = 0, C2 = 0;
        bool quad = scan.Quad(prev, k, A, B, C, C2);
        const Vertex& va = vertices[static_cast<std::size_t>(A)];
        const Vertex& vb = vertices[static_cast<std::size_t>(B)];
        Color32 color = va.color;
        for (int corner : {B, C, C2}) {
            // A rectangle is filled in one colour, so a gradient goes on as triangles.
            quad = quad && vertices[static_cast<std::size_t>(corner)].color == color;
        }
        if (!quad) {
            // SDL draws the held triangle as a triangle and holds this one.
            if (!triangle(prev)) {
                return start;
            }
            std::copy(k, k + 3, prev);
            start = i;
            continue;
        }
        // Rectangles with the other blend modes are not done here, so the list is handed over from
        // the held triangle.
        if (blend != BlendMode::Opaque && blend != BlendMode::Alpha) {
            return start;
        }
        float dx = va.position.x, dy = va.position.y;
        float dw = vb.position.x - dx, dh = vb.position.y - dy;
        if (!texture) {
            // SDL fills it blended whatever the blend mode, truncating to at least one pixel.
            if (dw == 0.0f || dh == 0.0f) {
                return start;
            }
            RectInt r{static_cast<int>(dx), static_cast<int>(dy), std::max(static_cast<int>(dw), 1),
                      std::max(static_cast<int>(dh), 1)};
            BlendFillSpans(target, r, color);
            // Both triangles are used up, and the next one starts a new pair.
            prev[0] = -1;
            continue;
        }
        if (!InUnitRange(va.uv) || !InUnitRange(vb.uv) ||
            !InUnitRange(vertices[static_cast<std::size_t>(C)].uv) ||
            !InUnitRange(vertices[static_cast<std::size_t>(C2)].uv)) {
            return start;
        }
        // The copy SDL makes of it: whole source pixels, a target cut to whole pixels.
        float tw = static_cast<float>(texture->Width()), th = static_cast<float>(texture->Height());
        // Texels from the corners' positions: on a page 512 wide, 0.125 to 0.1875 becomes start 64
        // and width 32.
        int sx = static_cast<int>(va.uv.x * tw), sy = static_cast<int>(va.uv.y * th);
        int sw = static_cast<int>(vb.uv.x * tw - static_cast<float>(sx));
        int sh = static_cast<int>(vb.uv.y * th - static_cast<float>(sy));
        RectInt to{static_cast<int>(dx), static_cast<int>(dy), static_cast<int>(dw), static_cast<int>(dh)};
        if (sw <= 0 || sh <= 0 || to.w <= 0 || to.h <= 0) {
            return start;
        }
        // A rectangle wholly off the target is skipped but still counts as drawn, so the scan goes
        // on.
        bool onTarget = dx < static_cast<float>(m_targetW) && dx + dw > 0.0f &&
                        dy < static_cast<float>(m_targetH) && dy + dh > 0.0f;
        SpanColor mod = SpanColor::Of(color);
        const auto* pixels = static_cast<const std::uint32_t*>(tex->pixels);
        int pitch = tex->pitch / 4;
        // Source and target have equal sizes, so each texel lands on one pixel and no filtering is
        // involved.
        if (sw == to.w && sh == to.h) {
            SpanMode mode = blend == BlendMode::Opaque
                                ? (mod.Any() ? SpanMode::ModulateCopy : SpanMode::Copy)
                                : (mod.Any() ? SpanMode::ModulateBlend : SpanMode::PixelAlpha);
            if (onTarget) {
                BlitSpans(target, pixels, pitch, tex->w, tex->h, {sx, sy, sw, sh}, to, mode, mod);
            }
        } else if (tex->w == 1 && tex->h == 1) {
            // Stretched, one texel is one colour. Linear stretching blends through SDL's
            // per-pixel alpha blitter when nothing modulates; nearest stretching always uses
            // its generated blitters.
            SpanMode mode = blend == BlendMode::Opaque ? (mod.Any() ? SpanMode::ModulateCopy : SpanMode::Copy)
                            : mod.Any() || !texture->LinearFiltering() ? SpanMode::ModulateBlend
                                                                       : SpanMode::PixelAlpha;
            if (onTarget) {
                FillSpans(target, to, pixels[0], mode, mod);
            }
        } else {
            // Stretching a larger picture needs SDL's filtering.
            return start;
        }
        prev[0] = -1;
    }
    // A triangle left without a partner at the end still has to be drawn.
    if (prev[0] != -1 && !triangle(prev)) {
        return start;
    }
    return count;
}

void Graphics::DrawText(std::string_view text, const TextSettings& settings, const Rect& box, Color color) {
    // The layout buffer is a member and is reused, so drawing text each frame need not allocate it
    // anew. Positions come out relative to the box.
    LayoutText(text, settings, {box.w, box.h}, m_layout);
    DrawTextLayout(m_layout, {box.x, box.y}, color);
}

void Graphics::DrawTextLayout(const TextLayout& layout, Vec2 origin, Color color, float scale) {
    Color32 c = Color32::From(color);
    std::size_t done = 0;
    std::vector<bool> used(layout.glyphs.size(), false);
    // Each pass takes the page of the first glyph not yet drawn and gathers all others on it.
    // Pages A, B, A need two draws instead of three. At least one glyph is used per pass, so the
    // loop ends.
    while (done < layout.glyphs.size()) {
        const Texture* page = nullptr;
        m_scratch.clear();
        m_scratchIdx.clear();
        for (std::size_t i = 0; i < layout.glyphs.size(); ++i) {
            const LaidGlyph& g = layout.glyphs[i];
            if (used[i] || (page && g.page != page)) {
                continue;
            }
            page = g.page;
            used[i] = true;
            ++done;
            // Texture positions need the page's current size, and each laid glyph must have a page
            // for that.
            float tw = static_cast<float>(page->Width()), th = static_cast<float>(page->Height());
            // The scale applies to positions and sizes alike, so the text grows from `origin`.
            float x0 = origin.x + g.target.x * scale, y0 = origin.y + g.target.y * scale;
            float x1 = x0 + g.target.w * scale, y1 = y0 + g.target.h * scale;
            float u0 = g.source.x / tw, v0 = g.source.y / th;
            float u1 = (g.source.x + g.source.w) / tw, v1 = (g.source.y + g.source.h) / th;
            int base = static_cast<int>(m_scratch.size());
            m_scratch.push_back({{x0, y0}, c, {u0, v0}});
            m_scratch.push_back({{x1, y0}, c, {u1, v0}});
            m_scratch.push_back({{x1, y1}, c, {u1, v1}});
            m_scratch.push_back({{x0, y1}, c, {u0, v1}});
            m_scratchIdx.insert(m_scratchIdx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        if (page) {
            DrawTriangles(page, m_scratch, m_scratchIdx, BlendMode::Alpha);
        }
    }
}

// Returns the renderer's copy of a texture, made on first use and refreshed when the version
// differs. The cache owns the result.
SDL_Texture* Graphics::Upload(const Texture& texture) {
    auto& slot = m_textures[texture.Id()];
    if (!slot) {
        slot = std::make_unique<Cached>();
        slot->owner = texture.weak_from_this();
        slot->gpu = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                      texture.Width(), texture.Height());
        if (!slot->gpu) {
            Log::Error("cannot make a GPU texture for \"" + texture.name + "\": " + SDL_GetError());
            // Without the entry the next draw tries again, instead of finding a slot that holds no
            // texture.
            m_textures.erase(texture.Id());
            return nullptr;
        }
    }
    // The filtering is set along with the pixels, so a change of it takes effect at the next new
    // version.
    if (slot->version != texture.Version()) {
        SDL_Surface* s = texture.Surface();
        SDL_UpdateTexture(slot->gpu, nullptr, s->pixels, s->pitch);
        SDL_SetTextureScaleMode(slot->gpu,
                                texture.LinearFiltering() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        slot->version = texture.Version();
    }
    return slot->gpu;
}

void Graphics::DropGpuTextures() {
    // Nothing is lost for good: Upload and ShowOnWindow make their textures again from the pixels
    // in memory.
    m_textures.clear();
    if (m_windowFrame) {
        SDL_DestroyTexture(m_windowFrame); // the window's device lost it
        m_windowFrame = nullptr;
    }
}

void Graphics::PruneTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        if (it->second->owner.expired()) {
            // Erasing yields the next entry, so the iterator moves forward in only one of the two
            // branches.
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

const Texture& Graphics::WhiteTexture() {
    // Made on first use and kept for the life of this object.
    if (!m_white) {
        m_white = Texture::Create(1, 1);
        m_white->SetPixel(0, 0, Color::White());
        m_white->name = "white";
    }
    return *m_white;
}

const Texture& Graphics::SoftDotTexture() {
    if (!m_dot) {
        constexpr int n = 32;
        m_dot = Texture::Create(n, n);
        m_dot->name = "soft dot";
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                // Pixel centres mapped to -1..1: of 32 pixels, number 16 lies at 0.03125.
                float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
                float d = std::sqrt(dx * dx + dy * dy);
                float a = std::clamp(1.0f - d, 0.0f, 1.0f);
                // The squared falloff fades softly: halfway out the alpha is 0.25, and from the
                // circle's edge outward it is zero.
                m_dot->SetPixel(x, y, Color{1, 1, 1, a * a});
            }
        }
    }
    return *m_dot;
}

// Takes the part of the picture above the threshold, shrinks it to a quarter each way, blurs it
// and adds it back over the same area. It reads the current target, so everything meant to glow
// has to be drawn before.
void Graphics::ApplyBloom(const RectInt& area, const BloomSettings& settings) {
    if (m_hashing) {
        MixValue(area);
        MixValue(settings);
        return;
    }
    RectInt a = area;
    a.x = std::max(0, a.x);
    a.y = std::max(0, a.y);
    a.w = std::min(a.w, m_targetW - a.x);
    a.h = std::min(a.h, m_targetH - a.y);
    // Less than four pixels would not fill a single cell.
    if (a.w < 4 || a.h < 4 || settings.intensity <= 0) {
        return;
    }
    // The glow is worked out at a quarter of the resolution: cheap to blur, and linear filtering
    // smooths it when it is stretched back.
    int qw = std::max(1, a.w / 4), qh = std::max(1, a.h / 4);
    // The texture is kept between frames and remade only when the quarter size changes.
    if (qw != m_bloomW || qh != m_bloomH) {
        if (m_bloomGlow) {
            SDL_DestroyTexture(m_bloomGlow);
        }
        m_bloomGlow =
            SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, qw, qh);
        if (!m_bloomGlow) {
            Log::Error(std::string("bloom: cannot make its texture: ") + SDL_GetError());
            // Forgetting the size makes the next call try again.
            m_bloomW = m_bloomH = 0;
            return;
        }
        SDL_SetTextureScaleMode(m_bloomGlow, SDL_ScaleModeLinear);
        m_bloomW = qw;
        m_bloomH = qh;
    }
    // Bright pass at full resolution, so thin lines keep their brightness, summed into the
    // quarter-size cells.
    SDL_Rect src{a.x, a.y, a.w, a.h};
    // Headless, the frame is read where it lies; otherwise it is read back from the renderer.
    const std::uint32_t* pixels = nullptr;
    std::size_t pitch = static_cast<std::size_t>(a.w);
    if (SDL_Surface* s = SpanSurface()) {
        // The frame's rows are as wide as the surface, whereas rows read back are just as wide as
        // the area.
        pitch = static_cast<std::size_t>(s->pitch / 4);
        pixels = static_cast<const std::uint32_t*>(s->pixels) + static_cast<std::size_t>(a.y) * pitch + a.x;
    } else {
        m_bloomPixels.resize(static_cast<std::size_t>(a.w) * a.h);
        SDL_RenderFlush(m_renderer);
        if (SDL_RenderReadPixels(m_renderer, &src, SDL_PIXELFORMAT_ARGB8888, m_bloomPixels.data(), a.w * 4) !=
            0) {
            return;
        }
        pixels = m_bloomPixels.data();
    }
    std::size_t n = static_cast<std::size_t>(qw) * qh;
    // The first buffer is summed into and must start at zero. The second is overwritten by the
    // blur, so its old contents do not matter.
    m_bloomA.assign(n * 3, 0.0f);
    m_bloomB.resize(n * 3);
    // The upper limit keeps the division by 1 - t below from reaching zero.
    float t = std::clamp(settings.threshold, 0.0f, 0.99f);
    int tb = static_cast<int>(t * 255.0f);
    // From 128 up, a pixel with no channel of 128 or more is below the threshold: one test.
    const std::uint32_t darkMask = tb >= 127 ? 0x808080u : 0xFFFFFFu;
    // Dividing by 1 - t brings full brightness back to the asked intensity, and by 16 averages the
    // pixels of a cell. At threshold 0.5 and intensity 1, sixteen white pixels add up to about 1.
    float gain = std::max(0.0f, settings.intensity) / (1.0f - t) / 16.0f;
    // The weight of a pixel depends on its brightest channel alone: one table, no division a pixel.
    float weight[256] = {};
    // Entries up to the threshold stay zero, and those pixels are skipped. All three channels of a
    // pixel get the same weight, which keeps its hue.
    for (int bright = tb + 1; bright < 256; ++bright) {
        weight[bright] = static_cast<float>(bright - tb) * gain / (static_cast<float>(bright) * 255.0f);
    }
    // Whole cells only: an area 1282 wide has 320 cells and uses 1280 pixels.
    int usedW = qw * 4, usedH = qh * 4;
    for (int y = 0; y < usedH; ++y) {
        const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
        // Four picture rows add into the same row of cells.
        float* cells = m_bloomA.data() + static_cast<std::size_t>(y / 4) * qw * 3;
        for (int x = 0; x < usedW; x += 4) {
            const std::uint32_t* four = row + x;
            if (((four[0] | four[1] | four[2] | four[3]) & darkMask) == 0) {
                continue; // a cell's worth of a dark scene, one test
            }
            float* c = cells + static_cast<std::size_t>(x / 4) * 3;
            for (int i = 0; i < 4; ++i) {
                std::uint32_t p = four[i];
                int r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                float k = weight[std::max(r, std::max(g, b))];
                if (k == 0.0f) {
                    continue;
                }
                c[0] += r * k;
                c[1] += g * k;
                c[2] += b * k;
            }
        }
    }
    // Two box blurs each way approximate a soft bell of the asked reach.
    int radius = std::max(1, static_cast<int>(std::lround(settings.radius / 8.0f)));
    // The window spans the radius on both sides and the middle: a radius of 24 pixels gives 3
    // cells and a window of 7.
    const float norm = 1.0f / static_cast<float>(2 * radius + 1);
    auto blurRows = [&](const std::vector<float>& in, std::vector<float>& out, int w, int h) {
        for (int l = 0; l < h; ++l) {
            const std::size_t base = static_cast<std::size_t>(l) * w * 3;
            for (int ch = 0; ch < 3; ++ch) {
                float sum = 0;
                // The sum for the first cell holds it and its neighbours to the right. Cells
                // beyond the edge count as black, because the divisor stays the same there.
                for (int k = 0; k <= radius && k < w; ++k) {
                    sum += in[base + static_cast<std::size_t>(k) * 3 + ch];
                }
                for (int x = 0; x < w; ++x) {
                    out[base + static_cast<std::size_t>(x) * 3 + ch] = sum * norm;
                    // After writing a cell the window moves on by one, so the cost does not grow
                    // with the radius.
                    int add = x + radius + 1, sub = x - radius;
                    if (add < w) {
                        sum += in[base + static_cast<std::size_t>(add) * 3 + ch];
                    }
                    if (sub >= 0) {
                        sum -= in[base + static_cast<std::size_t>(sub) * 3 + ch];
                    }
                }
            }
        }
    };
    // Down the columns, every column's running sum at once, a row at a time: the same sums in the
    // same order as one column after the other, read and written in memory order.
    auto blurColumns = [&](const std::vector<float>& in, std::vector<float>& out, int w, int h) {
        const std::size_t rowLen = static_cast<std::size_t>(w) * 3;
        // One running sum for each channel of each column, starting again at zero for every pass.
        m_bloomSums.assign(rowLen, 0.0f);
        float* sums = m_bloomSums.data();
        for (int k = 0; k <= radius && k < h; ++k) {
            const float* r = in.data() + static_cast<std::size_t>(k) * rowLen;
            for (std::size_t i = 0; i < rowLen; ++i) {
                sums[i] += r[i];
            }
        }
        for (int y = 0; y < h; ++y) {
            float* o = out.data() + static_cast<std::size_t>(y) * rowLen;
            for (std::size_t i = 0; i < rowLen; ++i) {
                o[i] = sums[i] * norm;
            }
            if (int add = y + radius + 1; add < h) {
                const float* r = in.data() + static_cast<std::size_t>(add) * rowLen;
                for (std::size_t i = 0; i < rowLen; ++i) {
                    sums[i] += r[i];
                }
            }
            // The row leaves after it has been used for the last time, just as in the row blur.
            if (int sub = y - radius; sub >= 0) {
                const float* r = in.data() + static_cast<std::size_t>(sub) * rowLen;
                for (std::size_t i = 0; i < rowLen; ++i) {
                    sums[i] -= r[i];
                }
            }
        }
    };
    // Each pass goes from the first buffer to the second and back, so the result ends in the
    // first.
    for (int pass = 0; pass < 2; ++pass) {
        blurRows(m_bloomA, m_bloomB, qw, qh);
        blurColumns(m_bloomB, m_bloomA, qw, qh);
    }
    // Safe to reuse although `pixels` may have pointed into it, since the bright pass has finished
    // reading.
    m_bloomPixels.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Sums above 1 are clamped to 255 here.
        m_bloomPixels[i] = 0xFF000000u | (static_cast<std::uint32_t>(Q(m_bloomA[i * 3])) << 16) |
                           (static_cast<std::uint32_t>(Q(m_bloomA[i * 3 + 1])) << 8) | Q(m_bloomA[i * 3 + 2]);
    }
    SDL_Rect dst{a.x, a.y, usedW, usedH};
    if (SDL_Surface* s = SpanSurface()) {
        // Added straight into the frame with the arithmetic of SDL's linear stretch and add.
        SpanTarget frame{
            static_cast<std::uint32_t*>(s->pixels), s->pitch / 4, s->w, s->h, {a.x, a.y, a.w, a.h}};
        AddStretchedLinear(frame, m_bloomPixels.data(), qw, qw, qh, {a.x, a.y, usedW, usedH});
        ++m_drawCalls;
        return;
    }
    SDL_UpdateTexture(m_bloomGlow, nullptr, m_bloomPixels.data(), qw * 4);
    SDL_SetTextureBlendMode(m_bloomGlow, SDL_BLENDMODE_ADD);
    // The glow is limited to the camera's area and not to the current clip, which ApplyClip puts
    // back afterwards.
    SDL_RenderSetClipRect(m_renderer, &src);
    SDL_RenderCopy(m_renderer, m_bloomGlow, nullptr, &dst);
    ++m_drawCalls;
    ApplyClip();
}

bool Graphics::ReadTarget(SDL_Texture* target, int w, int h, std::vector<std::uint32_t>& argb) {
    // The caller's target is put back after reading, and ApplyClip sets the clip that belongs to
    // it again.
    SDL_Texture* previous = SDL_GetRenderTarget(m_renderer);
    SDL_SetRenderTarget(m_renderer, target);
    argb.resize(static_cast<std::size_t>(w) * h);
    bool ok = SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) == 0;
    SDL_SetRenderTarget(m_renderer, previous);
    ApplyClip();
    return ok;
}

bool Graphics::ReadFrame(std::vector<std::uint32_t>& argb) {
    // For a direct frame the texture is null, and the same call reads the surface.
    return ReadTarget(m_frame, m_width, m_height, argb);
}

Color Graphics::ReadPixel(int x, int y) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return Color::Clear();
    }
    std::vector<std::uint32_t> px;
    // Each call reads the whole frame back, so this suits single checks and not loops over pixels.
    if (!ReadFrame(px)) {
        return Color::Clear();
    }
    std::uint32_t p = px[static_cast<std::size_t>(y) * m_width + x];
    return {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f, (p >> 24) / 255.0f};
}

bool Graphics::SaveSurface(SDL_Surface* surface, const std::filesystem::path& file, std::string& error) {
    if (IMG_SavePNG(surface, file.string().c_str()) != 0) {
        error = "cannot write the screenshot " + file.string() + ": " + IMG_GetError();
        return false;
    }
    return true;
}

bool Graphics::SaveScreenshot(const std::filesystem::path& file, std::string& error) {
    if (m_surface) {
        // SDL may still hold queued drawing, which must reach the surface before its pixels are
        // written out.
        SDL_RenderFlush(m_renderer);
        return SaveSurface(m_surface, file, error);
    }
    // Windowed: the output when called inside EndFrame (before presenting), else the frame.
    if (SDL_GetRenderTarget(m_renderer) == nullptr) {
        // A null target means the output is selected, as in EndFrame once the frame has been
        // copied there.
        return SaveOutput(m_renderer, file, error);
    }
    std::vector<std::uint32_t> px;
    if (!ReadFrame(px)) {
        error = std::string("cannot read the picture back: ") + SDL_GetError();
        return false;
    }
    return SavePixels(px, m_width, m_height, file, error);
}

bool Graphics::SaveOutput(SDL_Renderer* renderer, const std::filesystem::path& file, std::string& error) {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    std::vector<std::uint32_t> px(static_cast<std::size_t>(std::max(w, 0)) *
                                  static_cast<std::size_t>(std::max(h, 0)));
    // An output without a size gives an empty buffer, which must not be passed on for reading.
    if (px.empty() ||
        SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, px.data(), w * 4) != 0) {
        error = std::string("cannot read the picture back: ") + SDL_GetError();
        return false;
    }
    return SavePixels(px, w, h, file, error);
}

bool Graphics::SavePixels(std::vector<std::uint32_t>& px, int w, int h, const std::filesystem::path& file,
                          std::string& error) {
    // The surface only wraps the caller's pixels, so `px` must live until it is freed, and freeing
    // it leaves the vector alone.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        error = std::string("cannot wrap the picture: ") + SDL_GetError();
        return false;
    }
    bool saved = SaveSurface(s, file, error);
    SDL_FreeSurface(s);
    return saved;
}

} // namespace engine
