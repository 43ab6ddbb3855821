#pragma once

#include "game/world/FlipLabels.h"

#include <cstdint>
#include <string>

/// Flip scoring of the endless play screen. Each completed turn in the air ("ROTATE", "num" = n,
/// the turns of this flight) shows a floating label; a flight of n turns is worth 1 + 2 + ... + n
/// points. On landing ("ROTATE_ADD") its points are banked into GameMain::RotateGrade (and
/// reported to a turn task) and the label flies to `Target`; a crash or the finish
/// ("INITROTATE") in the air drops them.
class RotateAdd : public FlipLabels {
    ENGINE_COMPONENT(RotateAdd)

public:
    static constexpr float kBankSpeed = 10;  ///< the banking flight, in drift steps per frame
    static constexpr float kBankArrive = 15; ///< distance at which the banking flight has arrived

    RotateAdd() : FlipLabels(kBankSpeed, kBankArrive) {}
    RotateAdd(const RotateAdd& other) : FlipLabels(other) {}

    std::int16_t allGrade = 0; ///< points of the unbanked turns
    std::int16_t currGrad = 0; ///< the last turn count received
    std::int16_t currRote = 0; ///< the turn count while turns are unbanked, else 0

    /// Labels Add1 "+1" (first turn) or Add2 "+n" (the n-th turn) and adds the turn's points.
    void RotateTip(EventMessageArgs* a) override;
    /// Reports unbanked turns to a turn task and banks them.
    void AddRotateGrade(EventMessageArgs* a) override;
    /// Posts "TASK" with "num" = currRote, "over" = false when the current task counts turns.
    void JudgeRotateTask();

protected:
    void ClearScore() override;
    /// Adds the points to GameMain::RotateGrade.
    void Bank() override;
    /// "+" and the points.
    std::string TotalText() const override;
};
