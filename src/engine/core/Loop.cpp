/*
 * Advances the scene's clock, then calls the scene, its routines and the registered hooks in a
 * fixed order. The clock is the shared state: it moves before the input hooks run, so they and the
 * later callbacks read this frame's times. Fixed steps catch up with game time before the single
 * Update, and destruction comes last.
 */
#include "engine/core/Loop.h"

#include "engine/core/Scene.h"

#include <algorithm>
#include <chrono>

namespace engine {

void Loop::Frame(double realSeconds) {
    using Steady = std::chrono::steady_clock;
    auto micros = [](Steady::time_point from) {
        return std::chrono::duration<double, std::micro>(Steady::now() - from).count();
    };
    const Steady::time_point frameStart = Steady::now();
    m_timing = {};
    Scene& s = m_scene;
    Clock& c = s.clock();
    Scene* previous = Scene::Current();
    // The static helpers act on the current scene, so it must be this one while callbacks run.
    s.MakeCurrent();

    realSeconds = std::max(0.0, realSeconds);
    ++c.frameCount;
    c.unscaledDeltaTime = realSeconds;
    c.unscaledTime += realSeconds;
    c.realtimeSinceStartup += realSeconds;
    // A stalled frame advances game time by a bounded amount, so fixed steps cannot spiral.
    c.deltaTime = std::min(realSeconds, c.maximumDeltaTime) * c.timeScale;
    c.time += c.deltaTime;

    for (auto& h : m_input) {
        h();
    }

    s.RunPendingStarts();
    // Leftover time carries over: from zero, with steps of 0.02, a deltaTime of 0.05 runs two
    // steps and leaves 0.01.
    m_lastSteps = 0;
    // A tiny tolerance keeps steps in step with frames despite rounding of the sums.
    while (c.timeScale > 0 && c.fixedTime + c.fixedDeltaTime <= c.time + 1e-9) {
        c.fixedTime += c.fixedDeltaTime;
        c.inFixedStep = true;
        s.RunFixedUpdate();
        const Steady::time_point physicsStart = Steady::now();
        for (auto& h : m_physics) {
            h(static_cast<float>(c.fixedDeltaTime));
        }
        m_timing.physics += micros(physicsStart);
        s.routines().Tick(RoutineScheduler::Phase::FixedUpdate);
        c.inFixedStep = false;
        ++m_lastSteps;
        s.RunPendingStarts();
    }

    s.RunPendingStarts();
    s.RunUpdate();
    s.routines().Tick(RoutineScheduler::Phase::Update);
    s.RunLateUpdate();
    const Steady::time_point renderStart = Steady::now();
    for (auto& h : m_render) {
        h();
    }
    m_timing.render = micros(renderStart);
    s.routines().Tick(RoutineScheduler::Phase::EndOfFrame);
    s.ProcessDestroyQueue();
    // Sweeping after destruction also frees routines that were stopped during it.
    s.routines().Sweep();

    if (previous && previous != &s) {
        previous->MakeCurrent();
    }
    m_timing.update = std::max(0.0, micros(frameStart) - m_timing.physics - m_timing.render);
}

void Loop::RunFrames(int count, double realSeconds) {
    for (int i = 0; i < count; ++i) {
        Frame(realSeconds);
    }
}

} // namespace engine
