#pragma once

#include "game/common/fsm/IStateMachine.h"
#include "game/common/fsm/State.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace OrvelBasic::FSM {

/// A hierarchical state machine: a State itself (so it can be a state of another machine) that
/// owns states and switches them along transitions checked on StateUpdate's global tick. Create
/// it with std::make_shared when it is to be a state of another machine. Main thread only.
class StateMachine : public State, public IStateMachine {
public:
    explicit StateMachine(std::string name);
    /// Takes what it put on the update tick off it again and lets go of its states.
    ~StateMachine() override;

    std::shared_ptr<IState> Current() const override { return _current; }
    void SetCurrent(std::shared_ptr<IState> state) override { _current = std::move(state); }
    std::shared_ptr<IState> Default() const override { return _default; }
    void SetDefault(std::shared_ptr<IState> state) override { _default = std::move(state); }

    const std::vector<std::shared_ptr<IState>>& AllStates() const override { return allStates; }
    void AddState(std::shared_ptr<IState> state) override;
    bool RemoveState(IState* state) override;
    IState* FindStateWithName(std::string_view name) const override;

    void MachineStart() override;
    void CheckCurrentTransition() override;
    void CheckAnyStateTransition() override;
    const std::vector<std::shared_ptr<ITransition>>& AnyStateTransitions() const override {
        return anyStateTransitions;
    }
    void AddAnyStateTransition(std::shared_ptr<ITransition> transition) override;
    void RemoveAnyStateTransition(const std::shared_ptr<ITransition>& transition) override;
    /// Takes `transition`: the From state (the current one when From is empty) leaves the update
    /// tick and gets its exit call with the To state; the To state gets its enter call with the
    /// From state, becomes current and joins the tick. A transition without a To state is refused.
    void SwitchState(const ITransition& transition) override;

private:
    void TakeFirst(const std::vector<std::shared_ptr<ITransition>>& transitions);

    std::shared_ptr<IState> _current;
    std::shared_ptr<IState> _default;
    std::vector<std::shared_ptr<IState>> allStates;
    std::vector<std::shared_ptr<ITransition>> anyStateTransitions;
    // Kept so the very calls added to the tick can be taken off it again.
    StateEmptyEventHandle m_checkCurrent;
    StateEmptyEventHandle m_checkAny;
    StateEmptyEventHandle m_tickOwn;     // this machine's update, as added by MachineStart
    StateEmptyEventHandle m_tickCurrent; // the current state's update, as added last
};

} // namespace OrvelBasic::FSM
