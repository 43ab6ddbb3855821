#pragma once

#include "engine/assets/Assets.h"
#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"
#include "engine/render/Material.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {

class FieldVisitor;
class RenderContext;

/// Base of everything drawn in the world. Renderers are drawn per camera sorted by sorting order
/// (lower first), then far to near, then in the order they were enabled. The material (shared, or
/// the renderer's own copy once material() was asked for) supplies colours, texture and blending.
class Renderer : public Component {
public:
    ~Renderer() override;

    /// The material in use (the one set or loaded); null when there is none.
    std::shared_ptr<Material> sharedMaterial() const;
    /// Uses `material` shared with whoever else holds it.
    void SetSharedMaterial(std::shared_ptr<Material> material);
    /// This renderer's own material: a copy of the shared one made on first call, so changes
    /// touch this renderer only.
    Material& material();

    int sortingOrder() const { return m_sortingOrder; }
    void SetSortingOrder(int order) { m_sortingOrder = order; }

    /// Draws for the camera of `context`.
    virtual void Render(RenderContext& context) = 0;
    /// The box around what it draws, in world space; false when there is nothing to draw.
    virtual bool WorldBounds(Vec3& min, Vec3& max);

    /// Every enabled renderer of every scene, in the order they were enabled.
    static const std::vector<Renderer*>& All();
    /// Order of enabling, for stable sorting.
    std::uint64_t EnableSerial() const { return m_serial; }

    void VisitFields(FieldVisitor& v) override;

protected:
    Renderer() = default;
    Renderer(const Renderer& other);

    /// The box around what it draws, in its own space; false when nothing is drawn.
    virtual bool LocalBounds(Vec3& min, Vec3& max) {
        (void)min;
        (void)max;
        return false;
    }
    /// A colour property of the material (white without material).
    Color MaterialColor(std::string_view property) const;
    /// The material's blend mode, or `fallback` without material.
    BlendMode MaterialBlend(BlendMode fallback = BlendMode::Alpha) const;

    void OnEnable() override;
    void OnDisable() override;

private:
    AssetRef<Material> m_materialRef;
    std::shared_ptr<Material> m_material;
    bool m_ownMaterial = false;
    int m_sortingOrder = 0;
    std::size_t m_index = static_cast<std::size_t>(-1);
    std::uint64_t m_serial = 0;
};

} // namespace engine
