/*
 * Keeps a scene's enabled canvases and flattens them into one list of graphics in back-to-front
 * order, for drawing and for pointer rays. Refresh rebuilds that list from scratch: it lays out
 * the root canvases, orders the sorting ones and lets Collect walk each tree, carrying the clip
 * and the nearest canvas down. Draw reads the list forwards and merges neighbours of equal state
 * into batches; Raycast reads it backwards so that the top-most hit comes first. Both call Refresh
 * first, because the list holds plain pointers into the object tree.
 */
#include "engine/ui/CanvasSystem.h"

#include "engine/core/GameObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

/// Sibling indices from the scene's roots down to `object`: compared, they give hierarchy order.
std::vector<int> HierarchyPath(const GameObject& object, const Scene& scene) {
    std::vector<int> path;
    for (const GameObject* g = &object; g; g = g->parent()) {
        const auto& siblings = g->parent() ? g->parent()->children() : scene.roots();
        int index = 0;
        for (const auto& s : siblings) {
            if (s.get() == g) {
                break;
            }
            ++index;
        }
        // Indices are gathered from the object upwards and reversed below: the second child of the
        // first root ends up as {0, 1}.
        path.push_back(index);
    }
    std::reverse(path.begin(), path.end());
    return path;
}

Color32 Tint(Color32 c, Color t) {
    auto ch = [](std::uint8_t v, float k) {
        // Clamping the factor keeps the product within a byte, and the added half rounds to
        // nearest: 255 at 0.5 is 127.5 and becomes 128.
        float x = static_cast<float>(v) * std::clamp(k, 0.0f, 1.0f);
        return static_cast<std::uint8_t>(x + 0.5f);
    };
    return {ch(c.r, t.r), ch(c.g, t.g), ch(c.b, t.b), ch(c.a, t.a)};
}

bool HasRaycaster(Canvas* canvas) {
    if (!canvas) {
        return false;
    }
    auto* raycaster = canvas->GetComponent<GraphicRaycaster>();
    return raycaster && raycaster->enabled();
}

} // namespace

CanvasSystem& CanvasSystem::Of(Scene& scene) {
    if (auto* system = scene.GetService<CanvasSystem>()) {
        system->HookRenderSystem();
        return *system;
    }
    auto* system = scene.AddService(std::make_unique<CanvasSystem>(scene));
    system->HookRenderSystem();
    return *system;
}

void CanvasSystem::HookRenderSystem() {
    // Once a render system is found, later calls stop here, so the overlay is added once; until
    // then each call looks again.
    if (m_render) {
        return;
    }
    m_render = m_scene.GetService<RenderSystem>();
    if (m_render) {
        m_overlayId = m_render->AddOverlay([this](Graphics& g) { Draw(g); }, kOverlayOrder);
    }
}

Vec2 CanvasSystem::ScreenSize() const {
    // The override counts only when both sides are positive; otherwise the window size is used, at
    // least one pixel each way.
    if (m_screenOverride.x > 0 && m_screenOverride.y > 0) {
        return m_screenOverride;
    }
    return {static_cast<float>(std::max(1, Screen::Width())),
            static_cast<float>(std::max(1, Screen::Height()))};
}

void CanvasSystem::Register(Canvas& canvas) {
    // A canvas listed twice would have its whole tree collected and drawn twice.
    if (std::find(m_canvases.begin(), m_canvases.end(), &canvas) == m_canvases.end()) {
        m_canvases.push_back(&canvas);
    }
}

void CanvasSystem::Unregister(Canvas& canvas) {
    std::erase(m_canvases, &canvas);
    std::erase(m_sorted, &canvas);
    // Items may point into the canvas's tree: the next Refresh rebuilds them.
    m_items.clear();
    m_objects.clear();
}

// ---- Layout and order ------------------------------------------------------------------------

void CanvasSystem::LayoutRoot(Canvas& canvas, Vec2 screen) {
    RectTransform* rt = canvas.rectTransform();
    if (!rt) {
        return;
    }
    auto* scaler = canvas.GetComponent<CanvasScaler>();
    // Without an enabled scaler the canvas keeps the factor it already has.
    float scale = scaler && scaler->enabled() ? scaler->ScaleFactorFor(screen) : canvas.m_scaleFactor;
    canvas.SetScaleFactor(scale);
    // Read back because the setter may have raised it to its minimum, and the size below is
    // divided by it.
    scale = canvas.m_scaleFactor;
    Vec3 wantedScale{scale, scale, 1};
    // This and the checks below write only on a difference, so a canvas already in place is not
    // set again.
    if (!(rt->LocalScale() == wantedScale)) {
        rt->SetLocalScale(wantedScale);
    }
    if (!(rt->LocalRotation() == Quat{})) {
        rt->SetLocalRotation(Quat{});
    }
    // The root covers the screen: world units under it are screen pixels.
    Vec2 pivot = rt->Pivot();
    // The position is that of the pivot: a centred pivot on a 1080 x 1920 screen goes to (540,
    // 960), which puts the lower left corner at the origin.
    Vec3 wantedPosition{pivot.x * screen.x, pivot.y * screen.y, rt->LocalPosition().z};
    if (!(rt->LocalPosition() == wantedPosition)) {
        rt->SetLocalPosition(wantedPosition);
    }
    // Dividing by the scale cancels the local scale: 2160 pixels at scale 2 are 1080 units, which
    // again cover 2160 pixels.
    Vec2 size{screen.x / scale, screen.y / scale};
    if (!rt->HasRootSize() || !(rt->rect().w == size.x && rt->rect().h == size.y)) {
        rt->SetRootSize(size);
    }
    // Copies placed under the tree since the last frame are laid out against their parents here.
    rt->ForceUpdateRectTransforms();
}

