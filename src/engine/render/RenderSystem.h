#pragma once

#include "engine/core/Scene.h"
#include "engine/render/Graphics.h"

#include <cstdint>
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
    /// Draws and shows one frame; with SetSkipUnchanged, only when it differs from the one shown.
    void Render();
    /// On: a frame whose drawing would be the same as the frame on show (the same calls with the
    /// same arguments, pictures unchanged) is neither drawn nor shown; what is shown stays. While
    /// frames keep changing, only two of every eight are compared, so a moving game pays little.
    void SetSkipUnchanged(bool on) { m_skipUnchanged = on; }
    /// The next frame is drawn whatever it holds (the window lost its picture or changed size).
    void Invalidate() { m_shownHash = 0; }
    /// Hidden: no frame is drawn at all (a minimised or covered window).
    void SetHidden(bool hidden) {
        m_hidden = hidden;
        Invalidate();
    }
    /// Frames drawn and frames left out as unchanged or hidden, since the start.
    std::int64_t FramesDrawn() const { return m_framesDrawn; }
    std::int64_t FramesSkipped() const { return m_framesSkipped; }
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
    void DrawFrame();

    Scene& m_scene;
    Graphics& m_graphics;
    bool m_installed = false;
    std::vector<OverlayEntry> m_overlays;
    int m_nextOverlay = 1;
    std::vector<Item> m_items;
    Stats m_stats;
    bool m_skipUnchanged = false;
    bool m_hidden = false;
    std::uint64_t m_shownHash = 0; // hash of the frame on show; 0: unknown
    int m_changedRun = 0;          // frames drawn in a row
    std::int64_t m_framesDrawn = 0, m_framesSkipped = 0;
};

} // namespace engine
