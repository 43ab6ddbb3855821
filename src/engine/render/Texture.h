#pragma once

#include "engine/core/Math.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace engine {

/// A picture kept in main memory as a 32-bit ARGB surface. Every Graphics makes its own GPU copy
/// on first use and refreshes it when Version() changes. Always held by std::shared_ptr.
class Texture : public std::enable_shared_from_this<Texture> {
public:
    static constexpr std::string_view kAssetKind = "Texture";
    static std::vector<std::string> AssetExtensions() { return {".png"}; }
    /// Loads a PNG (through SDL_image); null with the reason in `error` when it cannot.
    static std::shared_ptr<Texture> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// A transparent texture of `width` x `height` pixels (1..8192 each); null when out of range.
    static std::shared_ptr<Texture> Create(int width, int height);
    /// Takes over `surface` (any format; converted to ARGB8888). Null with `error` on failure,
    /// in which case the surface is freed too.
    static std::shared_ptr<Texture> FromSurface(SDL_Surface* surface, std::string& error);

    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    /// The pixels, ARGB8888. After writing into it call MarkChanged.
    SDL_Surface* Surface() const { return m_surface; }
    /// Tells the GPU copies to refresh.
    void MarkChanged() { ++m_version; }
    std::uint64_t Version() const { return m_version; }
    /// Unique for the life of the process; GPU caches key on it.
    std::uint64_t Id() const { return m_id; }

    /// The pixel at column x, row y (top row 0); clear outside the picture.
    Color GetPixel(int x, int y) const;
    void SetPixel(int x, int y, Color c);

    /// Linear (smooth) or nearest sampling when scaled; linear by default.
    bool LinearFiltering() const { return m_linear; }
    void SetLinearFiltering(bool linear) {
        m_linear = linear;
        MarkChanged();
    }

    std::string name;

private:
    explicit Texture(SDL_Surface* surface);

    SDL_Surface* m_surface = nullptr;
    int m_width = 0;
    int m_height = 0;
    std::uint64_t m_version = 1;
    std::uint64_t m_id = 0;
    bool m_linear = true;
};

} // namespace engine
