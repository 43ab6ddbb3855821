#include "engine/tween/TweenState.h"

#include <algorithm>
#include <cmath>

namespace engine::tween::detail {

namespace {
/// Sums of frame times miss round values by a hair (ten frames of 0.1 s give 0.9999999999999999):
/// a loop boundary this close counts as reached.
constexpr double kEpsilon = 1e-6;
} // namespace

TweenState::TweenState(std::unique_ptr<Plugin> p, double seconds, const Object* t)
    : plugin(std::move(p)), target(t), hasTarget(t != nullptr), duration(std::max(0.0, seconds)) {}

bool TweenState::Alive() const {
    return (!hasTarget || target) && (!hasLink || link);
}

void TweenState::Call(std::function<void()>& callback) {
    if (!callback) {
        return;
    }
    std::function<void()> running = std::move(callback);
    callback = nullptr;
    running();
    if (!callback) {
        callback = std::move(running);
    }
}

float TweenState::Eased(float t) const {
    if (curve) {
        // The curve's own time span stands for the whole tween.
        float span = curve->keys().back().time;
        return curve->Evaluate(span > 0.0f ? t * span : t);
    }
    return Evaluate(ease, t);
}

void TweenState::SetDelay(double seconds) {
    delay = std::max(0.0, seconds);
    if (!startFired && position == 0 && completedLoops == 0) {
        delayLeft = delay;
    }
}

void TweenState::SetLoops(int count, LoopType type) {
    loops = count < 0 ? -1 : std::max(1, count);
    loopType = type;
}

bool TweenState::Begin() {
    if (!captured) {
        captured = true;
        plugin->Capture(relative);
    }
    if (!startFired) {
        startFired = true;
        Call(onStart);
    }
    return !killed && !complete;
}

bool TweenState::Wrap() {
    if (duration <= 0) {
        // An endless tween of no length would loop forever within one frame: it rests at its end.
        position = 0;
        if (loops < 0) {
            return false;
        }
        completedLoops = loops - 1;
        return true;
    }
    if (position + kEpsilon < duration) {
        return false;
    }
    double crossed = std::floor((position + kEpsilon) / duration);
    if (loops >= 0 && static_cast<double>(completedLoops) + crossed >= loops) {
        completedLoops = loops - 1;
        position = duration;
        return true;
    }
    completedLoops += static_cast<std::int64_t>(crossed);
    position = std::max(0.0, position - crossed * duration);
    return false;
}

void TweenState::ApplyCurrent() {
    double t = duration > 0 ? std::clamp(position / duration, 0.0, 1.0) : 1.0;
    if (loopType == LoopType::Yoyo && completedLoops % 2 == 1) {
        t = 1.0 - t;
    }
    double added = loopType == LoopType::Incremental ? static_cast<double>(completedLoops) : 0.0;
    plugin->Apply(Eased(static_cast<float>(t)), added);
}

void TweenState::Finish() {
    complete = true;
    playing = false;
    Call(onComplete);
    if (autoKill && !killed) {
        killed = true;
        Call(onKill);
    }
}

void TweenState::KillQuietly() {
    // The target is gone; callbacks would most likely reach for it, so none is called.
    killed = true;
    playing = false;
}

void TweenState::Advance(double seconds) {
    if (Stopped()) {
        return;
    }
    if (!Alive()) {
        KillQuietly();
        return;
    }
    if (delayLeft > 0) {
        delayLeft -= seconds;
        if (delayLeft > kEpsilon) {
            return;
        }
        seconds = std::max(0.0, -delayLeft);
        delayLeft = 0;
    }
    if (!Begin() || Stopped()) {
        return;
    }
    position += seconds;
    bool finished = Wrap();
    ApplyCurrent();
    Call(onUpdate);
    if (finished && !killed && !complete) {
        Finish();
    }
}

void TweenState::Complete() {
    if (killed || complete) {
        return;
    }
    if (!Alive()) {
        KillQuietly();
        return;
    }
    delayLeft = 0;
    if (!Begin()) {
        return;
    }
    if (loops >= 0) {
        completedLoops = loops - 1;
    }
    position = duration;
    ApplyCurrent();
    Finish();
}

void TweenState::Kill(bool completeFirst) {
    if (killed) {
        return;
    }
    if (completeFirst) {
        Complete();
        if (killed) {
            return;
        }
    }
    killed = true;
    playing = false;
    Call(onKill);
}

void TweenState::Restart() {
    if (killed) {
        return;
    }
    if (!Alive()) {
        KillQuietly();
        return;
    }
    position = 0;
    completedLoops = 0;
    delayLeft = delay;
    complete = false;
    startFired = false;
    playing = true;
    if (captured) {
        // Back to the start values it captured the first time; onStart fires again once it runs.
        ApplyCurrent();
    }
}

} // namespace engine::tween::detail
