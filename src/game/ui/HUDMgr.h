#pragma once

#include "game/common/ComponentSingletion.h"

#include "engine/core/Object.h"

#include <map>
#include <string>

namespace engine {
class Camera;
class Transform;
} // namespace engine

namespace OrvelBasic::UI {

/// Keeps screen elements over moving world objects: each frame every item's element is placed
/// where its world object appears on screen, at the screen depth the element had when added.
class HUDMgr : public Common::ComponentSingletion<HUDMgr> {
    ENGINE_COMPONENT(HUDMgr)

public:
    /// One element glued over one world object.
    struct Item {
        std::string key;
        engine::Ref<engine::Camera> targetCamera; ///< sees the world object
        engine::Ref<engine::Transform> target;    ///< the world object
        engine::Ref<engine::Camera> followCamera; ///< sees the element
        engine::Ref<engine::Transform> follow;    ///< the element
        float followZ = 0;                        ///< the element's screen depth, world units
    };

    HUDMgr() = default;
    /// A copy starts without items.
    HUDMgr(const HUDMgr&) : ComponentSingletion<HUDMgr>() {}

    std::map<std::string, Item> itemDic;

    /// Glues `ft` (seen by `fc`) over `tt` (seen by `tc`) under `key`; ignored when the key exists.
    void Add(const std::string& key, engine::Camera* tc, engine::Transform* tt, engine::Camera* fc,
             engine::Transform* ft);
    /// Drops the item of `key`.
    void Remove(const std::string& key);
    /// Makes the item of `key` follow `target` instead.
    void SetTarget(const std::string& key, engine::Transform* target);
    /// Drops every item.
    void Clear();

protected:
    void Update() override;
};

} // namespace OrvelBasic::UI
