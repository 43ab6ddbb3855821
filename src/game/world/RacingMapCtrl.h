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

/// A piece of a racing level and, through its run state, the loader that lays the whole
/// race (the pieces of GameMain::MapPath, as many as the race's MapNum) end to end along x and
/// tears it down. A contact of the car's "Die" collider with a piece tagged "Map" ends the run.
/// Main thread only.
class RacingMapCtrl : public engine::Component {
    ENGINE_COMPONENT(RacingMapCtrl)

public:
    /// The track laid in the game now running (a part of its RunState).
    struct RunData : LaidTrack {};
    static RunData& Run();

    float Long = 0; ///< length along x, world units

    /// Lays pieces 0 .. MapNum - 1 of RacingSetting.Racing[CurrUnits].Levels[CurrLevel] from
    /// GameMain::MapPath after Position; a missing piece logs "未找到地图：" and its path and ends it.
    static void LoadMap();
    /// Destroys every placed piece (at the end of the frame) and sets Position to 0.
    static void DestoryMaps();

    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Switches on the piece's second child (the racing-only parts).
    void Start() override;
    /// Crash: the car's "Die" collider touched this piece tagged "Map": posts "INITROTATE", then
    /// "GAMEOVER".
    void OnCollisionEnter2D(const engine::Collision2D& collision) override;
};
