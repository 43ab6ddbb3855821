#include "game/screens/FlyIcon.h"

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/RectTransform.h"

engine::tween::Tween FlyIcon(engine::RectTransform& icon, const engine::Transform& target, float seconds,
                             const engine::Component& owner, std::function<void()> arrived) {
    const engine::Vec2 home = icon.AnchoredPosition();
    // Where the target's pivot is, seen from the icon's parent; the anchored position moves by
    // the same offset as the local position does.
    engine::Vec3 spot =
        target.Parent() ? target.Parent()->TransformPoint(target.LocalPosition()) : target.LocalPosition();
    if (const engine::Transform* parent = icon.Parent()) {
        spot = parent->InverseTransformPoint(spot);
    }
    const engine::Vec3 from = icon.LocalPosition();
    const engine::Vec2 end{home.x + (spot.x - from.x), home.y + (spot.y - from.y)};
    icon.gameObject().SetActive(true);
    engine::RectTransform* moving = &icon;
    // Screens fly their icons over a paused game too (time scale 0).
    return engine::tween::AnchorPos(icon, end, seconds)
        .SetUnscaled(true)
        .SetLink(&owner)
        .OnComplete([moving, home, arrived = std::move(arrived)] {
            moving->gameObject().SetActive(false);
            moving->SetAnchoredPosition(home);
            if (arrived) {
                arrived();
            }
        });
}
