#pragma once

#include "game/common/fsm/IState.h"

#include <memory>

namespace OrvelBasic::FSM {

/// A guarded move from one state to another. It refers to its states without owning them.
class ITransition {
public:
    virtual ~ITransition() = default;

    /// The state left (null: whatever state is current).
    virtual std::shared_ptr<IState> From() const = 0;
    virtual void SetFrom(const std::shared_ptr<IState>& from) = 0;
    /// The state entered.
    virtual std::shared_ptr<IState> To() const = 0;
    virtual void SetTo(const std::shared_ptr<IState>& to) = 0;
    /// Taken when it returns true; an empty condition is never true.
    virtual const StateTransitionConditionEventHandle& Condition() const = 0;
    virtual void SetCondition(StateTransitionConditionEventHandle condition) = 0;
};

} // namespace OrvelBasic::FSM
