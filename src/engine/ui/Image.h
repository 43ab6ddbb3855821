#pragma once

#include "engine/assets/Assets.h"
#include "engine/render/Graphics.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Graphic.h"

#include <memory>

namespace engine {

class FieldVisitor;

/// A picture element: a sprite (or a plain colour without one) drawn into the rectangle.
///
/// - Simple: the sprite stretched over the rectangle (or fitted inside keeping its shape with
///   preserveAspect).
/// - Sliced: nine-slice with `border` (sprite pixels: left, top, right, bottom): corners keep their
///   size, edges stretch one way, the centre both (drawn when fillCenter). One sprite pixel is
///   referencePixelsPerUnit / (sprite pixels per unit x pixelsPerUnitMultiplier) canvas units;
///   borders wider than the rectangle shrink together.
/// - Filled: only fillAmount (0..1) of the picture, cut by fillMethod from fillOrigin. Origins by
///   method: Horizontal 0 Left, 1 Right; Vertical 0 Bottom, 1 Top; Radial360 0 Bottom, 1 Right,
///   2 Top, 3 Left (where the sweep starts), clockwise on screen when fillClockwise.
class Image : public Graphic {
    ENGINE_COMPONENT(Image)

public:
    enum class Type { Simple = 0, Sliced = 1, Filled = 2 };
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };
    enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    Image() = default;
    /// Copies the authored fields.
    Image(const Image& other);

    /// The sprite (null: a plain rectangle of the colour).
    std::shared_ptr<Sprite> sprite() const { return m_sprite.asset; }
    void SetSprite(std::shared_ptr<Sprite> sprite);
    /// Shown instead of sprite while set (selectable sprite swaps); null for none.
    std::shared_ptr<Sprite> overrideSprite() const { return m_overrideSprite; }
    void SetOverrideSprite(std::shared_ptr<Sprite> sprite);
    /// The sprite drawn: the override, else the sprite.
    std::shared_ptr<Sprite> activeSprite() const {
        return m_overrideSprite ? m_overrideSprite : m_sprite.asset;
    }

    Type type() const { return m_type; }
    void SetType(Type type);
    bool preserveAspect() const { return m_preserveAspect; }
    void SetPreserveAspect(bool preserve);
    bool fillCenter() const { return m_fillCenter; }
    void SetFillCenter(bool fill);
    /// Nine-slice border in sprite pixels.
    Borders border() const { return m_border; }
    void SetBorder(Borders border);
    float pixelsPerUnitMultiplier() const { return m_pixelsPerUnitMultiplier; }
    void SetPixelsPerUnitMultiplier(float multiplier);

    FillMethod fillMethod() const { return m_fillMethod; }
    void SetFillMethod(FillMethod method);
    /// See the class comment for the meaning per method; out-of-range values act as 0.
    int fillOrigin() const { return m_fillOrigin; }
    void SetFillOrigin(int origin);
    /// 0..1 (clamped).
    float fillAmount() const { return m_fillAmount; }
    void SetFillAmount(float amount);
    bool fillClockwise() const { return m_fillClockwise; }
    void SetFillClockwise(bool clockwise);

    /// Size delta to the sprite's size in canvas units (nothing without a sprite).
    void SetNativeSize() override;

    /// Graphic's fields, then sprite, type, preserveAspect, fillCenter, border (record: left, top,
    /// right, bottom), pixelsPerUnitMultiplier, fillMethod, fillOrigin, fillAmount, fillClockwise.
    void VisitFields(FieldVisitor& visitor) override;

protected:
    void OnPopulateMesh(std::vector<UIVertex>& vertices) override;
    const Texture* mainTexture() const override;

private:
    struct BorderRecord;
    /// Canvas units per sprite pixel.
    float UnitsPerSpritePixel(const Sprite& sprite) const;
    /// The rectangle the picture covers (preserveAspect fits it inside the element's rectangle).
    Rect DrawRect(const Sprite* sprite) const;
    void PopulateSliced(std::vector<UIVertex>& out, const Sprite& sprite, const Rect& r, Color32 c) const;
    void PopulateFilled(std::vector<UIVertex>& out, const Rect& r, Rect uv, Color32 c) const;

    AssetRef<Sprite> m_sprite;
    std::shared_ptr<Sprite> m_overrideSprite;
    Type m_type = Type::Simple;
    bool m_preserveAspect = false;
    bool m_fillCenter = true;
    Borders m_border;
    float m_pixelsPerUnitMultiplier = 1.0f;
    FillMethod m_fillMethod = FillMethod::Radial360;
    int m_fillOrigin = 0;
    float m_fillAmount = 1.0f;
    bool m_fillClockwise = true;
};

} // namespace engine
