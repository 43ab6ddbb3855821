/*
 * Carries each world object's screen position over to its element: out through the target camera,
 * back in through the follow camera. Items live in a map by key.
 */
#include "game/ui/HUDMgr.h"

#include "engine/core/Transform.h"
#include "engine/render/Camera.h"

namespace OrvelBasic::UI {

void HUDMgr::Add(const std::string& key, engine::Camera* tc, engine::Transform* tt, engine::Camera* fc,
                 engine::Transform* ft) {
    // An existing item wins; to change its element or cameras, Remove the key first.
    if (itemDic.contains(key)) {
        return;
    }
    Item item;
    item.key = key;
    item.targetCamera = tc;
    item.target = tt;
    item.followCamera = fc;
    item.follow = ft;
    if (fc && ft) {
        // Measured once, here; SetTarget leaves it as it is.
        item.followZ = fc->WorldToScreenPoint(ft->Position()).z;
    }
    itemDic.emplace(key, std::move(item));
}

void HUDMgr::Remove(const std::string& key) {
    itemDic.erase(key);
}

void HUDMgr::SetTarget(const std::string& key, engine::Transform* target) {
    if (auto it = itemDic.find(key); it != itemDic.end()) {
        it->second.target = target;
    }
}

void HUDMgr::Clear() {
    itemDic.clear();
}

void HUDMgr::Update() {
    for (auto& [key, item] : itemDic) {
        engine::Camera* tc = item.targetCamera.Get();
        engine::Camera* fc = item.followCamera.Get();
        engine::Transform* target = item.target.Get();
        engine::Transform* follow = item.follow.Get();
        // An item with a missing part stays in the map and is merely skipped this frame.
        if (!tc || !fc || !target || !follow) {
            continue;
        }
        engine::Vec3 screen = tc->WorldToScreenPoint(target->Position());
        // With a target at screen (400, 300, 25) and followZ 10, the element goes to the world
        // point of (400, 300, 10).
        screen.z = item.followZ;
        follow->SetPosition(fc->ScreenToWorldPoint(screen));
    }
}

} // namespace OrvelBasic::UI
