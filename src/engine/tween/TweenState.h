#pragma once

#include "engine/core/AnimationCurve.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace engine::tween::detail {

/// What a tween animates: reads its start once and writes values along the way. Implementations
/// may hold raw pointers to the target: the tween checks the target is alive before each call.
class Plugin {
public:
    virtual ~Plugin() = default;
    /// Reads the start value; with `relative` the end given is an offset from it.
    virtual void Capture(bool relative) = 0;
    /// Writes start + change × (`loops` + `eased`) (`loops`: loops added by incremental looping).
    virtual void Apply(float eased, double loops) = 0;
};

/// One tween's settings and progress, owned by its TweenManager; handles see it weakly.
/// Callbacks may do anything to this tween (pause, kill, complete, restart), so every step
/// re-checks the flags after calling out.
class TweenState {
public:
    TweenState(std::unique_ptr<Plugin> plugin, double duration, const Object* target);

    /// Advances by `seconds` of the tween's clock (game or real time) while it plays.
    void Advance(double seconds);
    /// Jumps to the end (of the last loop; of the current one for endless loops) and completes.
    void Complete();
    /// Kills it, completing it first when `complete`; nothing happens to a killed tween.
    void Kill(bool complete);
    /// Back to the start (values and delay) and playing; nothing for a killed tween.
    void Restart();
    void SetDelay(double seconds);
    void SetLoops(int count, LoopType type);
    /// False once the target or the link was destroyed.
    bool Alive() const;

    std::unique_ptr<Plugin> plugin;
    Ref<const Object> target;
    Ref<const Object> link;
    bool hasTarget = false;
    bool hasLink = false;

    double duration = 0;
    double delay = 0;
    double delayLeft = 0;
    double position = 0; ///< seconds into the current loop
    std::int64_t completedLoops = 0;
    int loops = 1; ///< -1: endless
    LoopType loopType = LoopType::Restart;
    Ease ease = kDefaultEase;
    std::shared_ptr<const AnimationCurve> curve; ///< replaces `ease` when set

    bool unscaled = false;
    bool relative = false;
    bool autoKill = true;
    bool playing = true;
    bool captured = false;
    bool startFired = false;
    bool complete = false;
    bool killed = false;

    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    std::function<void()> onKill;

private:
    /// Captures the start values and fires onStart the first time; false when that stopped it.
    bool Begin();
    /// Folds `position` into loops; true when the last loop has ended.
    bool Wrap();
    void ApplyCurrent();
    void Finish();
    void KillQuietly();
    float Eased(float t) const;
    /// Calls `callback` so that it may replace or clear itself while running.
    static void Call(std::function<void()>& callback);
    bool Stopped() const { return killed || complete || !playing; }
};

} // namespace engine::tween::detail
