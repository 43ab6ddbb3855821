#pragma once

#include "game/common/fsm/ITransition.h"

#include <memory>

namespace OrvelBasic::FSM {

/// A transition from `from` to `to` taken when `con` returns true. It keeps weak links to its
/// states, so states that point at each other are still freed.
class Transition : public ITransition {
public:
    Transition(const std::shared_ptr<IState>& from, const std::shared_ptr<IState>& to,
               StateTransitionConditionEventHandle con)
        : _from(from), _to(to), condition(std::move(con)) {}

    std::shared_ptr<IState> From() const override { return _from.lock(); }
    void SetFrom(const std::shared_ptr<IState>& from) override { _from = from; }
    std::shared_ptr<IState> To() const override { return _to.lock(); }
    void SetTo(const std::shared_ptr<IState>& to) override { _to = to; }
    const StateTransitionConditionEventHandle& Condition() const override { return condition; }
    void SetCondition(StateTransitionConditionEventHandle con) override { condition = std::move(con); }

private:
    std::weak_ptr<IState> _from;
    std::weak_ptr<IState> _to;
    StateTransitionConditionEventHandle condition;
};

} // namespace OrvelBasic::FSM
