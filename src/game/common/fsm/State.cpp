/*
 * Keeps a state's outgoing transitions in the order they were added, dropping null ones.
 */
#include "game/common/fsm/State.h"

#include <algorithm>

namespace OrvelBasic::FSM {

void State::AddTransition(std::shared_ptr<ITransition> transition) {
    if (transition) {
        transitions.push_back(std::move(transition));
    }
}

void State::RemoveTransition(const std::shared_ptr<ITransition>& transition) {
    auto it = std::find(transitions.begin(), transitions.end(), transition);
    if (it != transitions.end()) {
        // Erasing one match keeps the others in order; a transition added twice remains once.
        transitions.erase(it);
    }
}

} // namespace OrvelBasic::FSM
