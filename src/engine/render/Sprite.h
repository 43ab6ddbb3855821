#pragma once

#include "engine/core/Math.h"
#include "engine/render/Rect.h"
#include "engine/render/Texture.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// A part of a texture drawn as a picture: its pixel rectangle in the texture (top-left origin),
/// its pivot (0..1 of the rectangle, measured from the bottom-left corner, as in world space) and
/// how many of its pixels make one world unit. A PNG loaded as a sprite is the whole picture
/// with the pivot in the middle at 100 pixels per unit.
class Sprite {
public:
    static constexpr std::string_view kAssetKind = "Sprite";
    static std::vector<std::string> AssetExtensions() { return {".png"}; }
    static std::shared_ptr<Sprite> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// A sprite over `rect` of `texture` (clamped to the texture). Null when texture is null.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture, RectInt rect,
                                          Vec2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);
    /// A sprite of the whole texture.
    static std::shared_ptr<Sprite> Create(std::shared_ptr<Texture> texture);

    const std::shared_ptr<Texture>& texture() const { return m_texture; }
    const RectInt& rect() const { return m_rect; }
    Vec2 pivot() const { return m_pivot; }
    float pixelsPerUnit() const { return m_pixelsPerUnit; }
    /// Size in world units (rect / pixels per unit).
    Vec2 WorldSize() const { return {m_rect.w / m_pixelsPerUnit, m_rect.h / m_pixelsPerUnit}; }
    /// The rectangle as texture coordinates 0..1 (top-left origin).
    Rect UvRect() const;

    std::string name;

private:
    std::shared_ptr<Texture> m_texture;
    RectInt m_rect;
    Vec2 m_pivot{0.5f, 0.5f};
    float m_pixelsPerUnit = 100.0f;
};

} // namespace engine
