/*
 * Runs the frame: decides whether to draw at all, draws the scene's cameras by depth, then the
 * overlays, and shows the result. With skipping on, Render may run DrawFrame once just to hash its
 * calls and again to draw, so drawing code can run twice for one frame and should issue the same
 * calls both times. DrawCamera refills the shared m_items list for each camera, and m_shownHash
 * carries the knowledge of what is on show between frames.
 */
#include "engine/render/RenderSystem.h"

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/render/Bloom.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderContext.h"
#include "engine/render/Renderer.h"
#include "engine/render/Screen.h"

#include <algorithm>
#include <cmath>

namespace engine {

// The hook captures a bare `this`, so the system must still exist whenever the loop runs its
// hooks.
void RenderSystem::Install(Loop& loop) {
    if (m_installed) {
        return;
    }
    m_installed = true;
    loop.AddRenderHook([this] { Render(); });
}

void RenderSystem::Render() {
    if (m_hidden) {
        ++m_framesSkipped;
        return;
    }
    if (m_graphics.CapturePending()) {
        Invalidate(); // the capture is taken when a frame is shown
    }
    if (m_skipUnchanged) {
        // Comparing costs a pass over the scene without drawing: done every frame while the
        // picture is still or just moved, and while it keeps moving on two frames in a row of
        // every eight (one to learn the picture, one to see whether it stopped).
        bool compare = m_changedRun < 30 || m_graphics.FrameCount() % 8 <= 1;
        // The first 30 changed frames in a row are all compared; after that only frame counts such
        // as 40 and 41 are, while 42 to 47 are drawn directly.
        if (!compare) {
            m_shownHash = 0; // what is shown now is not known by hash
        } else {
            m_graphics.BeginHash();
            DrawFrame();
            std::uint64_t hash = m_graphics.EndHash();
            if (hash == m_shownHash) {
                // A still picture ends the run, so comparing every frame resumes.
                m_changedRun = 0;
                ++m_framesSkipped;
                return;
            }
            m_shownHash = hash;
        }
        ++m_changedRun;
    }
    DrawFrame();
    ++m_framesDrawn;
}

void RenderSystem::DrawFrame() {
    m_graphics.BeginFrame();
    DrawCameras();
    // Overlays may add or remove overlays while drawing: iterate over a copy.
    auto overlays = m_overlays;
    // The target is reset before each drawer because an earlier one may have left another set. An
    // overlay removed during this loop still draws from the copy; one added waits for the next
    // DrawFrame.
    for (auto& o : overlays) {
        m_graphics.SetRenderTarget(nullptr);
        o.draw(m_graphics);
    }
    m_graphics.EndFrame();
}

void RenderSystem::DrawCameras() {
    Screen::SetSize(m_graphics.Width(), m_graphics.Height());
    m_stats = Stats{};
    std::vector<Camera*> cameras;
    for (Camera* c : Camera::allCameras()) {
        if (c->gameObject().scene() == &m_scene) {
            cameras.push_back(c);
        }
    }
    // Stable, so cameras of equal depth keep their order from allCameras().
    std::stable_sort(cameras.begin(), cameras.end(),
                     [](Camera* a, Camera* b) { return a->depth() < b->depth(); });
    for (Camera* c : cameras) {
        DrawCamera(*c);
    }
}

void RenderSystem::DrawCamera(Camera& camera) {
    ++m_stats.cameras;
    CameraView view = camera.View(m_graphics.Width(), m_graphics.Height());
    Rect px = view.pixelRect;
    RectInt area{static_cast<int>(std::lround(px.x)), static_cast<int>(std::lround(px.y)),
                 static_cast<int>(std::lround(px.w)), static_cast<int>(std::lround(px.h))};
    // Returns before PushClip, so the clip stack stays balanced; the camera still counts in the
    // stats.
    if (area.w <= 0 || area.h <= 0) {
        return;
    }
    m_graphics.SetRenderTarget(nullptr);
    m_graphics.PushClip(area.ToRect());
    if (camera.clearFlags() == CameraClearFlags::SolidColor) {
        Color bg = camera.backgroundColor();
        bg.a = 1;
        m_graphics.Clear(bg);
    }

    std::uint32_t mask = camera.cullingMask();
    m_items.clear();
    for (Renderer* r : Renderer::All()) {
        GameObject& go = r->gameObject();
        // Layer n is bit n of the mask, so layer 3 tests value 8; layers must lie in 0..31 for the
        // shift to be defined.
        if (go.scene() != &m_scene || (mask & (1u << go.layer())) == 0) {
            continue;
        }
        Vec3 lo, hi;
        if (!r->WorldBounds(lo, hi)) {
            continue;
        }
        // Cull against depth range and viewport with the box's corners.
        float minZ = 1e30f, maxZ = -1e30f;
        Vec3 cam[8];
        for (int i = 0; i < 8; ++i) {
            // The bits of i pick each corner: i = 5 (binary 101) takes hi.x, lo.y, hi.z.
            cam[i] = view.ToCamera({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
            minZ = std::min(minZ, cam[i].z);
            maxZ = std::max(maxZ, cam[i].z);
        }
        bool visible = maxZ >= view.nearZ && minZ <= view.farZ;
        // In perspective, a box reaching in front of the near plane has corners that don't project
        // meaningfully, so it is kept on the depth test alone.
        if (visible && (view.orthographic || minZ >= view.nearZ)) {
            float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
            for (const Vec3& c : cam) {
                Vec2 p = view.ToPixels(c);
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
            visible = x1 >= px.x && x0 <= px.Right() && y1 >= px.y && y0 <= px.Bottom();
        }
        if (!visible) {
            ++m_stats.culled;
            continue;
        }
        Vec3 centre = (lo + hi) * 0.5f;
        m_items.push_back({r, view.ToCamera(centre).z});
    }
    // The enable serial settles ties, so the result is repeatable although std::sort is not
    // stable. Depths 5 and 9 at order 0 and 20 at order 1 draw as 9, 5, 20.
    std::sort(m_items.begin(), m_items.end(), [](const Item& a, const Item& b) {
        if (a.renderer->sortingOrder() != b.renderer->sortingOrder()) {
            return a.renderer->sortingOrder() < b.renderer->sortingOrder();
        }
        if (a.depth != b.depth) {
            return a.depth > b.depth; // far first
        }
        return a.renderer->EnableSerial() < b.renderer->EnableSerial();
    });
    RenderContext context(m_graphics, view);
    // This walks the member m_items, so a renderer must not call DrawCameras from its Render.
    for (const Item& item : m_items) {
        item.renderer->Render(context);
        ++m_stats.drawn;
    }
    // Runs after this camera's renderers and before later cameras, whose drawing it therefore
    // leaves untouched.
    if (Bloom* bloom = camera.GetComponent<Bloom>(); bloom && bloom->enabled()) {
        m_graphics.ApplyBloom(area, bloom->settings());
    }
    m_graphics.PopClip();
}

// upper_bound inserts after entries of equal order: adding order 0 to 0, 0, 5 lands before the 5.
// Ids count up from 1 and are not reused after removal.
int RenderSystem::AddOverlay(Overlay draw, int order) {
    int id = m_nextOverlay++;
    OverlayEntry e{id, order, std::move(draw)};
    auto at = std::upper_bound(m_overlays.begin(), m_overlays.end(), order,
                               [](int o, const OverlayEntry& x) { return o < x.order; });
    m_overlays.insert(at, std::move(e));
    return id;
}

// An unknown id matches nothing and leaves the list as it was.
void RenderSystem::RemoveOverlay(int id) {
    m_overlays.erase(std::remove_if(m_overlays.begin(), m_overlays.end(),
                                    [id](const OverlayEntry& e) { return e.id == id; }),
                     m_overlays.end());
}

} // namespace engine
