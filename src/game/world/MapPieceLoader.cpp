/*
 * Turns map templates into placed level pieces. CreateInactive is the shared step: MapCtrl's pool
 * factory calls it directly, while LoadLevel calls it for each piece of a fixed level and keeps
 * the running x in the caller's position, which DestroyLevel resets.
 */
#include "game/world/MapPieceLoader.h"

#include "game/core/GameMain.h"

#include "engine/assets/Assets.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/core/StringFormat.h"
#include "engine/core/Transform.h"

#include <utility>

std::shared_ptr<engine::Template> MapPieceLoader::Load(std::string_view path, std::string& error) {
    return engine::Assets::TryLoad<engine::Template>(path, error);
}

engine::GameObject* MapPieceLoader::CreateInactive(const engine::Template& tmpl, std::string name) {
    engine::GameObject* parent = GameMain::Ins ? GameMain::Ins->MapParent.Get() : nullptr;
    engine::Scene* scene = parent ? parent->scene() : engine::Scene::Current();
    if (!scene) {
        engine::Log::Error("no scene for the map piece " + name);
        return nullptr;
    }
    // The copy is deactivated while still detached, so that no component starts when Adopt puts it
    // into the scene. The scene then owns it and the caller only borrows the pointer.
    std::unique_ptr<engine::GameObject> copy = engine::Scene::CloneDetached(*tmpl.root());
    copy->SetActive(false);
    copy->SetName(std::move(name));
    return scene->Adopt(std::move(copy), parent ? &parent->transform() : nullptr);
}

void MapPieceLoader::LoadLevel(const std::string& pathFormat, int count, float& position,
                               std::vector<engine::Ref<engine::GameObject>>& placed, LengthOf lengthOf) {
    for (int i = 0; i < count; ++i) {
        const std::string path = engine::Format(pathFormat, i);
        std::string error;
        std::shared_ptr<engine::Template> tmpl = Load(path, error);
        if (!tmpl) {
            engine::Log::Error("未找到地图：" + path);
            return;
        }
        engine::GameObject* piece = CreateInactive(*tmpl, std::to_string(i));
        if (!piece) {
            return;
        }
        engine::Transform& t = piece->transform();
        // With position 0 and lengths 40 and 60 the pieces stand at x = 0 and 40 and position ends
        // at 100, so a second call would carry on from there.
        t.SetPosition({position, 0, t.Position().z});
        position += lengthOf(*piece);
        placed.emplace_back(piece);
        piece->SetActive(true);
    }
}

void MapPieceLoader::DestroyLevel(float& position, std::vector<engine::Ref<engine::GameObject>>& placed) {
    for (auto& piece : placed) {
        engine::Destroy(piece.Get());
    }
    placed.clear();
    position = 0;
}
