#pragma once

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Graphics.h"
#include "engine/render/Rect.h"

#include <span>
#include <vector>

namespace engine {

class Texture;

/// A vertex of a world mesh: position in the mesh's space, colour, texture coordinates 0..1
/// (top-left origin).
struct MeshVertex {
    Vec3 position;
    Color32 color;
    Vec2 uv;
};

/// What a renderer draws with for one camera: projects its triangles through the camera
/// (clipping them at the near plane) and hands them to the Graphics.
class RenderContext {
public:
    RenderContext(Graphics& graphics, const CameraView& view) : m_graphics(graphics), m_view(view) {}

    Graphics& graphics() { return m_graphics; }
    const CameraView& view() const { return m_view; }

    /// Draws triangles (three indices each) whose vertices are in the space of `localToWorld`,
    /// their colours multiplied by `tint`.
    void DrawMesh(const Mat4& localToWorld, std::span<const MeshVertex> vertices,
                  std::span<const int> indices, const Texture* texture, BlendMode blend,
                  Color tint = Color::White());

    /// Draws the untextured polygon `ring` (its corners in order, in the space of `localToWorld`)
    /// cut into `triangles`, its colours times `tint`. `verticalGradient`: its colours change with
    /// its own y only (else it has one colour). Filled row by row where the picture allows it.
    void DrawPolygon(const Mat4& localToWorld, std::span<const MeshVertex> ring,
                     std::span<const int> triangles, BlendMode blend, Color tint, bool verticalGradient);

private:
    struct CamVertex {
        Vec3 p;
        Color c;
        Vec2 uv;
    };
    void EmitClipped(const CamVertex (&tri)[3]);
    int Emit(const CamVertex& v);

    Graphics& m_graphics;
    CameraView m_view;
    std::vector<Vec3> m_cam;
    std::vector<Vertex> m_out;
    std::vector<int> m_idx;
};

} // namespace engine
