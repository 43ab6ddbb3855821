/*
 * Switches between logic blocks held in one process-wide state machine, and keeps updating a left
 * block until its cache is emptied. Goto remembers the block being left; OnUpdate drives it and
 * then drops it.
 */
#include "game/common/LogicBlockMgr.h"

namespace OrvelBasic::Common {

StateMachine<std::string>& LogicBlockMgr::_stateMachine() {
    static StateMachine<std::string> machine;
    return machine;
}

void LogicBlockMgr::AddState(std::shared_ptr<LogicBlockBase> block) {
    _stateMachine().AddState(std::move(block));
}

LogicBlockBase* LogicBlockMgr::CurBlock() {
    // Only blocks are ever added to this machine.
    return static_cast<LogicBlockBase*>(_stateMachine().CurState());
}

LogicBlockBase* LogicBlockMgr::Goto(const std::string& name) {
    LogicBlockBase* current = CurBlock();
    if (current && current->Id == name) {
        return current;
    }
    // Tested before GoState, because the old block's OnEnd empties the cache and HaveCache would
    // then be false.
    if (current && current->HaveCache()) {
        lastCloseBlock = std::static_pointer_cast<LogicBlockBase>(_stateMachine().CurStateShared());
    }
    _stateMachine().GoState(name);
    // An unknown name leaves the current block in place, but the parameter is cleared all the
    // same.
    _parameter.reset();
    return CurBlock();
}

void LogicBlockMgr::OnUpdate() {
    if (LogicBlockBase* current = CurBlock()) {
        // Keeps the block alive if its own update switches state or clears the machine.
        auto keep = _stateMachine().CurStateShared();
        current->OnUpdate();
    }
    if (lastCloseBlock) {
        if (lastCloseBlock->clearing) {
            auto keep = lastCloseBlock;
            keep->OnUpdate();
        } else {
            lastCloseBlock.reset();
        }
    }
}

std::any& LogicBlockMgr::Parameter() {
    return _parameter;
}

LogicBlockBase* LogicBlockMgr::LastCloseBlock() {
    return lastCloseBlock.get();
}

void LogicBlockMgr::Clear() {
    _stateMachine().Clear();
    _parameter.reset();
    lastCloseBlock.reset();
}

} // namespace OrvelBasic::Common