void CanvasSystem::Refresh() {
    Vec2 screen = ScreenSize();
    m_sorted.clear();
    m_items.clear();
    m_objects.clear();
    struct Keyed {
        Canvas* canvas;
        std::vector<int> path;
    };
    std::vector<Keyed> keyed;
    for (Canvas* c : m_canvases) {
        if (!c->isActiveAndEnabled() || c->gameObject().scene() != &m_scene) {
            continue;
        }
        // All roots are laid out in this loop, before the next one reads the masks' screen
        // rectangles, which depend on that layout.
        if (c->isRootCanvas()) {
            LayoutRoot(*c, screen);
        }
        if (c->IsSortingCanvas()) {
            keyed.push_back({c, HierarchyPath(c->gameObject(), m_scene)});
        }
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.canvas->sortingOrder() != b.canvas->sortingOrder()) {
            return a.canvas->sortingOrder() < b.canvas->sortingOrder();
        }
        // Paths compare element by element and a prefix comes first, so a parent {0} precedes its
        // child {0, 1}, and both precede {1}.
        return a.path < b.path;
    });
    int order = 0;
    for (const Keyed& k : keyed) {
        Canvas& c = *k.canvas;
        c.m_renderOrder = order++;
        m_sorted.push_back(&c);
        // A nested sorting canvas still sits under its parents' masks.
        Rect clip;
        bool clipped = false;
        // Starts at the parent because Collect applies a mask on the canvas's own object itself.
        for (const GameObject* g = c.gameObject().parent(); g; g = g->parent()) {
            if (auto* mask = g->GetComponent<RectMask2D>(); mask && mask->isActiveAndEnabled()) {
                Rect r = mask->ScreenRect();
                // The first mask's rectangle is taken as it is, since there is nothing yet to
                // intersect it with.
                clip = clipped ? Rect::Intersect(clip, r) : r;
                clipped = true;
            }
        }
        Collect(c.gameObject(), c, &c, clip, clipped);
    }
}

void CanvasSystem::Collect(GameObject& object, Canvas& sorting, Canvas* nearest, Rect clip, bool clipped) {
    if (!object.activeInHierarchy()) {
        return;
    }
    if (auto* c = object.GetComponent<Canvas>(); c && c->enabled()) {
        // The canvas the walk began with must pass this test. Any other sorting canvas ends the
        // branch with all its children, as Refresh collects it separately.
        if (c != &sorting && c->IsSortingCanvas()) {
            return; // drawn in its own place of the order
        }
        // A nested canvas that does not sort on its own still becomes the nearest one, whose
        // raycaster decides whether its graphics can be hit.
        nearest = c;
    }
    m_objects.push_back(&object);
    if (auto* mask = object.GetComponent<RectMask2D>(); mask && mask->enabled()) {
        Rect r = mask->ScreenRect();
        // The clip is a by-value parameter, so narrowing it reaches this object's graphics and its
        // descendants but not its siblings.
        clip = clipped ? Rect::Intersect(clip, r) : r;
        clipped = true;
    }
    for (const auto& component : object.components()) {
        if (auto* g = dynamic_cast<Graphic*>(component.get()); g && g->isActiveAndEnabled()) {
            // An object's own graphics are listed before its children's, which places the children
            // on top.
            m_items.push_back({g, nearest, clip, clipped});
        }
    }
    for (const auto& child : object.children()) {
        Collect(*child, sorting, nearest, clip, clipped);
    }
}

// ---- Rays ------------------------------------------------------------------------------------

void CanvasSystem::Raycast(Vec2 point, std::vector<RaycastResult>& out) {
    out.clear();
    Refresh();
    // Counts down without the unsigned index wrapping: three items are visited as 2, 1, 0, and an
    // empty list not at all.
    for (std::size_t i = m_items.size(); i-- > 0;) {
        const Item& item = m_items[i];
        Graphic* g = item.graphic;
        if (!g->raycastTarget() || !HasRaycaster(item.canvas)) {
            continue;
        }
        if (item.clipped && !item.clip.Contains(point)) {
            continue;
        }
        if (!g->Raycast(point)) {
            continue;
        }
        // The index in drawing order goes along with the hit, so a larger number means drawn
        // later.
        out.push_back({g, &g->gameObject(), item.canvas, static_cast<int>(i), point});
    }
}

