#pragma once

#include "engine/tween/Tween.h"

#include <functional>

namespace engine {
class Component;
class RectTransform;
class Transform;
} // namespace engine

/// The flying icons of the screens (gold to its counter, a clock to the time label, keys and
/// stars to theirs): shows `icon` and moves it over `seconds` onto the spot where `target` sits,
/// then hides it, puts it back where it started and runs `arrived`. The target may hang under
/// another parent: the spot is taken in the icon's parent's space. The tween dies quietly with
/// `owner` (the screen whose callback it runs). Real time, so it flies over a paused game too.
/// The handle is empty when no tween could be made.
engine::tween::Tween FlyIcon(engine::RectTransform& icon, const engine::Transform& target, float seconds,
                             const engine::Component& owner, std::function<void()> arrived);
