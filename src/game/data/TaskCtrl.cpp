/*
 * Measures each "TASK" event against the current task, keeps the progress in SeveCtrl and moves to
 * the next task once one is paid. GetTask copies a list entry into RunData, builds its window and
 * registers RefreshTask, which picks the rule by task type. A rule updates TaskCom and, when the
 * goal is met, only raises CurrTaskIsOver; Preform later grants the award, clears the saved
 * progress and calls GetTask again. Turn and flight tasks also gather per-run state, which
 * SetCurrStageTaskIsOver(false) must clear before each run.
 */
#include "game/data/TaskCtrl.h"

#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameControl.h"
#include "game/base/RunState.h"
#include "game/base/Task.h"
#include "game/data/Reward.h"
#include "game/data/SeveCtrl.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cstddef>
#include <limits>

TaskCtrl::RunData& TaskCtrl::Run() {
    return RunState::Current().Get<RunData>();
}

namespace {

// Null when there are no arguments or no "num", which the callers take as nothing to judge, so a
// stored streak is neither grown nor broken.
const std::int32_t* Num(EventMessageArgs* a) {
    return a ? a->GetMessage<std::int32_t>("num") : nullptr;
}

bool Over(EventMessageArgs* a) {
    const bool* over = a ? a->GetMessage<bool>("over") : nullptr;
    return over && *over;
}

// Adds in 64 bits and clamps, so a counter at 2147483647 stays there instead of overflowing.
std::int32_t SaturatingAdd(std::int32_t a, std::int32_t b) {
    using L = std::numeric_limits<std::int32_t>;
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(a) + b, L::min(), L::max()));
}

// Can run repeatedly for one task, since it just sets a flag. Without a controller the callers
// still store their progress.
void Complete() {
    if (GameControl* game = GameControl::Current()) {
        game->CurrTaskIsOver = true;
    } else {
        engine::Log::Error("TaskCtrl: the task is complete but there is no game controller to tell");
    }
}

std::int32_t TaskCom() {
    return SeveCtrl::PlayerInfo()[GameInfo::TaskCom];
}

void SetTaskCom(std::int32_t value) {
    SeveCtrl::SeveInfo(GameInfo::TaskCom, value);
}

/// The end of a run of a Con_ or Rng_ turn or flight task: the streak grows when the run met
/// the condition, else it breaks.
void EndStreakRun() {
    // Staying 0 is what breaks the streak: with TaskNum 3 and TaskCom 2, a run that met the
    // condition stores 3 and completes, any other stores 0.
    std::int32_t b = 0;
    if (TaskCtrl::CurrStageTaskIsOver()) {
        b = SaturatingAdd(TaskCom(), 1);
        if (b >= TaskCtrl::Run().CurrTask.TaskNum) {
            Complete();
        }
    }
    SetTaskCom(b);
}

/// One run's value into the window of an Add_ task; the task is complete once the window's sum
/// reaches TaskNum1.
void AddToWindow(std::int32_t value) {
    TaskCtrl::RunData& run = TaskCtrl::Run();
    if (!run.GradeQueue) {
        return;
    }
    run.GradeQueue->Add(value);
    const std::int32_t sum = run.GradeQueue->GetSum();
    if (sum >= run.CurrTask.TaskNum1) {
        Complete();
    }
    // Counts the filled entries up to TaskNum, because CreateTaskGrade restores just that many
    // after a restart. With TaskNum 3 it goes 1, 2, 3 and then stays at 3.
    const std::int32_t length = SeveCtrl::PlayerInfo()[GameInfo::CurrLenght];
    if (length < run.CurrTask.TaskNum) {
        SeveCtrl::SeveInfo(GameInfo::CurrLenght, length + 1);
    }
    SetTaskCom(sum);
}

// Both ends count: 10 to 20 accepts 10 and 20 but not 21.
bool InRange(std::int32_t v) {
    return TaskCtrl::Run().CurrTask.TaskNum1 <= v && v <= TaskCtrl::Run().CurrTask.TaskNum2;
}

} // namespace

bool TaskCtrl::CurrStageTaskIsOver() {
    return Run().currStageTaskIsOver;
}

void TaskCtrl::SetCurrStageTaskIsOver(bool value) {
    Run().currStageTaskIsOver = value;
    // Turns gathered in one run must not count towards the next run's window entry.
    if (!value) {
        Run().RotateOrFlyNum = 0;
    }
}