// ---- Drawing ---------------------------------------------------------------------------------

void CanvasSystem::Flush(Graphics& graphics) {
    if (m_batch.empty()) {
        return;
    }
    if (m_batchClipped) {
        // Clips are kept with y up; the drawing target has y down.
        const Rect& c = m_batchClip;
        // Bottom() is the edge with the larger y, which becomes the top edge after flipping: on a
        // screen 100 high, a clip with y 10 and height 30 starts at 60.
        graphics.PushClip({c.x, m_screenHeight - c.Bottom(), c.w, c.h});
    }
    graphics.DrawTriangles(m_batchTexture, m_batch, {}, m_batchBlend);
    if (m_batchClipped) {
        graphics.PopClip();
    }
    ++m_stats.batches;
    m_stats.vertices += static_cast<int>(m_batch.size());
    // Only the vertices are dropped; texture, blend and clip stay, so further runs of the same
    // state can follow.
    m_batch.clear();
}

void CanvasSystem::Draw(Graphics& graphics) {
    Vec2 saved = m_screenOverride;
    if (!(m_screenOverride.x > 0 && m_screenOverride.y > 0)) {
        // The size of the drawing target stands in as the override while Refresh and ScreenSize
        // run, so the layout fits what is drawn to. The saved value is put back afterwards for
        // other callers.
        m_screenOverride = {static_cast<float>(graphics.Width()), static_cast<float>(graphics.Height())};
    }
    Refresh();
    Vec2 screen = ScreenSize();
    m_screenOverride = saved;
    m_screenHeight = screen.y;
    m_stats = Stats{};
    m_stats.graphics = static_cast<int>(m_items.size());
    m_batch.clear();
    Rect screenRect{0, 0, screen.x, screen.y};
    for (const Item& item : m_items) {
        Graphic& g = *item.graphic;
        Color tint = g.tintColor();
        BlendMode blend = BlendMode::Alpha;
        if (auto m = g.material()) {
            tint = Multiply(tint, m->color());
            blend = m->blendMode();
        }
        // Skipped graphics count in the total but neither as drawn nor as culled; the same goes
        // for empty meshes.
        if (tint.a <= 0) {
            continue;
        }
        const std::vector<UIVertex>& mesh = g.GetMesh();
        if (mesh.empty()) {
            continue;
        }
        const auto& runs = g.TextureRuns();
        Mat4 toWorld = g.transform().LocalToWorldMatrix();
        // This rectangle, limited to the screen, only serves the culling test; the batch keeps the
        // item's own clip.
        Rect clip = item.clipped ? Rect::Intersect(item.clip, screenRect) : screenRect;
        std::size_t first = 0;
        bool any = false;
        for (const auto& run : runs) {
            // Runs join the current batch, even across graphics, while texture, blend and clip
            // agree. The clip rectangles matter only when both are clipped.
            if (run.texture != m_batchTexture || blend != m_batchBlend || item.clipped != m_batchClipped ||
                (item.clipped && !(item.clip == m_batchClip))) {
                // Must come before the assignments, since Flush draws the waiting vertices with
                // the old state.
                Flush(graphics);
                m_batchTexture = run.texture;
                m_batchBlend = blend;
                m_batchClipped = item.clipped;
                m_batchClip = item.clip;
            }
            // Runs are consecutive slices of the mesh; one that reaches past its end is cut off
            // there.
            std::size_t end = std::min(first + run.vertexCount, mesh.size());
            std::size_t before = m_batch.size();
            // The bounds start inside out so that the first vertex sets them. An empty run leaves
            // them so and falls into the culled branch, where nothing has to be removed.
            float bx0 = 1e30f, bx1 = -1e30f, by0 = 1e30f, by1 = -1e30f;
            for (std::size_t i = first; i < end; ++i) {
                const UIVertex& v = mesh[i];
                Vec3 w = toWorld.MultiplyPoint(v.position);
                bx0 = std::min(bx0, w.x);
                bx1 = std::max(bx1, w.x);
                by0 = std::min(by0, w.y);
                by1 = std::max(by1, w.y);
                // Only the batched position is flipped to y down; the bounds stay y up to match
                // the clip.
                m_batch.push_back({{w.x, screen.y - w.y}, Tint(v.color, tint), v.uv0});
            }
            // Wholly outside its clip (a scrolled-away list row): drop it again.
            if ((bx1 < clip.x || bx0 > clip.Right() || by1 < clip.y || by0 > clip.Bottom())) {
                m_batch.resize(before);
            } else if (end > first) {
                // One visible run is enough for the whole graphic to count as drawn.
                any = true;
            }
            first = end;
        }
        if (any) {
            ++m_stats.drawn;
        } else {
            ++m_stats.culled;
        }
    }
    // The last batch has no change of state after it to trigger its drawing.
    Flush(graphics);
}

} // namespace engine
