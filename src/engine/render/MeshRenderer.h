#pragma once

#include "engine/core/Math.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"

#include <vector>

namespace engine {

class FieldVisitor;

/// Triangles in an object's own space: positions, optional per-vertex colours and texture
/// coordinates (0..1, top-left origin), three indices per triangle.
struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<Color> colors;  ///< empty or one per vertex
    std::vector<Vec2> uv;       ///< empty or one per vertex
    std::vector<int> triangles; ///< indices into vertices, three per triangle

    void VisitFields(FieldVisitor& v);
};

/// Draws a mesh with its material: vertex colours times "_Color", textured by "_MainTex".
class MeshRenderer : public Renderer {
    ENGINE_COMPONENT(MeshRenderer)

public:
    MeshRenderer() = default;
    MeshRenderer(const MeshRenderer& other) : Renderer(other), m_mesh(other.m_mesh) {}

    const Mesh& mesh() const { return m_mesh; }
    void SetMesh(Mesh mesh);

    void Render(RenderContext& context) override;
    void VisitFields(FieldVisitor& v) override;

protected:
    bool LocalBounds(Vec3& min, Vec3& max) override;
    /// Rebuilds m_mesh before drawing when derived shapes changed (called when MeshDirty()).
    virtual void BuildMesh() {}
    void MarkMeshDirty() { m_built = false; }
    /// Builds the mesh when needed and its vertices and triangles for drawing.
    void Prepare();
    /// The mesh as drawn (after Prepare): vertices with colours, three indices a triangle.
    const std::vector<MeshVertex>& drawVertices() const { return m_vertices; }
    const std::vector<int>& drawTriangles() const { return m_indices; }

    Mesh m_mesh;

private:
    bool m_built = false;
    std::vector<MeshVertex> m_vertices;
    std::vector<int> m_indices;
    Vec3 m_min, m_max;
    bool m_hasBounds = false;
};

} // namespace engine
