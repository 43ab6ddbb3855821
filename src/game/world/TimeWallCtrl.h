#pragma once

#include "game/base/EndlessSetting.h"

#include "engine/core/Component.h"

#include <cstdint>
#include <vector>

namespace engine {
class Collider2D;
}

/// The endless mode's time wall: a trigger the car meets again and again. Each time a collider
/// tagged "Player" reaches it, the countdown gains GameSetting::TimeWall seconds ("ADDTIME" with
/// type 1) and the wall jumps ahead along x by the distance its jump table gives for how far the
/// car has come. Outside endless runs it waits far away. One wall per scene; world units.
class TimeWallCtrl : public engine::Component {
    ENGINE_COMPONENT(TimeWallCtrl)

public:
    /// Where the wall waits outside endless runs.
    static constexpr float kAway = -10000;

    TimeWallCtrl() = default;
    /// Nothing is authored: a copy starts with an empty table.
    TimeWallCtrl(const TimeWallCtrl& other) : engine::Component(other) {}

    float LastDistance = 0;             ///< distance covered before the current chain of pieces
    std::vector<AddTimeSetting> m_list; ///< the jump table, EndlessSetting::AddTimeSet

    /// Starts a chain: LastDistance = `last`, the table from the endless tuning, and the wall at
    /// x = GameSetting::TimeWallPos in an endless run, kAway otherwise (y kept, z = 0).
    void Init(float last);
    /// Moves the wall ahead by the jump of d = the car's x + LastDistance.
    void Next();

    /// The jump for distance `d`: the Distance of the first row i that is the last row or has
    /// AllDistance[i] <= d < AllDistance[i + 1]; 0 for an empty table.
    static float JumpFor(const std::vector<AddTimeSetting>& table, float d);

protected:
    /// Dresses an undrawn wall.
    void Awake() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;

private:
    /// The physics step in which the wall was last reached: the car's other colliders that entered
    /// in that same step met the wall where it stood before it jumped.
    std::int64_t m_reachedStep = -1;
};
