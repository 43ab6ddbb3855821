#pragma once

#include "engine/tween/Ease.h"

#include <functional>
#include <memory>

namespace engine {
class AnimationCurve;
class Object;
} // namespace engine

namespace engine::tween {

namespace detail {
class TweenState;
}

/// A handle to one tween (made by the functions of engine/tween/Tweens.h). Copies refer to the
/// same tween. A handle outlives its tween safely: once the tween is killed (at completion, unless
/// auto-kill is off), its target destroyed or its manager gone, every call does nothing and the
/// queries report an inactive tween. Setters return the handle for chaining:
///
///     tween::Move(t, {0, 5, 0}, 0.5f).SetEase(Ease::OutBack).SetDelay(0.2f).OnComplete([] { ... });
///
/// Settings apply from the next update; delay, loops and easing are meant to be set right after
/// creation. Times in seconds of game time (or real time with SetUnscaled). Main thread only.
class Tween {
public:
    /// An empty handle: no tween.
    Tween() = default;

    /// True while the tween exists: not killed, its target alive.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    /// True while active, not paused and not complete (a tween waiting out its delay is playing).
    bool IsPlaying() const;
    /// True once every loop has run (only seen on tweens with auto-kill off, or inside callbacks).
    bool IsComplete() const;
    /// Seconds of one loop.
    float Duration() const;
    /// Seconds into the current loop.
    float Elapsed() const;
    int CompletedLoops() const;
    /// Number of loops; -1 for endless.
    int Loops() const;

    /// Waits `seconds` before the first loop starts (and again after Restart). Negative: none.
    Tween& SetDelay(float seconds);
    Tween& SetEase(Ease ease);
    /// Eases with `curve`: its time span (0 to its last key) stands for the tween's duration.
    /// An empty curve is refused with a warning and the previous easing kept.
    Tween& SetEase(const AnimationCurve& curve);
    /// Runs `count` loops (-1 or any negative: endless; 0 counts as 1) repeated as `type` says.
    Tween& SetLoops(int count, LoopType type = LoopType::Restart);
    /// Runs on real (unscaled) time, going on while the time scale is 0.
    Tween& SetUnscaled(bool unscaled = true);
    /// Treats the end value as an offset from the start value.
    Tween& SetRelative(bool relative = true);
    /// With auto-kill off a completed tween stays (paused at its end) until killed, and can be restarted.
    Tween& SetAutoKill(bool autoKill);
    /// Binds the tween to `target` (for manager Kill(target)); it dies quietly when the target is
    /// destroyed. The transform tweens are bound to their transform already.
    Tween& SetTarget(const Object* target);
    /// Kills the tween quietly when `owner` is destroyed (the component whose callbacks it calls).
    Tween& SetLink(const Object* owner);

    /// Called once when the tween first runs, after its delay (again after Restart).
    Tween& OnStart(std::function<void()> callback);
    /// Called after every update that changed the value, the last one included.
    Tween& OnUpdate(std::function<void()> callback);
    /// Called when the last loop ends (or on Complete), after the last OnUpdate.
    Tween& OnComplete(std::function<void()> callback);
    /// Called when the tween is killed (after OnComplete at auto-kill); not when its target died.
    Tween& OnKill(std::function<void()> callback);

    void Pause();
    /// Resumes a paused tween; nothing for a complete or killed one.
    void Play();
    /// The same as Play: tweens only run forwards.
    void PlayForward() { Play(); }
    /// Back to the start values (and delay) and playing.
    void Restart();
    /// Jumps to the end, calls OnComplete and, with auto-kill, kills it.
    void Complete();
    /// Kills the tween where it stands, or at its end with OnComplete when `complete`.
    void Kill(bool complete = false);

    /// Same tween (two empty handles are equal; a dead tween equals only handles to it).
    bool operator==(const Tween& other) const;

private:
    friend class TweenManager;
    explicit Tween(std::weak_ptr<detail::TweenState> state) : m_state(std::move(state)) {}
    /// The tween, or null when it is gone or killed.
    detail::TweenState* Live() const;

    std::weak_ptr<detail::TweenState> m_state;
};

} // namespace engine::tween
