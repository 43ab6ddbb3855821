#pragma once

namespace OrvelBasic::Common {

template <class T>
class StateMachine;

/// A state of a keyed StateMachine<T>: its id, its machine, and the calls the machine makes.
template <class T>
class StateBase {
public:
    virtual ~StateBase() = default;

    /// The key of the state in its machine.
    T Id{};
    /// The machine it was added to, or null.
    StateMachine<T>* Machine = nullptr;

    /// The state became current.
    virtual void OnEnter() {}
    /// The machine's OnUpdate while the state is current.
    virtual void OnUpdate() {}
    /// The state stops being current (not called when it is removed).
    virtual void OnEnd() {}
};

} // namespace OrvelBasic::Common
