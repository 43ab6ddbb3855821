#pragma once

#include "game/world/FlipLabels.h"

#include <functional>
#include <string>

/// Flip scoring of the racing play screen. Each completed turn in the air ("ROTATE") is worth
/// half a second, shown as "-0.5"; on landing ("ROTATE_ADD") the seconds are banked (ReduceClock,
/// bankedSeconds) and the label flies to `Target` (the race clock); a crash, the finish or a
/// restart ("INITROTATE") in the air drops them.
class RetateReduce : public FlipLabels {
    ENGINE_COMPONENT(RetateReduce)

public:
    static constexpr float kTurnSeconds = 0.5f; ///< seconds one turn takes off the clock
    static constexpr float kBankSpeed = 15;     ///< the banking flight, in drift steps per frame
    static constexpr float kBankArrive = 20;    ///< distance at which the banking flight has arrived

    RetateReduce() : FlipLabels(kBankSpeed, kBankArrive) {}
    RetateReduce(const RetateReduce& other) : FlipLabels(other) {}

    /// Called when the car lands with the seconds just banked, to take them off the race clock of
    /// the racing play screen this sits on; the screen sets it when it starts.
    std::function<void(float seconds)> ReduceClock;
    /// Seconds banked since this component was made (or the screen last set it to 0).
    float bankedSeconds = 0;

    float allGrade = 0; ///< seconds of the unbanked turns
    float currRote = 0; ///< 0.5 while turns are unbanked, else 0

    /// Labels "-0.5" for each turn and adds its seconds.
    void RotateTip(EventMessageArgs* a) override;
    /// Banks unbanked seconds.
    void AddRotateGrade(EventMessageArgs* a) override;

    /// `seconds` as the total label shows it: "-" and the shortest decimal ("-1.5", "-1").
    static std::string TotalText(float seconds);

protected:
    void ClearScore() override;
    /// Adds the seconds to bankedSeconds and hands them to ReduceClock.
    void Bank() override;
    std::string TotalText() const override { return TotalText(allGrade); }
};
