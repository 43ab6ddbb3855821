#pragma once

#include <functional>
#include <vector>

namespace engine {

class Scene;

/// Wall time spent in the parts of one frame, in microseconds.
struct FrameTiming {
    double update = 0;  ///< input, callbacks, routines and destruction: all but physics and drawing
    double physics = 0; ///< the physics hooks of every fixed step
    double render = 0;  ///< the render hooks (drawing and showing the frame)
};

/// Drives the frames of a scene. One frame: input; as many fixed steps as game time allows (each:
/// FixedUpdate, physics, contact callbacks, fixed-step routines); Start of new components;
/// Update; routines; LateUpdate; drawing; end-of-frame routines; destruction.
/// The caller passes the real time of each frame, so a fixed frame time gives a deterministic run.
class Loop {
public:
    using Hook = std::function<void()>;
    using StepHook = std::function<void(float stepSeconds)>;

    explicit Loop(Scene& scene) : m_scene(scene) {}

    /// Runs at the start of each frame, before any callback (input sources poll here).
    void AddInputHook(Hook hook) { m_input.push_back(std::move(hook)); }
    /// Runs in each fixed step after FixedUpdate (the physics world steps and reports contacts).
    void AddPhysicsHook(StepHook hook) { m_physics.push_back(std::move(hook)); }
    /// Runs after LateUpdate (cameras and canvases draw).
    void AddRenderHook(Hook hook) { m_render.push_back(std::move(hook)); }

    /// Runs one frame that took `realSeconds` of real time (negative values count as 0).
    void Frame(double realSeconds);
    /// Runs `count` frames of `realSeconds` each.
    void RunFrames(int count, double realSeconds);
    /// Number of fixed steps run in the last frame.
    int LastFixedSteps() const { return m_lastSteps; }
    /// Where the last frame's time went.
    const FrameTiming& LastTiming() const { return m_timing; }

    Scene& scene() { return m_scene; }

private:
    Scene& m_scene;
    std::vector<Hook> m_input;
    std::vector<StepHook> m_physics;
    std::vector<Hook> m_render;
    int m_lastSteps = 0;
    FrameTiming m_timing;
};

} // namespace engine
