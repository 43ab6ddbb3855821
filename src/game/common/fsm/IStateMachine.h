#pragma once

#include "game/common/fsm/IState.h"
#include "game/common/fsm/ITransition.h"

#include <memory>
#include <string_view>
#include <vector>

namespace OrvelBasic::FSM {

/// A machine of states switched by transitions on the global update tick (StateUpdate).
class IStateMachine {
public:
    virtual ~IStateMachine() = default;

    virtual std::shared_ptr<IState> Current() const = 0;
    virtual void SetCurrent(std::shared_ptr<IState> state) = 0;
    /// The state MachineStart makes current when none is.
    virtual std::shared_ptr<IState> Default() const = 0;
    virtual void SetDefault(std::shared_ptr<IState> state) = 0;

    virtual const std::vector<std::shared_ptr<IState>>& AllStates() const = 0;
    /// Adds a state (ignored when null or present); the first one added becomes Default.
    virtual void AddState(std::shared_ptr<IState> state) = 0;
    /// Removes a state; false for null, for the current state and for one not present.
    virtual bool RemoveState(IState* state) = 0;
    /// The first state of that name, or null with a warning.
    virtual IState* FindStateWithName(std::string_view name) const = 0;

    /// Starts the machine: its own enter call, the default state, the transition checks and the
    /// current state on the update tick.
    virtual void MachineStart() = 0;
    /// Takes the first transition of the current state whose condition is true.
    virtual void CheckCurrentTransition() = 0;
    /// Takes the first any-state transition whose condition is true.
    virtual void CheckAnyStateTransition() = 0;
    virtual const std::vector<std::shared_ptr<ITransition>>& AnyStateTransitions() const = 0;
    virtual void AddAnyStateTransition(std::shared_ptr<ITransition> transition) = 0;
    virtual void RemoveAnyStateTransition(const std::shared_ptr<ITransition>& transition) = 0;
    /// Carries out a transition.
    virtual void SwitchState(const ITransition& transition) = 0;
};

} // namespace OrvelBasic::FSM
