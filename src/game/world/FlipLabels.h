#pragma once

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"

#include <string>

class EventMessageArgs;
class GameMain;
class StarCtrl;

namespace engine {
class FieldVisitor;
class RectTransform;
class Text;
} // namespace engine

/// The floating flip labels of the play screens: the first turn of a flight shows its label
/// (Add1 in Text1), each further turn a second one (Add2 in Text2) that merges into the first;
/// the label drifts toward `Target`. Once the car lands ("ROTATE_ADD") the value is banked at once
/// and the label, showing the banked total, flies there as its picture; a crash, the finish or a
/// restart ("INITROTATE") before the landing drops the value, after it only the picture. What a turn is
/// worth, how the total reads and what banking does belong to the subclass. Positions are local
/// screen units; movement runs per frame.
class FlipLabels : public engine::Component {
public:
    static constexpr float kDriftSteps = 500;   ///< frames of the slow drift from start to target
    static constexpr float kDriftArrive = 10;   ///< distance at which the slow drift has arrived
    static constexpr float kMergeArrive = 15;   ///< distance at which the latest turn has merged
    static constexpr float kMergeShare = 0.15f; ///< share of the way the latest turn moves per frame

    engine::Ref<engine::Text> Add1;            ///< the running total
    engine::Ref<engine::Text> Add2;            ///< the latest turn
    engine::Ref<engine::RectTransform> Text1;  ///< the moving holder of Add1
    engine::Ref<engine::RectTransform> Text2;  ///< the moving holder of Add2
    engine::Ref<engine::RectTransform> Target; ///< where banked labels fly to
    engine::Ref<StarCtrl> T0;                  ///< pulse on banking
    engine::Ref<StarCtrl> T1;                  ///< pulse on the first turn and on each merge
    engine::Ref<StarCtrl> T2;                  ///< pulse on each further turn
    engine::Ref<GameMain> gameMain;            ///< the game controller (GameMain::Ins when not set)

    engine::Vec3 StartPos; ///< start position of Text1
    engine::Vec3 Speed1;   ///< per-frame step of the slow drift
    bool IsStat = false;   ///< the slow drift runs
    bool go = false;       ///< Text2 merges into Text1
    bool luo = false;      ///< banked: Text1 flies to Target

    /// "ROTATE": a turn completed; "num" (int16) = the turns of this flight.
    virtual void RotateTip(EventMessageArgs* a) = 0;
    /// "ROTATE_ADD": the car landed; unbanked turns are banked and their label flies to Target.
    virtual void AddRotateGrade(EventMessageArgs* a) = 0;
    /// "INITROTATE" and resets: drops unbanked turns, labels empty and back at the start.
    void Init(EventMessageArgs* a = nullptr);

    /// Lists Add1, Add2, Text1, Text2, Target, T0, T1, T2 and gameMain.
    void VisitFields(engine::FieldVisitor& v) override;

protected:
    /// `bankSpeed`: the banking flight in drift steps per frame; `bankArrive`: the distance at
    /// which it has arrived.
    FlipLabels(float bankSpeed, float bankArrive) : m_bankSpeed(bankSpeed), m_bankArrive(bankArrive) {}
    /// A copy takes the authored references only.
    FlipLabels(const FlipLabels& other);

    /// Registers the handlers, measures the drift and hooks the pulses' ends.
    void Start() override;
    void Update() override;
    /// Unregisters the handlers.
    void OnDestroy() override;

    /// Forgets the unbanked value (part of Init).
    virtual void ClearScore() = 0;
    /// The car landed with unbanked turns: the value goes where it counts.
    virtual void Bank() = 0;
    /// Banks the unbanked value now, shows its total on Text1, forgets it and starts the label's
    /// flight to Target (the subclasses' landing).
    void BankOnLanding();
    /// The total label once the latest turn has merged.
    virtual std::string TotalText() const = 0;

    /// The controller: `gameMain`, else GameMain::Ins.
    GameMain* Game() const;

private:
    float m_bankSpeed;
    float m_bankArrive;
    bool m_registered = false;
};