void TaskCtrl::GetTask(std::int32_t i) {
    RunData& run = Run();
    const GameControl* game = GameControl::Current();
    const Task* tasks = game ? game->Tasks : nullptr;
    if (!tasks) {
        engine::Log::Error("TaskCtrl: there is no task list (GameMain::Ins->Tasks); no task is loaded");
    }
    if (tasks && i >= 0 && static_cast<std::size_t>(i) < tasks->AllTask.size()) {
        run.IsFinish = false;
        // Has to come before the window is built, which takes its length from this task's TaskNum.
        run.CurrTask = tasks->AllTask[static_cast<std::size_t>(i)];
        run.GradeQueue = std::make_unique<::GradeQueue>(run.CurrTask.TaskNum, &SeveCtrl::CreateTaskGrade,
                                                        &SeveCtrl::SeveTaskGrade);
        EventManager::RegisterEvent(EventKey::TASK, &TaskCtrl::RefreshTask);
        return;
    }
    run.IsFinish = true;
    run.CurrTask = ATask{};
    run.GradeQueue.reset();
    EventManager::UnRegisterEvent(EventKey::TASK, &TaskCtrl::RefreshTask);
}

void TaskCtrl::RefreshTask(EventMessageArgs* a) {
    switch (Run().CurrTask.TaskType) {
    case TaskType::Grade:
    case TaskType::Run:
        JudgeGradeOrRun(a);
        break;
    case TaskType::Rotate:
    case TaskType::Fly:
        JudgeRotateOrFly(a);
        break;
    case TaskType::Draw:
        JudgeDraw();
        break;
    case TaskType::Con_Grade:
    case TaskType::Con_Run:
        Con_GradeOrRun(a);
        break;
    case TaskType::Con_Rotate:
    case TaskType::Con_Fly:
        Con_RotateOrFly(a);
        break;
    case TaskType::Add_Grade:
    case TaskType::Add_Run:
        Add_GradeOrRun(a);
        break;
    case TaskType::Add_Rotate:
    case TaskType::Add_Fly:
        Add_RotateOrFly(a);
        break;
    case TaskType::Rng_Grade:
    case TaskType::Rng_Run:
        Rng_GradeOrRun(a);
        break;
    case TaskType::Rng_Rotate:
    case TaskType::Rng_Fly:
        Rng_RotateOrFly(a);
        break;
    default:
        engine::Log::Error("王德发!~");
        break;
    }
}

void TaskCtrl::JudgeGradeOrRun(EventMessageArgs* a) {
    const std::int32_t* num = Num(a);
    if (!num) {
        return;
    }
    // Completion looks at this value alone, while TaskCom keeps the best so far. With TaskNum 100
    // and TaskCom 60, a 40 changes nothing, an 80 raises TaskCom to 80, and a 120 also completes
    // the task.
    if (*num >= Run().CurrTask.TaskNum) {
        Complete();
    }
    if (TaskCom() < *num) {
        SetTaskCom(*num);
    }
}

// Each value posted during the run is judged singly, not summed; the post that ends the run
// carries nothing to judge.
void TaskCtrl::JudgeRotateOrFly(EventMessageArgs* a) {
    if (Over(a)) {
        return;
    }
    JudgeGradeOrRun(a);
}

void TaskCtrl::JudgeDraw() {
    // Completion is judged on one more draw while the stored progress moves by two.
    const std::int32_t a = TaskCom();
    if (SaturatingAdd(a, 1) >= Run().CurrTask.TaskNum) {
        Complete();
    }
    SetTaskCom(SaturatingAdd(a, 2));
}

void TaskCtrl::Con_GradeOrRun(EventMessageArgs* a) {
    const std::int32_t* num = Num(a);
    if (!num) {
        return;
    }
    // TaskNum1 is the value to reach and TaskNum the streak length: with 50 and 3, results of 60,
    // 55 and 40 store 1, 2 and 0.
    std::int32_t b = 0;
    if (*num >= Run().CurrTask.TaskNum1) {
        b = SaturatingAdd(TaskCom(), 1);
        if (b >= Run().CurrTask.TaskNum) {
            Complete();
        }
    }
    SetTaskCom(b);
}

