#pragma once

#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"

#include <functional>
#include <vector>

namespace engine {

class Camera;
class Loop;
class Renderer;

/// Draws a scene each frame: every enabled camera of the scene by depth (lower first), each
/// clearing its viewport and drawing the renderers on its layers, culled to its view and sorted
/// by sorting order then far to near, then its bloom if it has one switched on; then the
/// overlays (screen-space drawers such as canvases) by order; then shows the frame.
class RenderSystem : public SceneService {
public:
    RenderSystem(Scene& scene, Graphics& graphics) : m_scene(scene), m_graphics(graphics) {}

    /// Adds drawing to the frame loop's render hooks (once; later calls do nothing).
    void Install(Loop& loop);
    /// Draws and shows one frame.
    void Render();
    /// Draws the cameras into the current frame without starting or showing it.
    void DrawCameras();

    using Overlay = std::function<void(Graphics&)>;
    /// Registers a drawer run after the cameras each frame, lower `order` first (equal orders in
    /// the order added). Returns an id for RemoveOverlay.
    int AddOverlay(Overlay draw, int order = 0);
    void RemoveOverlay(int id);

    Graphics& graphics() { return m_graphics; }

    struct Stats {
        int cameras = 0;
        int drawn = 0;  ///< renderer draws (one per renderer per camera)
        int culled = 0; ///< renderers left out as outside a camera's view
    };
    const Stats& LastStats() const { return m_stats; }

private:
    struct Item {
        Renderer* renderer;
        float depth;
    };
    struct OverlayEntry {
        int id;
        int order;
        Overlay draw;
    };
    void DrawCamera(Camera& camera);

    Scene& m_scene;
    Graphics& m_graphics;
    bool m_installed = false;
    std::vector<OverlayEntry> m_overlays;
    int m_nextOverlay = 1;
    std::vector<Item> m_items;
    Stats m_stats;
};

} // namespace engine
