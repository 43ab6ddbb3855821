#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <functional>
#include <string>

namespace engine {
class FieldVisitor;
class RectTransform;
class Text;
} // namespace engine
class EventMessageArgs;
class GameMain;
class StarCtrl;

/// Flip scoring of the racing play screen. Each completed turn in the air ("ROTATE") is worth
/// half a second, shown as "-0.5"; on landing ("ROTATE_ADD") the label flies to `Target` (the race
/// clock) and the seconds are taken off the clock; a crash, the finish or a restart
/// ("INITROTATE") drops them. Positions are local screen units; movement runs per frame.
class RetateReduce : public engine::Component {
    ENGINE_COMPONENT(RetateReduce)

public:
    static constexpr float kTurnSeconds = 0.5f; ///< seconds one turn takes off the clock
    static constexpr float kDriftSteps = 500;   ///< frames of the slow drift from start to target
    static constexpr float kDriftArrive = 10;   ///< distance at which the slow drift has arrived
    static constexpr float kBankSpeed = 15;     ///< the banking flight, in drift steps per frame
    static constexpr float kBankArrive = 20;    ///< distance at which the banking flight has arrived
    static constexpr float kMergeArrive = 15;   ///< distance at which the latest turn has merged
    static constexpr float kMergeShare = 0.15f; ///< share of the way the latest turn moves per frame

    RetateReduce() = default;
    /// A copy takes the authored references only.
    RetateReduce(const RetateReduce& other);

    engine::Ref<engine::Text> Add1;            ///< the running total ("-0.5", "-1.5")
    engine::Ref<engine::Text> Add2;            ///< the latest turn ("-0.5")
    engine::Ref<engine::RectTransform> Text1;  ///< the moving holder of Add1
    engine::Ref<engine::RectTransform> Text2;  ///< the moving holder of Add2
    engine::Ref<engine::RectTransform> Target; ///< where banked labels fly to (the clock)
    engine::Ref<StarCtrl> T0;                  ///< pulse on banking
    engine::Ref<StarCtrl> T1;                  ///< pulse on the first turn and on each merge
    engine::Ref<StarCtrl> T2;                  ///< pulse on each further turn
    engine::Ref<GameMain> gameMain;            ///< the game controller (GameMain::Ins when not set)

    /// Takes banked seconds off the race clock of the racing play screen this sits on; the screen
    /// sets it when it starts. Without it banked seconds change nothing.
    std::function<void(float seconds)> ReduceClock;

    engine::Vec3 StartPos; ///< start position of Text1
    engine::Vec3 Speed1;   ///< per-frame step of the slow drift
    bool IsStat = false;   ///< the slow drift runs
    bool go = false;       ///< Text2 merges into Text1
    bool luo = false;      ///< banking: Text1 flies to Target
    float allGrade = 0;    ///< seconds of the unbanked turns
    float currRote = 0;    ///< 0.5 while turns are unbanked, else 0

    /// "ROTATE": a turn completed; "num" (int16) = the turns of this flight.
    void RotateTip(EventMessageArgs* a);
    /// "ROTATE_ADD": the car landed; unbanked turns start their banking flight.
    void AddRotateGrade(EventMessageArgs* a);
    /// "INITROTATE" and resets: drops unbanked turns, labels empty and back at the start.
    void Init(EventMessageArgs* a = nullptr);

    /// `seconds` as the total label shows it: "-" and the shortest decimal ("-1.5", "-1").
    static std::string TotalText(float seconds);

    /// Lists Add1, Add2, Text1, Text2, Target, T0, T1, T2 and gameMain.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Registers the handlers, measures the drift and hooks the pulses' ends.
    void Start() override;
    void Update() override;
    /// Unregisters the handlers.
    void OnDestroy() override;

private:
    bool m_registered = false;
};
