/*
 * Looks up the GameTweenBase components of a game object; the overloads taking a component forward
 * to the object it sits on.
 */
#include "game/ui/TweenExtensions.h"

#include "game/ui/GameTweenBase.h"

#include "engine/core/GameObject.h"

GameTweenBase* TweenExtensions::GetTween(const engine::GameObject& target) {
    return target.GetComponent<GameTweenBase>();
}

GameTweenBase* TweenExtensions::GetTween(const engine::Component& target) {
    // The result may thus be a sibling of `target`.
    return GetTween(target.gameObject());
}

std::vector<GameTweenBase*> TweenExtensions::GetTweens(const engine::GameObject& target) {
    return target.GetComponents<GameTweenBase>();
}

std::vector<GameTweenBase*> TweenExtensions::GetTweens(const engine::Component& target) {
    return GetTweens(target.gameObject());
}
