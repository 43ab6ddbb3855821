#pragma once

#include "game/common/fsm/IState.h"

#include "engine/core/Component.h"
// Fields.h needs GameObject complete (its Ref<GameObject> overload), so it comes first.
#include "engine/core/GameObject.h"
// (after GameObject.h)
#include "engine/core/Fields.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace OrvelBasic::FSM {

/// The global update tick of the event-driven state machines: from its first run on it waits
/// `stateDeltaTime` seconds of game time (or, at -1, until the end of the frame) and then calls
/// `updateEvent`, for ever. One per scene.
class StateUpdate : public engine::Component {
    ENGINE_COMPONENT(StateUpdate)

public:
    StateUpdate() = default;
    StateUpdate(const StateUpdate& other) : Component(other), stateDeltaTime(other.stateDeltaTime) {}

    /// The instance created last (null when there is none or it was destroyed).
    static StateUpdate* Instance() { return s_instance.Get(); }

    /// Seconds between ticks; -1 ticks once at the end of every frame.
    float stateDeltaTime = -1;
    /// What every tick calls.
    static inline StateEmptyEventHandle updateEvent;

    void VisitFields(engine::FieldVisitor& v) override { Field(v, "stateDeltaTime", stateDeltaTime); }

protected:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Routine Tick();

    static inline engine::Ref<StateUpdate> s_instance;
};

} // namespace OrvelBasic::FSM
