#pragma once

#include "engine/core/Scene.h"
#include "engine/tween/Tween.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace engine {
class GameObject;
class Loop;
class Object;
} // namespace engine

namespace engine::tween {

namespace detail {
class Plugin;
class TweenState;
} // namespace detail

/// The tweens of one scene, a scene service. Install it once per frame loop:
///
///     engine::tween::TweenManager::Install(loop);
///
/// It then advances every tween at the start of each frame (from an input hook, before any
/// component callback), so Update code and drawing see this frame's values: tweens on game time by
/// the frame's scaled delta (nothing while the time scale is 0), unscaled tweens by its real
/// delta. Tweens run in the order they were made; a tween made during an update first runs in
/// the next one. Main thread only.
class TweenManager : public SceneService {
public:
    TweenManager();
    ~TweenManager() override;
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    /// The manager of `loop`'s scene, added and hooked into the loop on the first call (later
    /// calls for the same loop return it unchanged).
    static TweenManager& Install(Loop& loop);
    /// The manager of the scene `context` is in (the current scene for null or a detached object);
    /// null when that scene has none.
    static TweenManager* Find(const GameObject* context = nullptr);

    /// Advances every tween: game-time tweens by `gameSeconds`, unscaled ones by `realSeconds`.
    /// Then forgets the killed ones. A call from inside a tween callback is refused (logged).
    void Update(double gameSeconds, double realSeconds);

    /// Starts a tween of `seconds` driven by `plugin`, bound to `target` (may be null). It plays
    /// from the next update. Used by the tween functions; a plugin reads its start when it starts.
    Tween Add(std::unique_ptr<detail::Plugin> plugin, float seconds, const Object* target);

    /// Kills every tween bound to `target` (completing them first when `complete`); their number.
    int Kill(const Object* target, bool complete = false);
    int KillAll(bool complete = false);
    /// Pauses or resumes every tween bound to `target`; their number.
    int Pause(const Object* target);
    int Play(const Object* target);
    /// True when a live tween is bound to `target`.
    bool IsTweening(const Object* target) const;
    /// Live tweens (killed ones are forgotten at the end of an update).
    std::size_t ActiveCount() const;

private:
    template <class F>
    int ForTarget(const Object* target, F&& f);

    std::vector<std::shared_ptr<detail::TweenState>> m_tweens;
    const Loop* m_hookedLoop = nullptr;
    bool m_updating = false;
};

} // namespace engine::tween
