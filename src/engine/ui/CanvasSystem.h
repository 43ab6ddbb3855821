#pragma once

#include "engine/core/Math.h"
#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"
#include "engine/render/Rect.h"
#include "engine/ui/EventSystem.h"

#include <cstddef>
#include <vector>

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class RenderSystem;
class Texture;

/// The canvases of one scene (a scene service, made by CanvasSystem::Of or the first enabled
/// Canvas): lays them out for the screen, orders them, draws them and casts pointer rays at them.
///
/// Each Refresh sizes every root canvas to the screen (Screen::Width x Height unless
/// SetScreenSize overrides it) with its CanvasScaler's factor, lays out its tree and lists what
/// is drawn: sorting canvases by sortingOrder, then hierarchy; inside each, active objects depth
/// first with their enabled graphics, nested non-sorting canvases inline, RectMask2D clips
/// applied. Draw and Raycast refresh first. When the scene has a RenderSystem the canvases draw
/// through its overlay (order kOverlayOrder), after every camera. Main thread only.
class CanvasSystem : public SceneService {
public:
    /// The overlay order the canvases draw at (after world overlays of lower order).
    static constexpr int kOverlayOrder = 1000;

    explicit CanvasSystem(Scene& scene) : m_scene(scene) {}
    CanvasSystem(const CanvasSystem&) = delete;
    CanvasSystem& operator=(const CanvasSystem&) = delete;

    /// The scene's canvas system, made on first use (and hooked to its RenderSystem if it has one).
    static CanvasSystem& Of(Scene& scene);

    /// The screen size in pixels that root canvases cover: the override, else Screen's size.
    Vec2 ScreenSize() const;
    /// Overrides the screen size (tests, off-screen drawing); (0, 0) follows Screen again.
    void SetScreenSize(Vec2 size) { m_screenOverride = size; }

    /// Lays out the root canvases and rebuilds the drawing order.
    void Refresh();
    /// Refreshes, then draws every canvas into the current target of `graphics` (its size becomes
    /// the screen size unless overridden), bottom first.
    void Draw(Graphics& graphics);
    /// Refreshes, then fills `out` with the raycast targets at `screenPoint` (pixels, bottom-left
    /// origin), top-most first: enabled graphics with raycastTarget, under a canvas with an enabled
    /// GraphicRaycaster, inside their masks, whose rectangle holds the point.
    void Raycast(Vec2 screenPoint, std::vector<RaycastResult>& out);

    /// The enabled canvases of the scene (any order).
    const std::vector<Canvas*>& canvases() const { return m_canvases; }
    /// Sorting canvases of the last Refresh, bottom first.
    const std::vector<Canvas*>& SortedCanvases() const { return m_sorted; }
    /// Active UI objects of the last Refresh in drawing order (bottom first), canvases included.
    const std::vector<GameObject*>& ObjectsInDrawOrder() const { return m_objects; }

    struct Stats {
        int graphics = 0; ///< graphics listed
        int drawn = 0;    ///< graphics that produced triangles on screen
        int culled = 0;   ///< graphics skipped as outside their clip
        int batches = 0;  ///< draw calls issued
        int vertices = 0;
    };
    const Stats& LastStats() const { return m_stats; }

    // For Canvas.
    void Register(Canvas& canvas);
    void Unregister(Canvas& canvas);

private:
    struct Item {
        Graphic* graphic;
        Canvas* canvas; ///< the graphic's nearest canvas
        Rect clip;      ///< screen pixels, top-left origin
        bool clipped;   ///< under a RectMask2D
    };
    void HookRenderSystem();
    void LayoutRoot(Canvas& canvas, Vec2 screen);
    void Collect(GameObject& object, Canvas& sorting, Canvas* nearest, Rect clip, bool clipped);
    void Flush(Graphics& graphics);

    Scene& m_scene;
    RenderSystem* m_render = nullptr;
    int m_overlayId = 0;
    Vec2 m_screenOverride{};
    std::vector<Canvas*> m_canvases;
    std::vector<Canvas*> m_sorted;
    std::vector<Item> m_items;
    std::vector<GameObject*> m_objects;
    Stats m_stats;

    // Batch being gathered.
    std::vector<Vertex> m_batch;
    const Texture* m_batchTexture = nullptr;
    BlendMode m_batchBlend = BlendMode::Alpha;
    Rect m_batchClip;
    bool m_batchClipped = false;
    float m_screenHeight = 0;
};

} // namespace engine