void TaskCtrl::Con_RotateOrFly(EventMessageArgs* a) {
    if (Over(a)) {
        EndStreakRun();
        return;
    }
    // One qualifying value settles the run; smaller ones after it leave the flag set, and the
    // streak moves only when the run ends.
    const std::int32_t* num = Num(a);
    if (num && *num >= Run().CurrTask.TaskNum1) {
        Run().currStageTaskIsOver = true;
    }
}

void TaskCtrl::Add_GradeOrRun(EventMessageArgs* a) {
    if (const std::int32_t* num = Num(a)) {
        AddToWindow(*num);
    }
}

void TaskCtrl::Add_RotateOrFly(EventMessageArgs* a) {
    RunData& run = Run();
    // The closing post only books the total: posts of 3 and 4 followed by "over" add a single
    // entry of 7. A run without any adds 0.
    if (Over(a)) {
        AddToWindow(run.RotateOrFlyNum);
        return;
    }
    if (const std::int32_t* num = Num(a)) {
        run.RotateOrFlyNum = SaturatingAdd(run.RotateOrFlyNum, *num);
    }
}

void TaskCtrl::Rng_GradeOrRun(EventMessageArgs* a) {
    const std::int32_t* num = Num(a);
    if (!num) {
        return;
    }
    std::int32_t c = 0;
    // A value above TaskNum2 breaks the streak just as one below TaskNum1 does.
    if (InRange(*num)) {
        c = SaturatingAdd(TaskCom(), 1);
        if (c >= Run().CurrTask.TaskNum) {
            Complete();
        }
    }
    SetTaskCom(c);
}

void TaskCtrl::Rng_RotateOrFly(EventMessageArgs* a) {
    if (Over(a)) {
        EndStreakRun();
        return;
    }
    const std::int32_t* num = Num(a);
    if (num && InRange(*num)) {
        Run().currStageTaskIsOver = true;
    }
}

// Completion is not checked here, so the caller must ask only once CurrTaskIsOver is set.
void TaskCtrl::Preform() {
    RunData& run = Run();
    if (run.IsFinish) {
        // The all-zero task would otherwise "pay" and restart the list at its second task.
        engine::Log::Error("TaskCtrl: the task list is finished; there is no task to pay");
        return;
    }
    const ATask task = run.CurrTask;
    if (!GrantReward(task.AwardType, task.TaskAward)) {
        engine::Log::Error("What Award?");
    }
    if (CradeAwardUI) {
        CradeAwardUI(task.AwardType, task.TaskAward, 1);
    }
    EventManager::UnRegisterEvent(EventKey::TASK, &TaskCtrl::RefreshTask);

    SeveCtrl::SeveInfo(GameInfo::TaskCom, 0);
    // TaskID + 1 is also used as the next list index, so each TaskID must equal its task's
    // position in the list.
    SeveCtrl::SeveInfo(GameInfo::TaskId, SaturatingAdd(task.TaskID, 1));
    // Only the entries the window really stored: a plain task's TaskNum is a score or a distance,
    // not a window length, and would write thousands of keys.
    const std::int32_t length = SeveCtrl::PlayerInfo()[GameInfo::CurrLenght];
    const auto stored = static_cast<std::int32_t>(run.GradeQueue ? run.GradeQueue->queue.size() : 0);
    // Needs the window and CurrLenght as they were, hence before both are reset. With TaskNum 5
    // and 3 entries held, keys 0 to 2 are zeroed.
    SeveCtrl::ClearTaskGrade(std::min(task.TaskNum, std::max(length, stored)));
    // The next task's window starts empty rather than with this one's length of zeros.
    SeveCtrl::SeveInfo(GameInfo::CurrLenght, 0);
    run.GradeQueue.reset();
    if (GameControl* game = GameControl::Current()) {
        game->CurrTaskIsOver = false;
    }
    // Comes last because building the new window reads CurrLenght; past the last entry it finishes
    // the list instead.
    GetTask(SaturatingAdd(task.TaskID, 1));
}

void TaskCtrl::Reset() {
    EventManager::UnRegisterEvent(EventKey::TASK, &TaskCtrl::RefreshTask);
    // Only memory is cleared; TaskId, TaskCom and the stored window remain in the settings.
    Run() = RunData{};
}
