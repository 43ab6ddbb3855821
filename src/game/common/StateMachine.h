#pragma once

#include "game/common/LogHelper.h"
#include "game/common/StateBase.h"
#include "game/common/XDebug.h"

#include "engine/core/StringFormat.h"

#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace OrvelBasic::Common {

/// A keyed set of states with one current state, switched explicitly with GoState. T must be
/// hashable (strings, integers, enumerations). Main thread only.
template <class T>
class StateMachine {
public:
    using State = StateBase<T>;

    /// Adds `state` under its Id (its Machine becomes this machine); an Id already present is
    /// not replaced ("StateMachine Contains State:" on channel SYS). Null is ignored.
    void AddState(std::shared_ptr<State> state) {
        if (!state) {
            return;
        }
        if (stateDic.contains(state->Id)) {
            XDebug::LogError("StateMachine Contains State:" + IdText(state->Id), LogHelper::SYS);
            return;
        }
        state->Machine = this;
        stateDic.emplace(state->Id, std::move(state));
    }

    /// Makes the state `id` current: the old one gets OnEnd, the new one OnEnter. Nothing when it
    /// is current already; an unknown id logs "StateMachine no state:" (channel 1) and changes nothing.
    void GoState(const T& id) {
        auto it = stateDic.find(id);
        if (it == stateDic.end()) {
            XDebug::LogError("StateMachine no state:" + IdText(id), 1);
            return;
        }
        if (curState && curState->Id == id) {
            return;
        }
        std::shared_ptr<State> next = it->second;
        if (auto old = curState) {
            old->OnEnd();
        }
        curState = std::move(next);
        auto entered = curState;
        entered->OnEnter();
    }

    /// The current state's OnUpdate.
    void OnUpdate() {
        if (auto s = curState) {
            s->OnUpdate();
        }
    }

    /// Removes the state `id`; when it is current there is no current state any more (no OnEnd).
    void RemoveState(const T& id) {
        stateDic.erase(id);
        if (curState && curState->Id == id) {
            curState.reset();
        }
    }
    /// Removes by the state's Id (nothing for null).
    void RemoveState(const State* state) {
        if (state) {
            T id = state->Id;
            RemoveState(id);
        }
    }

    /// Removes every state and forgets the current one.
    void Clear() {
        stateDic.clear();
        curState.reset();
    }
    /// Forgets the current state only.
    void ResetState() { curState.reset(); }

    /// The current state's Id, or T's default when there is none.
    T StateId() const { return curState ? curState->Id : T{}; }
    /// The current state, or null.
    State* CurState() const { return curState.get(); }
    /// The current state, shared.
    const std::shared_ptr<State>& CurStateShared() const { return curState; }

private:
    static std::string IdText(const T& id) {
        if constexpr (std::is_constructible_v<engine::FormatArg, const T&>) {
            return engine::Format("{0}", id);
        } else {
            return "?";
        }
    }

    std::unordered_map<T, std::shared_ptr<State>> stateDic;
    std::shared_ptr<State> curState;
};

} // namespace OrvelBasic::Common
