/*
 * Converts a mesh's separate arrays into the vertex and index lists that drawing takes, and caches
 * them with their bounds. Drawing and bounds queries both go through Prepare, which does the work
 * only after the mesh was marked as changed.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

void Mesh::VisitFields(FieldVisitor& v) {
    Field(v, "vertices", vertices);
    Field(v, "colors", colors);
    Field(v, "uv", uv);
    Field(v, "triangles", triangles);
}

void MeshRenderer::SetMesh(Mesh mesh) {
    m_mesh = std::move(mesh);
    m_built = false;
}

void MeshRenderer::Prepare() {
    if (m_built) {
        return;
    }
    BuildMesh();
    // Set after BuildMesh, because an override that calls SetMesh or MarkMeshDirty clears the flag
    // and would otherwise cause a rebuild on every call.
    m_built = true;
    m_vertices.resize(m_mesh.vertices.size());
    m_hasBounds = !m_mesh.vertices.empty();
    m_min = {1e30f, 1e30f, 1e30f};
    m_max = {-1e30f, -1e30f, -1e30f};
    for (std::size_t i = 0; i < m_mesh.vertices.size(); ++i) {
        Vec3 p = m_mesh.vertices[i];
        m_vertices[i].position = p;
        // Colour and uv arrays may be shorter than the vertex array; the vertices beyond them get
        // defaults.
        m_vertices[i].color = i < m_mesh.colors.size() ? Color32::From(m_mesh.colors[i]) : Color32{};
        m_vertices[i].uv = i < m_mesh.uv.size() ? m_mesh.uv[i] : Vec2{};
        m_min = {std::min(m_min.x, p.x), std::min(m_min.y, p.y), std::min(m_min.z, p.z)};
        m_max = {std::max(m_max.x, p.x), std::max(m_max.y, p.y), std::max(m_max.z, p.z)};
    }
    m_indices = m_mesh.triangles;
    // Drops an incomplete last triangle: 8 indices become 6.
    m_indices.resize(m_indices.size() / 3 * 3);
}

bool MeshRenderer::LocalBounds(Vec3& min, Vec3& max) {
    Prepare();
    min = m_min;
    max = m_max;
    return m_hasBounds && !m_indices.empty();
}

void MeshRenderer::Render(RenderContext& context) {
    Prepare();
    auto material = sharedMaterial();
    // The raw pointer stays valid through the draw because the local material keeps its texture
    // alive.
    const Texture* texture = material ? material->mainTexture().get() : nullptr;
    context.DrawMesh(transform().LocalToWorldMatrix(), m_vertices, m_indices, texture, MaterialBlend(),
                     MaterialColor(Material::kColor));
}

void MeshRenderer::VisitFields(FieldVisitor& v) {
    Renderer::VisitFields(v);
    Field(v, "mesh", m_mesh);
    m_built = false;
}

} // namespace engine
