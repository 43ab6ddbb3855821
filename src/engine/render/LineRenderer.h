#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine {

/// A glowing line through a list of points (in the object's space, or the world's with
/// useWorldSpace): a core of `width` world units in `color` times the material's "_Color", and
/// around it a halo `glowWidth` wide on each side in `glowColor` times "_GlowColor", fading out
/// and added to what lies below. Closed when `loop`.
class LineRenderer : public Renderer {
    ENGINE_COMPONENT(LineRenderer)

public:
    LineRenderer() = default;
    LineRenderer(const LineRenderer& other);

    const std::vector<Vec3>& positions() const { return m_positions; }
    void SetPositions(std::vector<Vec3> positions);
    int positionCount() const { return static_cast<int>(m_positions.size()); }
    /// Moves one point; ignored out of range.
    void SetPosition(int index, Vec3 p);

    float width() const { return m_width; }
    void SetWidth(float w);
    Color color() const { return m_color; }
    void SetColor(Color c) { m_color = c; }
    Color glowColor() const { return m_glowColor; }
    void SetGlowColor(Color c) { m_glowColor = c; }
    /// Width of the halo on each side, world units; 0 draws no halo.
    float glowWidth() const { return m_glowWidth; }
    void SetGlowWidth(float w);
    bool loop() const { return m_loop; }
    void SetLoop(bool loop);
    bool useWorldSpace() const { return m_useWorldSpace; }
    void SetUseWorldSpace(bool world) { m_useWorldSpace = world; }

    void Render(RenderContext& context) override;
    bool WorldBounds(Vec3& min, Vec3& max) override;
    void VisitFields(FieldVisitor& v) override;

protected:
    bool LocalBounds(Vec3& min, Vec3& max) override;

private:
    void Build();

    std::vector<Vec3> m_positions;
    float m_width = 0.1f;
    Color m_color = Color::White();
    Color m_glowColor{1, 1, 1, 0.5f};
    float m_glowWidth = 0.2f;
    bool m_loop = false;
    bool m_useWorldSpace = false;

    bool m_built = false;
    std::vector<MeshVertex> m_core, m_glow;
    std::vector<int> m_coreIdx, m_glowIdx;
    Vec3 m_min, m_max;
};

} // namespace engine
