#pragma once

#include <vector>

namespace engine {
class Component;
class GameObject;
} // namespace engine

class GameTweenBase;

/// Lookups of the tween components on one element.
class TweenExtensions {
public:
    /// The first tween component on `target`'s object, or null.
    static GameTweenBase* GetTween(const engine::GameObject& target);
    static GameTweenBase* GetTween(const engine::Component& target);
    /// Every tween component on `target`'s object, in the order they were added.
    static std::vector<GameTweenBase*> GetTweens(const engine::GameObject& target);
    static std::vector<GameTweenBase*> GetTweens(const engine::Component& target);
};
