#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/Fields.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"

#include <memory>

namespace engine {

/// Draws a sprite as a quad in the object's x-y plane, centred on the sprite's pivot, sized by
/// its pixels per unit (or this renderer's own when set above 0), tinted by `color` times the
/// material's "_Color", mirrored by flipX / flipY.
class SpriteRenderer : public Renderer {
    ENGINE_COMPONENT(SpriteRenderer)

public:
    SpriteRenderer() = default;
    SpriteRenderer(const SpriteRenderer& other);

    /// The sprite drawn (the one set, else the one the template named); null: nothing drawn.
    std::shared_ptr<Sprite> sprite() const { return m_sprite.asset; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { m_sprite.asset = std::move(sprite); }
    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    bool flipX() const { return m_flipX; }
    void SetFlipX(bool f) { m_flipX = f; }
    bool flipY() const { return m_flipY; }
    void SetFlipY(bool f) { m_flipY = f; }
    /// Pixels of the sprite per world unit; 0 uses the sprite's own.
    float pixelsPerUnit() const { return m_pixelsPerUnit; }
    void SetPixelsPerUnit(float ppu) { m_pixelsPerUnit = ppu; }

    void Render(RenderContext& context) override;
    void VisitFields(FieldVisitor& v) override;

protected:
    bool LocalBounds(Vec3& min, Vec3& max) override;

private:
    bool Quad(Vec2& lo, Vec2& hi) const;

    AssetRef<Sprite> m_sprite;
    Color m_color = Color::White();
    bool m_flipX = false;
    bool m_flipY = false;
    float m_pixelsPerUnit = 0;
};

} // namespace engine
