/*
 * Keeps one process-wide list of enabled renderers and decides which material each of them draws
 * with. Enabling appends to the list and stamps a serial; disabling fills the gap with the last
 * entry, so after a removal only the serials still tell the order of enabling. Material lookups
 * prefer the one set or copied at run time and fall back to the loaded reference.
 */
#include "engine/render/Renderer.h"

#include "engine/core/Fields.h"
#include "engine/core/Transform.h"

#include <algorithm>

namespace engine {

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

std::vector<Renderer*>& Registry() {
    static std::vector<Renderer*> renderers;
    return renderers;
}

std::uint64_t s_serial = 0;

} // namespace

// The copy starts unregistered and without a material of its own: it points at whatever the source
// uses, so material() on it makes a fresh copy.
Renderer::Renderer(const Renderer& other)
    : Component(other), m_materialRef(other.m_materialRef), m_material(other.m_material),
      m_sortingOrder(other.m_sortingOrder) {}

Renderer::~Renderer() {
    OnDisable();
}

const std::vector<Renderer*>& Renderer::All() {
    return Registry();
}

void Renderer::OnEnable() {
    if (m_index != kNone) {
        return;
    }
    m_index = Registry().size();
    m_serial = ++s_serial;
    Registry().push_back(this);
}

void Renderer::OnDisable() {
    if (m_index == kNone) {
        return;
    }
    auto& r = Registry();
    // Swap-remove keeps enabling and disabling O(1); drawing sorts anyway.
    Renderer* last = r.back();
    // With [A, B, C], disabling A gives [C, B] and C gets index 0. When this is the last entry
    // both writes hit itself, so m_index must be cleared after them.
    r[m_index] = last;
    last->m_index = m_index;
    r.pop_back();
    m_index = kNone;
}

std::shared_ptr<Material> Renderer::sharedMaterial() const {
    return m_material ? m_material : m_materialRef.asset;
}

// Null brings back the loaded reference, if there is one.
void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    m_material = std::move(material);
    m_ownMaterial = false;
}

Material& Renderer::material() {
    if (!m_ownMaterial) {
        auto shared = sharedMaterial();
        m_material = shared ? std::make_shared<Material>(*shared) : std::make_shared<Material>();
        m_ownMaterial = true;
    }
    return *m_material;
}

Color Renderer::MaterialColor(std::string_view property) const {
    const Material* m = m_material ? m_material.get() : m_materialRef.asset.get();
    return m ? m->GetColor(property) : Color::White();
}

BlendMode Renderer::MaterialBlend(BlendMode fallback) const {
    const Material* m = m_material ? m_material.get() : m_materialRef.asset.get();
    return m ? m->blendMode() : fallback;
}

bool Renderer::WorldBounds(Vec3& min, Vec3& max) {
    Vec3 lo, hi;
    if (!LocalBounds(lo, hi)) {
        return false;
    }
    Mat4 m = transform().LocalToWorldMatrix();
    min = {1e30f, 1e30f, 1e30f};
    max = {-1e30f, -1e30f, -1e30f};
    // Rotation can make any corner the extreme one, so all eight are tried; i = 5 picks hi.x,
    // lo.y, hi.z.
    for (int i = 0; i < 8; ++i) {
        Vec3 p{(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
        Vec3 w = m.MultiplyPoint(p);
        min = {std::min(min.x, w.x), std::min(min.y, w.y), std::min(min.z, w.z)};
        max = {std::max(max.x, w.x), std::max(max.y, w.y), std::max(max.z, w.z)};
    }
    return true;
}

void Renderer::VisitFields(FieldVisitor& v) {
    Field(v, "material", m_materialRef);
    Field(v, "sortingOrder", m_sortingOrder);
}

} // namespace engine
