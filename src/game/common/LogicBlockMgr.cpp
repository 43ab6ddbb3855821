/*
 * Forwards static calls to one state machine kept in the current RunState, beside the parameter
 * and the last closed block. Goto switches blocks and remembers the one left if its cache had
 * started; OnUpdate later steps or releases it.
 */
#include "game/common/LogicBlockMgr.h"

#include "game/base/RunState.h"

namespace OrvelBasic::Common {

LogicBlockMgr::RunData& LogicBlockMgr::Run() {
    return RunState::Current().Get<RunData>();
}

StateMachine<std::string>& LogicBlockMgr::_stateMachine() {
    return Run().machine;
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
    // Checked before the switch, because the block's OnEnd empties the cache and HaveCache is
    // false from then on.
    if (current && current->HaveCache()) {
        Run().lastCloseBlock = std::static_pointer_cast<LogicBlockBase>(_stateMachine().CurStateShared());
    }
    _stateMachine().GoState(name);
    Run()._parameter.reset();
    return CurBlock();
}

void LogicBlockMgr::OnUpdate() {
    RunData& run = Run();
    if (LogicBlockBase* current = CurBlock()) {
        // Keeps the block alive if its own update makes the machine drop it.
        auto keep = _stateMachine().CurStateShared();
        current->OnUpdate();
    }
    if (run.lastCloseBlock) {
        if (run.lastCloseBlock->clearing) {
            // This copy keeps the block alive if its update replaces or resets lastCloseBlock
            // through Goto or Clear.
            auto keep = run.lastCloseBlock;
            keep->OnUpdate();
        } else {
            run.lastCloseBlock.reset();
        }
    }
}

std::any& LogicBlockMgr::Parameter() {
    return Run()._parameter;
}

LogicBlockBase* LogicBlockMgr::LastCloseBlock() {
    return Run().lastCloseBlock.get();
}

void LogicBlockMgr::Clear() {
    _stateMachine().Clear();
    Run()._parameter.reset();
    Run().lastCloseBlock.reset();
}

} // namespace OrvelBasic::Common
