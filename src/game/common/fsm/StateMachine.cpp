/*
 * Runs a state machine by hanging its checks on the shared StateUpdate event. MachineStart puts
 * the machine's own update, which contains both transition checks, on that event, followed by the
 * current state's update. On a tick the checks go through TakeFirst, which passes the first
 * transition whose condition holds to SwitchState. SwitchState then swaps the old state's update
 * for the new one's. The stored tick members let the destructor undo these additions.
 */
#include "game/common/fsm/StateMachine.h"

#include "game/common/fsm/StateUpdate.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"

#include <algorithm>

namespace OrvelBasic::FSM {

StateMachine::StateMachine(std::string name)
    : State(std::move(name)), m_checkCurrent([this] { CheckCurrentTransition(); }),
      m_checkAny([this] { CheckAnyStateTransition(); }) {}

StateMachine::~StateMachine() {
    // The tick must not call into a machine that is gone, nor into its states.
    StateUpdate::updateEvent -= m_tickCurrent;
    StateUpdate::updateEvent -= m_tickOwn;
    // When this machine is a state of another, the outer one may have added the same checks
    // through OnStateUpdate, so they are also removed separately.
    StateUpdate::updateEvent.RemoveAll(m_checkCurrent);
    StateUpdate::updateEvent.RemoveAll(m_checkAny);
    for (const auto& s : allStates) {
        // A state that has since been given to another machine keeps its new parent.
        if (s->Parent() == this) {
            s->SetParent(nullptr);
        }
    }
}

void StateMachine::AddState(std::shared_ptr<IState> state) {
    if (!state || std::find(allStates.begin(), allStates.end(), state) != allStates.end()) {
        return;
    }
    if (allStates.empty()) {
        _default = state;
    }
    // The parent is set before the push, because the move leaves `state` empty.
    state->SetParent(this);
    allStates.push_back(std::move(state));
}

bool StateMachine::RemoveState(IState* state) {
    if (!state || state == _current.get()) {
        return false;
    }
    auto it =
        std::find_if(allStates.begin(), allStates.end(), [&](const auto& s) { return s.get() == state; });
    if (it == allStates.end()) {
        return false;
    }
    // This reference keeps the state alive after the erase, so its parent can still be cleared.
    std::shared_ptr<IState> removed = *it;
    allStates.erase(it);
    removed->SetParent(nullptr);
    return true;
}

IState* StateMachine::FindStateWithName(std::string_view name) const {
    for (const auto& s : allStates) {
        if (s->StateName() == name) {
            return s.get();
        }
    }
    engine::Log::Warning(engine::Format("未找到{0}名称的状态", name));
    return nullptr;
}

void StateMachine::MachineStart() {
    if (onStateEnter) {
        onStateEnter(nullptr);
    }
    if (!_current) {
        _current = _default;
    }
    onStateUpdate += m_checkCurrent;
    onStateUpdate += m_checkAny;
    // Taken after both checks were added, so that it carries them onto the tick.
    m_tickOwn = onStateUpdate;
    StateUpdate::updateEvent += m_tickOwn;
    if (auto current = _current) {
        current->OnStateEnter()(nullptr);
        m_tickCurrent = current->OnStateUpdate();
        StateUpdate::updateEvent += m_tickCurrent;
    }
}

void StateMachine::TakeFirst(const std::vector<std::shared_ptr<ITransition>>& transitions) {
    // A snapshot: conditions and switches may change the lists.
    auto list = transitions;
    for (const auto& t : list) {
        // The empty test must precede the call, since calling an empty std::function throws. With
        // results false, true, true, the second transition is taken and the third condition is not
        // evaluated.
        if (t && t->Condition() && t->Condition()()) {
            SwitchState(*t);
            return;
        }
    }
}

void StateMachine::CheckCurrentTransition() {
    if (_current) {
        TakeFirst(_current->StateTransitions());
    }
}

void StateMachine::CheckAnyStateTransition() {
    TakeFirst(anyStateTransitions);
}

void StateMachine::AddAnyStateTransition(std::shared_ptr<ITransition> transition) {
    if (transition) {
        anyStateTransitions.push_back(std::move(transition));
    }
}

void StateMachine::RemoveAnyStateTransition(const std::shared_ptr<ITransition>& transition) {
    auto it = std::find(anyStateTransitions.begin(), anyStateTransitions.end(), transition);
    if (it != anyStateTransitions.end()) {
        anyStateTransitions.erase(it);
    }
}

void StateMachine::SwitchState(const ITransition& transition) {
    std::shared_ptr<IState> to = transition.To();
    // A Transition holds weak links, so the target is also null once its state has been freed.
    if (!to) {
        engine::Log::Error("state machine " + stateName +
                           ": a transition without a target state is not taken");
        return;
    }
    // An any-state transition usually names no From: it leaves the current state.
    std::shared_ptr<IState> from = transition.From();
    if (!from) {
        from = _current;
    }
    // The old state goes off the tick before its exit call, and exit comes before enter.
    // `_current` is assigned after both calls, so handlers that ask for Current() still get the
    // earlier state. A transition from a state to itself runs exit and enter too.
    if (from) {
        StateUpdate::updateEvent -= from->OnStateUpdate();
        from->OnStateExit()(to.get());
    }
    to->OnStateEnter()(from.get());
    _current = to;
    m_tickCurrent = to->OnStateUpdate();
    StateUpdate::updateEvent += m_tickCurrent;
}

} // namespace OrvelBasic::FSM
