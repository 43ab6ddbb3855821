#pragma once

#include "engine/render/MeshRenderer.h"

#include <vector>

namespace engine {

/// The filled shape a PolygonRenderer makes of its points.
enum class PolygonShape {
    Fill,  ///< the closed outline filled (a simple polygon, either winding)
    Strip, ///< a band of `thickness` along the open path, on its right-hand side (below a left-to-right
           ///< track)
};

/// A flat shape in the object's x-y plane made from a point list: a filled polygon or a band
/// along a path (track surfaces). One colour, or a gradient: Fill runs from `color` at the top
/// to `color2` at the bottom, Strip from `color` on the path to `color2` at the far edge.
/// Colours are multiplied by the material's "_Color".
class PolygonRenderer : public MeshRenderer {
    ENGINE_COMPONENT(PolygonRenderer)

public:
    PolygonRenderer() = default;
    PolygonRenderer(const PolygonRenderer& other);

    const std::vector<Vec2>& points() const { return m_points; }
    void SetPoints(std::vector<Vec2> points);
    PolygonShape shape() const { return m_shape; }
    void SetShape(PolygonShape shape);
    /// Width of a Strip in world units.
    float thickness() const { return m_thickness; }
    void SetThickness(float t);
    Color color() const { return m_color; }
    void SetColor(Color c);
    Color color2() const { return m_color2; }
    /// Sets the gradient's second colour and turns the gradient on.
    void SetGradient(Color top, Color bottom);
    bool gradient() const { return m_gradient; }
    void SetUseGradient(bool on);

    void Render(RenderContext& context) override;
    void VisitFields(FieldVisitor& v) override;

protected:
    void BuildMesh() override;

private:
    void BuildFill();
    void BuildStrip();

    std::vector<Vec2> m_points;
    PolygonShape m_shape = PolygonShape::Fill;
    float m_thickness = 1.0f;
    Color m_color = Color::White();
    Color m_color2 = Color::White();
    bool m_gradient = false;
};

} // namespace engine
