#pragma once

#include "game/common/LogicBlockBase.h"
#include "game/common/StateMachine.h"

#include <any>
#include <memory>
#include <string>

namespace OrvelBasic::Common {

/// The one switcher of logic blocks: a global keyed state machine of blocks. The owner calls
/// OnUpdate every frame. Main thread only.
class LogicBlockMgr {
public:
    LogicBlockMgr() = delete;

    /// Adds a block to the global machine.
    static void AddState(std::shared_ptr<LogicBlockBase> block);
    /// The current block, or null.
    static LogicBlockBase* CurBlock();
    /// Switches to the block `name` (the old block's OnEnd, then the new one's OnEnter), then
    /// clears Parameter; returns the current block. The current block's own name returns it
    /// unchanged and keeps Parameter.
    static LogicBlockBase* Goto(const std::string& name);
    /// Updates the current block, then the block left last while its cache is still clearing.
    static void OnUpdate();
    /// Data for the next block: set it before Goto, read it in the new block's OnEnter.
    static std::any& Parameter();
    /// The block left last whose cache had started loading, while it is being emptied.
    static LogicBlockBase* LastCloseBlock();
    /// Forgets every block, the parameter and the last closed block (restart, tests).
    static void Clear();

private:
    static StateMachine<std::string>& _stateMachine();
    /// The machine of the game now running (a part of its RunState).
    struct RunData {
        StateMachine<std::string> machine;
        std::any _parameter;
        std::shared_ptr<LogicBlockBase> lastCloseBlock;
    };
    static RunData& Run();
};

} // namespace OrvelBasic::Common
