/*
 * Runs a scene's frames by advancing its clock and then calling hooks, component callbacks and
 * routines in a fixed order. The scene is made current for the frame, and a different scene that
 * was current before is put back at the end.
 */
#include "engine/core/Loop.h"

#include "engine/core/Scene.h"

#include <algorithm>

namespace engine {

void Loop::Frame(double realSeconds) {
    Scene& s = m_scene;
    Clock& c = s.clock();
    Scene* previous = Scene::Current();
    s.MakeCurrent();

    realSeconds = std::max(0.0, realSeconds);
    ++c.frameCount;
    c.unscaledDeltaTime = realSeconds;
    c.unscaledTime += realSeconds;
    c.realtimeSinceStartup += realSeconds;
    // A stalled frame advances game time by a bounded amount, so fixed steps cannot spiral.
    c.deltaTime = std::min(realSeconds, c.maximumDeltaTime) * c.timeScale;
    // With a maximum of 0.1 and a time scale of 2, a 0.5 s frame adds 0.2 s.
    c.time += c.deltaTime;

    for (auto& h : m_input) {
        h();
    }

    s.RunPendingStarts();
    m_lastSteps = 0;
    // A tiny tolerance keeps steps in step with frames despite rounding of the sums.
    while (c.timeScale > 0 && c.fixedTime + c.fixedDeltaTime <= c.time + 1e-9) {
        // With steps of 0.02, a first frame of 0.05 s runs two steps and leaves 0.01 s for later
        // frames.
        c.fixedTime += c.fixedDeltaTime;
        c.inFixedStep = true;
        s.RunFixedUpdate();
        for (auto& h : m_physics) {
            h(static_cast<float>(c.fixedDeltaTime));
        }
        s.routines().Tick(RoutineScheduler::Phase::FixedUpdate);
        c.inFixedStep = false;
        ++m_lastSteps;
        s.RunPendingStarts();
    }

    s.RunPendingStarts();
    s.RunUpdate();
    s.routines().Tick(RoutineScheduler::Phase::Update);
    s.RunLateUpdate();
    for (auto& h : m_render) {
        h();
    }
    s.routines().Tick(RoutineScheduler::Phase::EndOfFrame);
    // Destruction waits until drawing and end-of-frame routines are done.
    s.ProcessDestroyQueue();
    s.routines().Sweep();

    if (previous && previous != &s) {
        previous->MakeCurrent();
    }
}

void Loop::RunFrames(int count, double realSeconds) {
    for (int i = 0; i < count; ++i) {
        Frame(realSeconds);
    }
}

} // namespace engine
