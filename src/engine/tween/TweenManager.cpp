/*
 * Owns the tween states of a scene and advances them once per frame from a hook in the loop. Add
 * appends a state and hands out a weak handle to it; Update runs the states in that order and then
 * drops the killed ones. Killing only marks a state, so the vector keeps its entries while an
 * update walks it, and lookups skip the marked ones.
 */
#include "engine/tween/TweenManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Loop.h"
#include "engine/tween/TweenState.h"

#include <algorithm>

namespace engine::tween {

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

TweenManager& TweenManager::Install(Loop& loop) {
    Scene& scene = loop.scene();
    TweenManager* manager = scene.GetService<TweenManager>();
    if (!manager) {
        manager = scene.AddService(std::make_unique<TweenManager>());
    }
    // A second hook on the same loop would advance every tween twice per frame.
    if (manager->m_hookedLoop != &loop) {
        manager->m_hookedLoop = &loop;
        Scene* s = &scene;
        // Looked up each frame: the hook must not outlive a manager the scene replaced.
        loop.AddInputHook([s] {
            if (auto* m = s->GetService<TweenManager>()) {
                m->Update(s->clock().deltaTime, s->clock().unscaledDeltaTime);
            }
        });
    }
    return *manager;
}

TweenManager* TweenManager::Find(const GameObject* context) {
    Scene* scene = context && context->scene() ? context->scene() : Scene::Current();
    return scene ? scene->GetService<TweenManager>() : nullptr;
}

Tween TweenManager::Add(std::unique_ptr<detail::Plugin> plugin, float seconds, const Object* target) {
    auto state = std::make_shared<detail::TweenState>(std::move(plugin), seconds, target);
    m_tweens.push_back(state);
    return Tween(state);
}

void TweenManager::Update(double gameSeconds, double realSeconds) {
    // A nested run would advance tweens twice, and its sweep would shift the entries under the
    // outer loop's index.
    if (m_updating) {
        Log::Error("TweenManager::Update called from inside a tween callback; ignored");
        return;
    }
    m_updating = true;
    gameSeconds = std::max(0.0, gameSeconds);
    realSeconds = std::max(0.0, realSeconds);
    // Tweens added by callbacks land beyond `count`; they first run in the next update.
    for (std::size_t i = 0, count = m_tweens.size(); i < count; ++i) {
        // Refers to the state itself, not to the vector's slot: a callback that adds a tween may
        // reallocate the vector.
        detail::TweenState& s = *m_tweens[i];
        s.Advance(s.unscaled ? realSeconds : gameSeconds);
    }
    m_updating = false;
    std::erase_if(m_tweens, [](const auto& s) { return s->killed; });
}

template <class F>
int TweenManager::ForTarget(const Object* target, F&& f) {
    if (!target) {
        return 0;
    }
    // Snapshot: killing one may kill or add others through its callbacks.
    std::vector<std::shared_ptr<detail::TweenState>> hit;
    for (const auto& s : m_tweens) {
        // Matches the bound target only; a tween tied to the object just through SetLink is not
        // found.
        if (!s->killed && s->hasTarget && s->target.Get() == target) {
            hit.push_back(s);
        }
    }
    for (const auto& s : hit) {
        f(*s);
    }
    // Counts the tweens matched, even those the action left as they were, such as complete ones in
    // Play.
    return static_cast<int>(hit.size());
}

int TweenManager::Kill(const Object* target, bool complete) {
    return ForTarget(target, [complete](detail::TweenState& s) { s.Kill(complete); });
}

int TweenManager::KillAll(bool complete) {
    std::vector<std::shared_ptr<detail::TweenState>> all;
    for (const auto& s : m_tweens) {
        if (!s->killed) {
            all.push_back(s);
        }
    }
    // Tweens that callbacks add during this loop are not in the snapshot and live on.
    for (const auto& s : all) {
        s->Kill(complete);
    }
    // During an update the sweep is left to Update, whose loop relies on the vector not shrinking.
    if (!m_updating) {
        std::erase_if(m_tweens, [](const auto& s) { return s->killed; });
    }
    return static_cast<int>(all.size());
}

int TweenManager::Pause(const Object* target) {
    return ForTarget(target, [](detail::TweenState& s) { s.playing = false; });
}

int TweenManager::Play(const Object* target) {
    return ForTarget(target, [](detail::TweenState& s) {
        if (!s.complete) {
            s.playing = true;
        }
    });
}

// Paused tweens count too, and so do complete ones kept with auto-kill off.
bool TweenManager::IsTweening(const Object* target) const {
    return target && std::any_of(m_tweens.begin(), m_tweens.end(), [target](const auto& s) {
               return !s->killed && s->hasTarget && s->target.Get() == target;
           });
}

std::size_t TweenManager::ActiveCount() const {
    // Alive also leaves out tweens whose target or link is destroyed but which no update has
    // marked killed yet.
    return static_cast<std::size_t>(std::count_if(m_tweens.begin(), m_tweens.end(),
                                                  [](const auto& s) { return !s->killed && s->Alive(); }));
}

} // namespace engine::tween
