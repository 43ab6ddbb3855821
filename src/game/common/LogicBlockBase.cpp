/*
 * Drives a block's optional cache from its state calls; Clear calls back before returning, so
 * clearing ends within OnEnd.
 */
#include "game/common/LogicBlockBase.h"

namespace OrvelBasic::Common {

void LogicBlockBase::OnUpdate() {
    StateBase::OnUpdate();
    if (cc) {
        cc->OnUpdate();
    }
}

void LogicBlockBase::OnEnd() {
    StateBase::OnEnd();
    if (cc) {
        clearing = true;
        cc->Clear([this] { clearing = false; });
    }
}

} // namespace OrvelBasic::Common
