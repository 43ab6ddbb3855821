#pragma once

#include "engine/core/Object.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class GameObject;
class Template;
} // namespace engine

/// What a level or race loader keeps of the track it laid, in the run state of the game.
struct LaidTrack {
    float PlayerStartPosY = 0;                              ///< start height of the car, world units
    float Position = 0;                                     ///< x of the next piece, world units
    std::vector<engine::Ref<engine::GameObject>> LevelMaps; ///< placed pieces, in order
};

/// Makes map-piece instances from their templates for the map controllers: the template is read
/// once and kept by the asset cache; the copy is placed, still inactive, under the game's map
/// parent so that nothing of it runs before it has been positioned. Main thread only.
class MapPieceLoader {
public:
    MapPieceLoader() = delete;

    /// The template at asset path `path`; null with the loader's reason in `error`.
    static std::shared_ptr<engine::Template> Load(std::string_view path, std::string& error);

    /// An inactive copy of `tmpl` named `name`, under GameMain::Ins->MapParent (a root of the
    /// current scene without one); null (logged) when there is no scene to put it in.
    static engine::GameObject* CreateInactive(const engine::Template& tmpl, std::string name);

    /// Reads a piece's length along x (world units) from its map component.
    using LengthOf = float (*)(const engine::GameObject& piece);

    /// Builds a level: for i = 0 .. count - 1 loads `pathFormat` filled with i, creates it inactive
    /// under the map parent named i, places it at (position, 0, its own z), advances `position` by
    /// its length, appends it to `placed` and activates it. A missing template logs "未找到地图："
    /// with its path and ends the loading (the pieces so far stay).
    static void LoadLevel(const std::string& pathFormat, int count, float& position,
                          std::vector<engine::Ref<engine::GameObject>>& placed, LengthOf lengthOf);

    /// Destroys every piece of `placed` (at the end of the frame), clears it and sets `position` to 0.
    static void DestroyLevel(float& position, std::vector<engine::Ref<engine::GameObject>>& placed);
};
