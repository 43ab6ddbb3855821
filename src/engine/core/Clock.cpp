/*
 * Gives game code static access to the clock of the current scene, looked up anew at each call.
 * Getters narrow the clock's doubles to float and fall back to a fixed value without a scene;
 * setters then do nothing.
 */
#include "engine/core/Clock.h"

#include "engine/core/Scene.h"

namespace engine {
namespace {
const Clock* Current() {
    Scene* s = Scene::Current();
    return s ? &s->clock() : nullptr;
}
} // namespace

// During a fixed step this gives the step's time, so the same game code works in both kinds of
// update.
float Time::GameTime() {
    const Clock* c = Current();
    return c ? static_cast<float>(c->inFixedStep ? c->fixedTime : c->time) : 0.0f;
}

float Time::DeltaTime() {
    const Clock* c = Current();
    return c ? static_cast<float>(c->inFixedStep ? c->fixedDeltaTime : c->deltaTime) : 0.0f;
}

float Time::FixedTime() {
    const Clock* c = Current();
    return c ? static_cast<float>(c->fixedTime) : 0.0f;
}

float Time::FixedDeltaTime() {
    const Clock* c = Current();
    return c ? static_cast<float>(c->fixedDeltaTime) : 0.0f;
}

void Time::SetFixedDeltaTime(float seconds) {
    // A step of 0.0001 or less, or NaN, is ignored and the old one stays.
    if (Scene* s = Scene::Current(); s && seconds > 0.0001f) {
        s->clock().fixedDeltaTime = seconds;
    }
}

float Time::TimeScale() {
    const Clock* c = Current();
    // Reads 1, not 0, without a scene.
    return c ? static_cast<float>(c->timeScale) : 1.0f;
}

void Time::SetTimeScale(float scale) {
    if (Scene* s = Scene::Current()) {
        // A negative scale becomes 0, so it pauses game time.
        s->clock().timeScale = scale < 0 ? 0 : scale;
    }
}

float Time::UnscaledTime() {
    const Clock* c = Current();
    return c ? static_cast<float>(c->unscaledTime) : 0.0f;
}

float Time::UnscaledDeltaTime() {
    const Clock* c = Current();
    return c ? static_cast<float>(c->unscaledDeltaTime) : 0.0f;
}

float Time::RealtimeSinceStartup() {
    const Clock* c = Current();
    return c ? static_cast<float>(c->realtimeSinceStartup) : 0.0f;
}

std::int64_t Time::FrameCount() {
    const Clock* c = Current();
    return c ? c->frameCount : 0;
}

} // namespace engine
