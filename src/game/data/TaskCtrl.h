#pragma once

#include "game/base/Task.h"
#include "game/data/GradeQueue.h"

#include <cstdint>
#include <functional>
#include <memory>

class EventMessageArgs;

/// The player's current task from the task list of the game controller (GameMain::Ins->Tasks):
/// listens to "TASK" while a task is in progress, keeps the progress in the save controller
/// (TaskId, TaskCom, CurrLenght and the rolling window), sets GameMain::CurrTaskIsOver when the
/// task is complete, and pays it and moves on when the hall calls Preform. Main thread only.
///
/// "TASK" carries "num" (int32, the measured value) and "over" (bool, the run has ended; absent
/// means false). A post that lacks the value its rule needs changes nothing.
class TaskCtrl {
public:
    TaskCtrl() = delete;

    /// The task in progress in the game now running (a part of its RunState).
    struct RunData {
        bool IsFinish = false;                    ///< the task list is exhausted
        ATask CurrTask;                           ///< the current task; all zero when finished
        std::unique_ptr<::GradeQueue> GradeQueue; ///< its rolling window; null when finished
        std::int32_t RotateOrFlyNum = 0;          ///< turns or flight lengths gathered this run
        bool currStageTaskIsOver = false;         ///< see CurrStageTaskIsOver
    };
    /// The task state of the game now running.
    static RunData& Run();

    /// The current run already met the per-run condition of a Con_ or Rng_ turn or flight task.
    static bool CurrStageTaskIsOver();
    /// Sets it; false (what a run start sets) also sets RotateOrFlyNum to 0.
    static void SetCurrStageTaskIsOver(bool value);

    /// Where paying a task reaches the award pop-up (UI_Award::CradeAwardUI(type, num, awardType);
    /// awardType 1 here), set by whoever owns it; unset, it is skipped.
    static inline std::function<void(TaskAward, std::int32_t, std::int32_t)> CradeAwardUI;

    /// Makes list entry `i` the current task with its window restored from the store and
    /// registers for "TASK"; an index outside the list finishes the list (nothing registered).
    static void GetTask(std::int32_t i);
    /// Handler of "TASK": applies the current task type's rule to `a` (may be null). An unknown
    /// type logs "王德发!~".
    static void RefreshTask(EventMessageArgs* a);
    /// Pays the completed task (GrantReward: gold, car or theme), opens the award pop-up, clears the saved
    /// progress and loads the next task. Refused (logged) once the list is finished.
    static void Preform();

    /// The rules, by task type (see RefreshTask).
    static void JudgeGradeOrRun(EventMessageArgs* a);
    static void JudgeRotateOrFly(EventMessageArgs* a);
    static void JudgeDraw();
    static void Con_GradeOrRun(EventMessageArgs* a);
    static void Con_RotateOrFly(EventMessageArgs* a);
    static void Add_GradeOrRun(EventMessageArgs* a);
    static void Add_RotateOrFly(EventMessageArgs* a);
    static void Rng_GradeOrRun(EventMessageArgs* a);
    static void Rng_RotateOrFly(EventMessageArgs* a);

    /// Unregisters and forgets the current task and the run state; the hooks stay (tests).
    static void Reset();
};
