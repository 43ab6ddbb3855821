#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <cstdint>

namespace engine {
class FieldVisitor;
class RectTransform;
class Text;
} // namespace engine
class EventMessageArgs;
class GameMain;
class StarCtrl;

/// Flip scoring of the endless play screen. Each completed turn in the air ("ROTATE", "num" = n,
/// the turns of this flight) shows a floating label; a flight of n turns is worth 1 + 2 + ... + n
/// points. On landing ("ROTATE_ADD") the label flies to `Target` and its points are banked into
/// GameMain::RotateGrade (and reported to a turn task); a crash or the finish ("INITROTATE")
/// drops them. Positions are local screen units; movement runs per frame.
class RotateAdd : public engine::Component {
    ENGINE_COMPONENT(RotateAdd)

public:
    static constexpr float kDriftSteps = 500;   ///< frames of the slow drift from start to target
    static constexpr float kDriftArrive = 10;   ///< distance at which the slow drift has arrived
    static constexpr float kBankSpeed = 10;     ///< the banking flight, in drift steps per frame
    static constexpr float kBankArrive = 15;    ///< distance at which the banking flight has arrived
    static constexpr float kMergeArrive = 15;   ///< distance at which the latest turn has merged
    static constexpr float kMergeShare = 0.15f; ///< share of the way the latest turn moves per frame

    RotateAdd() = default;
    /// A copy takes the authored references only.
    RotateAdd(const RotateAdd& other);

    engine::Ref<engine::Text> Add1;            ///< the running total ("+1", "+3")
    engine::Ref<engine::Text> Add2;            ///< the latest turn ("+2")
    engine::Ref<engine::RectTransform> Text1;  ///< the moving holder of Add1
    engine::Ref<engine::RectTransform> Text2;  ///< the moving holder of Add2
    engine::Ref<engine::RectTransform> Target; ///< where banked labels fly to
    engine::Ref<StarCtrl> T0;                  ///< pulse on banking
    engine::Ref<StarCtrl> T1;                  ///< pulse on the first turn and on each merge
    engine::Ref<StarCtrl> T2;                  ///< pulse on each further turn
    engine::Ref<GameMain> gameMain;            ///< the game controller (GameMain::Ins when not set)

    engine::Vec3 StartPos;     ///< start position of Text1
    engine::Vec3 Speed1;       ///< per-frame step of the slow drift
    bool IsStat = false;       ///< the slow drift runs
    bool go = false;           ///< Text2 merges into Text1
    bool luo = false;          ///< banking: Text1 flies to Target
    std::int16_t allGrade = 0; ///< points of the unbanked turns
    std::int16_t currGrad = 0; ///< the last turn count received
    std::int16_t currRote = 0; ///< the turn count while turns are unbanked, else 0

    /// "ROTATE": a turn completed; "num" (int16) = the turns of this flight.
    void RotateTip(EventMessageArgs* a);
    /// "ROTATE_ADD": the car landed; unbanked turns start their banking flight.
    void AddRotateGrade(EventMessageArgs* a);
    /// "INITROTATE" and resets: drops unbanked turns, labels empty and back at the start.
    void Init(EventMessageArgs* a = nullptr);
    /// Posts "TASK" with "num" = currRote, "over" = false when the current task counts turns.
    void JudgeRotateTask();

    /// Lists Add1, Add2, Text1, Text2, Target, T0, T1, T2 and gameMain.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// Registers the handlers, measures the drift and hooks the pulses' ends.
    void Start() override;
    void Update() override;
    /// Unregisters the handlers.
    void OnDestroy() override;

private:
    GameMain* Game() const;
    bool m_registered = false;
};
