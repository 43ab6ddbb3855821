/*
 * Keeps a cached triangle mesh for one UI element and rebuilds it only when GetMesh finds it
 * stale. Rebuild runs the populate step, then the active mesh effects, then the texture runs, and
 * records the rectangle and scale it built for, which GetMesh compares on the next call. The fade
 * tint is kept apart from the mesh and worked out from the clock on request, so a running fade
 * costs no rebuild. Hit testing ignores the mesh and works on the four transformed corners of the
 * rectangle.
 */
#include "engine/ui/Graphic.h"

#include "engine/core/Clock.h"
#include "engine/core/Fields.h"
#include "engine/core/GameObject.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>

namespace engine {

// Mesh, runs and fade state are left at their defaults, so the copy starts dirty and with a white
// tint even when the source is in mid-fade.
Graphic::Graphic(const Graphic& other)
    : Component(other), m_color(other.m_color), m_raycastTarget(other.m_raycastTarget),
      m_material(other.m_material) {}

void Graphic::SetColor(Color color) {
    if (!(color == m_color)) {
        m_color = color;
        m_meshDirty = true;
    }
}

void Graphic::SetMaterial(std::shared_ptr<Material> material) {
    m_material.asset = std::move(material);
    // The old path would otherwise still name the previous asset. The mesh stays valid, since its
    // vertices don't hold the material.
    m_material.path.clear();
}

RectTransform* Graphic::rectTransform() const {
    return dynamic_cast<RectTransform*>(&transform());
}

Canvas* Graphic::canvas() const {
    for (const GameObject* g = &gameObject(); g; g = g->parent()) {
        // A disabled canvas doesn't end the search; the walk goes on to the parents.
        if (Canvas* c = g->GetComponent<Canvas>(); c && c->enabled()) {
            return c;
        }
    }
    return nullptr;
}

float Graphic::CanvasScale() const {
    Canvas* c = canvas();
    return c ? c->scaleFactor() : 1.0f;
}

// ---- Tint ------------------------------------------------------------------------------------

Color Graphic::CurrentTint() const {
    // Also keeps the division below from dividing by zero.
    if (m_tintDuration <= 0) {
        return m_tintTo;
    }
    double now = m_tintUnscaled ? Time::UnscaledTime() : Time::GameTime();
    float t = static_cast<float>((now - m_tintStart) / m_tintDuration);
    return Color::Lerp(m_tintFrom, m_tintTo, std::clamp(t, 0.0f, 1.0f));
}

Color Graphic::tintColor() const {
    return CurrentTint();
}

void Graphic::CrossFadeColor(Color target, float duration, bool ignoreTimeScale, bool useAlpha) {
    // Must be sampled before the fade fields are overwritten, so that a new fade starts from the
    // tint now shown. Interrupting a fade of alpha 1 to 0 at its halfway point starts the next one
    // at 0.5.
    Color from = CurrentTint();
    if (!useAlpha) {
        target.a = from.a;
    }
    m_tintFrom = from;
    m_tintTo = target;
    m_tintUnscaled = ignoreTimeScale;
    m_tintStart = ignoreTimeScale ? Time::UnscaledTime() : Time::GameTime();
    m_tintDuration = duration > 0 ? duration : 0;
}

void Graphic::CrossFadeAlpha(float alpha, float duration, bool ignoreTimeScale) {
    // Based on the end colour of the current fade, not on the tint now, so a colour fade in
    // progress still arrives at its colour, over the new duration.
    Color target = m_tintTo;
    target.a = std::clamp(alpha, 0.0f, 1.0f);
    CrossFadeColor(target, duration, ignoreTimeScale, true);
}

// ---- Mesh ------------------------------------------------------------------------------------

void Graphic::AddQuad(std::vector<UIVertex>& out, Vec2 min, Vec2 max, Rect uv, Color32 color) {
    // Local y points up but texture v runs down, so the upper edge (max.y) takes uv.y and the
    // lower edge takes uv.Bottom().
    UIVertex tl{{min.x, max.y, 0}, color, {uv.x, uv.y}};
    UIVertex tr{{max.x, max.y, 0}, color, {uv.Right(), uv.y}};
    UIVertex br{{max.x, min.y, 0}, color, {uv.Right(), uv.Bottom()}};
    UIVertex bl{{min.x, min.y, 0}, color, {uv.x, uv.Bottom()}};
    out.insert(out.end(), {tl, tr, br, br, bl, tl});
}

void Graphic::OnPopulateMesh(std::vector<UIVertex>& vertices) {
    RectTransform* rt = rectTransform();
    if (!rt) {
        return;
    }
    Rect r = rt->rect();
    AddQuad(vertices, {r.x, r.y}, {r.Right(), r.Bottom()}, Rect{0, 0, 1, 1}, Color32::From(m_color));
}

void Graphic::BuildTextureRuns(std::size_t vertexCount, std::vector<TextureRun>& runs) {
    runs.clear();
    if (vertexCount > 0) {
        runs.push_back({vertexCount, mainTexture()});
    }
}

void Graphic::Rebuild() {
    m_mesh.clear();
    RectTransform* rt = rectTransform();
    if (rt) {
        OnPopulateMesh(m_mesh);
        for (BaseMeshEffect* effect : gameObject().GetComponents<BaseMeshEffect>()) {
            if (effect->IsActive()) {
                effect->ModifyMesh(m_mesh);
            }
        }
        // Effects may leave an incomplete triangle at the end; 8 vertices are cut to 6.
        m_mesh.resize(m_mesh.size() - m_mesh.size() % 3);
        OnMeshEffectsDone(m_mesh);
    }
    // Comes after the effects and OnMeshEffectsDone, so the runs cover the final vertex count.
    BuildTextureRuns(m_mesh.size(), m_runs);
    m_meshDirty = false;
    m_builtRect = rt ? rt->rect() : Rect{};
    m_builtScale = CanvasScale();
}

const std::vector<UIVertex>& Graphic::GetMesh() {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    if (m_meshDirty || !(r == m_builtRect) || CanvasScale() != m_builtScale || MeshOutdated()) {
        Rebuild();
    }
    return m_mesh;
}

const std::vector<Graphic::TextureRun>& Graphic::TextureRuns() {
    // Called for its side effect: the runs are refreshed only by a rebuild.
    GetMesh();
    return m_runs;
}

// ---- Hit test --------------------------------------------------------------------------------

std::array<Vec2, 4> Graphic::ScreenCorners() const {
    std::array<Vec2, 4> out{};
    if (RectTransform* rt = rectTransform()) {
        auto corners = rt->GetWorldCorners();
        for (std::size_t i = 0; i < 4; ++i) {
            out[i] = corners[i].xy();
        }
    }
    return out;
}

bool Graphic::Raycast(Vec2 p) const {
    if (!rectTransform()) {
        return false;
    }
    auto c = ScreenCorners();
    // Inside a convex quad: on the same side of all four edges, whichever way they wind.
    int positive = 0, negative = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        Vec2 a = c[i], b = c[(i + 1) % 4];
        // The sign tells on which side of edge a-b the point lies. Zero means on its line and
        // counts for neither side, so points on the border are hits.
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (cross > 0) {
            ++positive;
        } else if (cross < 0) {
            ++negative;
        }
    }
    // Cross product of the diagonals, twice the signed area. A quad collapsed to a point gives
    // zero for every edge test and would otherwise be hit everywhere.
    float area = (c[2].x - c[0].x) * (c[3].y - c[1].y) - (c[2].y - c[0].y) * (c[3].x - c[1].x);
    return area != 0 && (positive == 0 || negative == 0);
}

void Graphic::VisitFields(FieldVisitor& visitor) {
    Field(visitor, "color", m_color);
    Field(visitor, "raycastTarget", m_raycastTarget);
    Field(visitor, "material", m_material);
    // The visitor may have written new values into the fields.
    m_meshDirty = true;
}

} // namespace engine
