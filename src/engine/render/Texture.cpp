/*
 * Keeps a picture as one SDL surface that the texture owns and frees. Loading goes through the
 * surface import, which checks the size and converts the format, while blank textures are
 * allocated in ARGB8888 directly. Pixel access can therefore assume four bytes per pixel, and each
 * pixel write raises the version that GPU copies compare.
 */
#include "engine/render/Texture.h"

#include <SDL_image.h>
#include <SDL_surface.h>

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
// Atomic, so textures created on different threads still get distinct ids.
std::atomic<std::uint64_t> s_nextId{1};
constexpr int kMaxSize = 8192;
} // namespace

Texture::Texture(SDL_Surface* surface)
    : m_surface(surface), m_width(surface->w), m_height(surface->h), m_id(s_nextId++) {}

Texture::~Texture() {
    SDL_FreeSurface(m_surface);
}

std::shared_ptr<Texture> Texture::LoadAsset(const std::filesystem::path& file, std::string& error) {
    SDL_Surface* s = IMG_Load(file.string().c_str());
    if (!s) {
        error = "cannot load image " + file.string() + ": " + IMG_GetError();
        return nullptr;
    }
    // The surface belongs to FromSurface from here on, even on failure, so there is nothing to
    // free.
    auto t = FromSurface(s, error);
    if (t) {
        t->name = file.stem().string();
    }
    return t;
}

std::shared_ptr<Texture> Texture::Create(int width, int height) {
    if (width < 1 || height < 1 || width > kMaxSize || height > kMaxSize) {
        return nullptr;
    }
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) {
        return nullptr;
    }
    SDL_FillRect(s, nullptr, 0);
    return std::shared_ptr<Texture>(new Texture(s));
}

std::shared_ptr<Texture> Texture::FromSurface(SDL_Surface* surface, std::string& error) {
    if (!surface) {
        error = "no surface";
        return nullptr;
    }
    if (surface->w < 1 || surface->h < 1 || surface->w > kMaxSize || surface->h > kMaxSize) {
        error = "image size " + std::to_string(surface->w) + "x" + std::to_string(surface->h) +
                " is out of range";
        SDL_FreeSurface(surface);
        return nullptr;
    }
    if (surface->format->format != SDL_PIXELFORMAT_ARGB8888) {
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        // Freed before the result is checked, so a failed conversion does not leak the source.
        SDL_FreeSurface(surface);
        if (!converted) {
            error = std::string("cannot convert image: ") + SDL_GetError();
            return nullptr;
        }
        surface = converted;
    }
    // Blits from this surface then copy alpha along with colour instead of blending.
    SDL_SetSurfaceBlendMode(surface, SDL_BLENDMODE_NONE);
    return std::shared_ptr<Texture>(new Texture(surface));
}

Color Texture::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return Color::Clear();
    }
    // Pitch is in bytes and may exceed width times 4, so the row is found with a byte pointer
    // first.
    auto* row = static_cast<const std::uint8_t*>(m_surface->pixels) + y * m_surface->pitch;
    std::uint32_t p = reinterpret_cast<const std::uint32_t*>(row)[x];
    // For example, 0x80FF0000 gives red 1, green and blue 0, and alpha 128/255, about 0.5.
    return {((p >> 16) & 255) / 255.0f, ((p >> 8) & 255) / 255.0f, (p & 255) / 255.0f, (p >> 24) / 255.0f};
}

void Texture::SetPixel(int x, int y, Color c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) {
        return;
    }
    // Adding 0.5 rounds to nearest: 0.5 becomes 128, and a value read by GetPixel returns to the
    // same byte.
    auto q = [](float v) { return static_cast<std::uint32_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    auto* row = static_cast<std::uint8_t*>(m_surface->pixels) + y * m_surface->pitch;
    reinterpret_cast<std::uint32_t*>(row)[x] = (q(c.a) << 24) | (q(c.r) << 16) | (q(c.g) << 8) | q(c.b);
    MarkChanged();
}

} // namespace engine
