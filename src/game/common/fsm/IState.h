#pragma once

#include "game/common/Delegate.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace OrvelBasic::FSM {

class IState;
class IStateMachine;
class ITransition;

/// Called with a state when a state is entered (with the state left) or exited (with the state entered).
using StateBaseEventHandle = Common::Delegate<IState*>;
/// Called without arguments on every update tick.
using StateEmptyEventHandle = Common::Delegate<>;
/// The condition of a transition.
using StateTransitionConditionEventHandle = std::function<bool()>;

/// A state of an event-driven machine: callbacks for enter, exit and update, and the transitions
/// that leave it.
class IState {
public:
    virtual ~IState() = default;

    virtual const std::string& StateName() const = 0;
    /// Called with the state left (null when the machine starts).
    virtual StateBaseEventHandle& OnStateEnter() = 0;
    /// Called with the state entered.
    virtual StateBaseEventHandle& OnStateExit() = 0;
    /// Joins the global update tick while the state is current.
    virtual StateEmptyEventHandle& OnStateUpdate() = 0;
    /// The machine that owns the state, or null.
    virtual IStateMachine* Parent() const = 0;
    virtual void SetParent(IStateMachine* parent) = 0;
    /// The transitions that leave this state, checked in order.
    virtual const std::vector<std::shared_ptr<ITransition>>& StateTransitions() const = 0;
    virtual void AddTransition(std::shared_ptr<ITransition> transition) = 0;
    virtual void RemoveTransition(const std::shared_ptr<ITransition>& transition) = 0;
};

} // namespace OrvelBasic::FSM
