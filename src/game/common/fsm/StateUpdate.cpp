/*
 * Drives the shared update event from an endless routine, rereading the interval before each wait
 * so that a change applies from the next one.
 */
#include "game/common/fsm/StateUpdate.h"

namespace OrvelBasic::FSM {

void StateUpdate::Awake() {
    s_instance = this;
}

void StateUpdate::Start() {
    StartRoutine(Tick());
}

void StateUpdate::OnDestroy() {
    // Destroying an older instance must not clear the reference to a newer one.
    if (s_instance.Get() == this) {
        s_instance.Reset();
    }
}

engine::Routine StateUpdate::Tick() {
    for (;;) {
        if (stateDeltaTime == -1) {
            co_await engine::WaitForEndOfFrame();
        } else {
            co_await engine::WaitForSeconds(stateDeltaTime);
        }
        updateEvent();
    }
}

} // namespace OrvelBasic::FSM
