#pragma once

#include "game/common/fsm/IState.h"

#include <memory>
#include <string>
#include <vector>

namespace OrvelBasic::FSM {

/// A named state with its callbacks and transitions. Create states with std::make_shared:
/// transitions and machines share them.
class State : public IState {
public:
    explicit State(std::string name) : stateName(std::move(name)) {}
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    const std::string& StateName() const override { return stateName; }
    StateBaseEventHandle& OnStateEnter() override { return onStateEnter; }
    StateBaseEventHandle& OnStateExit() override { return onStateExit; }
    StateEmptyEventHandle& OnStateUpdate() override { return onStateUpdate; }
    IStateMachine* Parent() const override { return parent; }
    void SetParent(IStateMachine* p) override { parent = p; }
    const std::vector<std::shared_ptr<ITransition>>& StateTransitions() const override { return transitions; }
    /// Appends a transition (null is ignored).
    void AddTransition(std::shared_ptr<ITransition> transition) override;
    /// Removes the transition (its first occurrence).
    void RemoveTransition(const std::shared_ptr<ITransition>& transition) override;

protected:
    std::string stateName;
    IStateMachine* parent = nullptr;
    StateBaseEventHandle onStateEnter;
    StateBaseEventHandle onStateExit;
    StateEmptyEventHandle onStateUpdate;
    std::vector<std::shared_ptr<ITransition>> transitions;
};

} // namespace OrvelBasic::FSM
