#pragma once

#include "game/world/MapPieceLoader.h"

#include "engine/core/Component.h"
#include "engine/core/Object.h"

#include <vector>

namespace engine {
class Collision2D;
class FieldVisitor;
class GameObject;
} // namespace engine

/// A piece of a hand-made level and, through its run state, the loader that lays the whole
/// level (the pieces of GameMain::MapPath, as many as the level's MapNum) end to end along x and
/// tears it down. A contact of the car's "Die" collider with a piece tagged "Map" ends the run.
/// Main thread only.
class LevelMapCtrl : public engine::Component {
    ENGINE_COMPONENT(LevelMapCtrl)

public:
    /// The track laid in the game now running (a part of its RunState).
    struct RunData : LaidTrack {};
    static RunData& Run();

    float Long = 0; ///< length along x, world units

    /// Lays pieces 0 .. MapNum - 1 of LevelSetting.Units[CurrUnits].Levels[CurrLevel] from
    /// GameMain::MapPath after Position; a missing piece logs "未找到地图：" and its path and ends it.
    static void LoadMap();
    /// Destroys every placed piece (at the end of the frame) and sets Position to 0.
    static void DestoryMaps();

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Crash: the car's "Die" collider touched this piece tagged "Map": posts "GAMEOVER".
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
};
