/*
 * Forwards each call on a handle to the shared state of its tween, which the handle only watches
 * through a weak pointer. Queries and setters go through Live, so for a killed tween they report
 * defaults or do nothing. Restart, Complete and Kill lock the state themselves and leave that
 * check to it. Setters only store settings, which the state reads as it advances.
 */
#include "engine/tween/Tween.h"

#include "engine/core/AnimationCurve.h"
#include "engine/core/Log.h"
#include "engine/tween/TweenState.h"

#include <algorithm>

namespace engine::tween {

detail::TweenState* Tween::Live() const {
    auto state = m_state.lock();
    // The manager holds the other owner, so the raw pointer stays valid for this call.
    return state && !state->killed ? state.get() : nullptr;
}

bool Tween::IsActive() const {
    auto* s = Live();
    return s && s->Alive();
}

bool Tween::IsPlaying() const {
    auto* s = Live();
    return s && s->Alive() && s->playing && !s->complete;
}

bool Tween::IsComplete() const {
    auto* s = Live();
    return s && s->complete;
}

float Tween::Duration() const {
    auto* s = Live();
    return s ? static_cast<float>(s->duration) : 0.0f;
}

float Tween::Elapsed() const {
    auto* s = Live();
    return s ? static_cast<float>(s->position) : 0.0f;
}

int Tween::CompletedLoops() const {
    auto* s = Live();
    // The 64-bit count is capped before narrowing. A finished tween of 3 loops reports 2, with
    // Elapsed at the full duration.
    return s ? static_cast<int>(std::min<std::int64_t>(s->completedLoops, INT32_MAX)) : 0;
}

int Tween::Loops() const {
    auto* s = Live();
    return s ? s->loops : 0;
}

Tween& Tween::SetDelay(float seconds) {
    if (auto* s = Live()) {
        s->SetDelay(seconds);
    }
    return *this;
}

Tween& Tween::SetEase(Ease ease) {
    if (auto* s = Live()) {
        s->ease = ease;
        // A curve wins over the named ease, so it must go for the new ease to show.
        s->curve.reset();
    }
    return *this;
}

Tween& Tween::SetEase(const AnimationCurve& curve) {
    if (auto* s = Live()) {
        // Easing reads the curve's last key, so a curve without keys must not get through.
        if (curve.length() == 0) {
            Log::Warning("tween: an easing curve without keys is ignored");
        } else {
            s->curve = std::make_shared<const AnimationCurve>(curve);
        }
    }
    return *this;
}

Tween& Tween::SetLoops(int count, LoopType type) {
    if (auto* s = Live()) {
        s->SetLoops(count, type);
    }
    return *this;
}

Tween& Tween::SetUnscaled(bool unscaled) {
    if (auto* s = Live()) {
        s->unscaled = unscaled;
    }
    return *this;
}

Tween& Tween::SetRelative(bool relative) {
    if (auto* s = Live()) {
        // Read once, when the tween first runs and captures its start; Restart keeps that capture.
        s->relative = relative;
    }
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    if (auto* s = Live()) {
        s->autoKill = autoKill;
    }
    return *this;
}

Tween& Tween::SetTarget(const Object* target) {
    if (auto* s = Live()) {
        s->target = Ref<const Object>(target);
        // Tells a destroyed target from none at all, as the reference is null in both cases.
        s->hasTarget = target != nullptr;
    }
    return *this;
}

Tween& Tween::SetLink(const Object* owner) {
    if (auto* s = Live()) {
        s->link = Ref<const Object>(owner);
        s->hasLink = owner != nullptr;
    }
    return *this;
}

Tween& Tween::OnStart(std::function<void()> callback) {
    if (auto* s = Live()) {
        s->onStart = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnUpdate(std::function<void()> callback) {
    if (auto* s = Live()) {
        s->onUpdate = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnComplete(std::function<void()> callback) {
    if (auto* s = Live()) {
        s->onComplete = std::move(callback);
    }
    return *this;
}

Tween& Tween::OnKill(std::function<void()> callback) {
    if (auto* s = Live()) {
        s->onKill = std::move(callback);
    }
    return *this;
}

void Tween::Pause() {
    if (auto* s = Live()) {
        s->playing = false;
    }
}

void Tween::Play() {
    if (auto* s = Live(); s && !s->complete) {
        s->playing = true;
    }
}

void Tween::Restart() {
    if (auto state = m_state.lock()) {
        state->Restart();
    }
}

void Tween::Complete() {
    // The lock keeps the state alive while callbacks run: one may call KillAll, which can drop the
    // manager's reference.
    if (auto state = m_state.lock()) {
        state->Complete();
    }
}

void Tween::Kill(bool complete) {
    if (auto state = m_state.lock()) {
        state->Kill(complete);
    }
}

bool Tween::operator==(const Tween& other) const {
    // Compares ownership, which still works for dead tweens; locking would give null for each and
    // make them all equal.
    return !m_state.owner_before(other.m_state) && !other.m_state.owner_before(m_state);
}

} // namespace engine::tween
