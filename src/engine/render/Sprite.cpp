/*
 * Builds sprites that share a texture and show a pixel rectangle of it. Loading a file and taking
 * the whole picture both end in the full Create, which forces the rectangle and scale into range.
 */
#include "engine/render/Sprite.h"

#include <algorithm>

namespace engine {

std::shared_ptr<Sprite> Sprite::LoadAsset(const std::filesystem::path& file, std::string& error) {
    auto texture = Texture::LoadAsset(file, error);
    if (!texture) {
        return nullptr;
    }
    auto s = Create(std::move(texture));
    s->name = file.stem().string();
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture, RectInt rect, Vec2 pivot,
                                       float pixelsPerUnit) {
    if (!texture) {
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    // Position goes first because the size limits depend on it: in a texture 64 pixels wide, x =
    // 60 and w = 10 become 60 and 4.
    rect.x = std::clamp(rect.x, 0, texture->Width() - 1);
    rect.y = std::clamp(rect.y, 0, texture->Height() - 1);
    rect.w = std::clamp(rect.w, 1, texture->Width() - rect.x);
    rect.h = std::clamp(rect.h, 1, texture->Height() - rect.y);
    s->m_rect = rect;
    s->m_pivot = pivot;
    s->m_pixelsPerUnit = pixelsPerUnit > 0 ? pixelsPerUnit : 100.0f;
    s->name = texture->name;
    s->m_texture = std::move(texture);
    return s;
}

std::shared_ptr<Sprite> Sprite::Create(std::shared_ptr<Texture> texture) {
    if (!texture) {
        return nullptr;
    }
    // The size has to be read before the texture is moved away.
    RectInt r{0, 0, texture->Width(), texture->Height()};
    return Create(std::move(texture), r);
}

Rect Sprite::UvRect() const {
    float tw = static_cast<float>(m_texture->Width()), th = static_cast<float>(m_texture->Height());
    return {m_rect.x / tw, m_rect.y / th, m_rect.w / tw, m_rect.h / th};
}

} // namespace engine
