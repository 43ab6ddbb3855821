/*
 * Runs coroutines as tasks that Tick resumes one stretch at a time. Start runs a routine to its
 * first wait; the awaiter finds the scheduler through the static s_running and records in the
 * current task what to wait for, and Ready later tests that record. A task's root owns the
 * coroutine frame, while leaf points at the innermost nested routine, the one to resume. Code
 * inside a routine may start or stop routines, so a running task is only flagged, and its frame is
 * destroyed once control is back in Resume.
 */
#include "engine/core/RoutineScheduler.h"

#include "engine/core/Clock.h"
#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

// ---- Routine ---------------------------------------------------------------------------------

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (m_handle) {
            m_handle.destroy();
        }
        m_handle = o.m_handle;
        o.m_handle = {};
    }
    return *this;
}

Routine::~Routine() {
    if (m_handle) {
        m_handle.destroy();
    }
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<> parent) noexcept {
    // The child remembers whom to continue, and returning its handle jumps into it directly
    // without deepening the stack.
    m_handle.promise().continuation = parent;
    if (RoutineScheduler* s = RoutineScheduler::Running()) {
        s->SetRunningLeaf(m_handle);
    }
    return m_handle;
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle h) noexcept {
    std::coroutine_handle<> next = h.promise().continuation;
    RoutineScheduler* s = RoutineScheduler::Running();
    // A nested routine passes control back to its parent. A root only marks its task finished,
    // because its frame is still in use here and Resume frees it.
    if (next) {
        if (s) {
            s->SetRunningLeaf(next);
        }
        return next;
    }
    if (s) {
        s->FinishRunning();
    }
    return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() const noexcept {
    // The coroutine then goes to its final suspend, so an awaiting parent carries on as after a
    // normal end.
    Log::Error("a routine ended with an exception; it is stopped");
}

bool detail::SuspendCurrentRoutine(std::coroutine_handle<> leaf, RoutineWait wait) {
    RoutineScheduler* s = RoutineScheduler::Running();
    if (!s) {
        Log::Error("a routine waited outside the scheduler (start it with StartRoutine); it goes on at once");
        return false;
    }
    return s->SuspendRunning(leaf, std::move(wait));
}

// ---- RoutineScheduler ------------------------------------------------------------------------

RoutineScheduler::~RoutineScheduler() {
    for (auto& t : m_tasks) {
        Destroy(*t);
    }
}

void RoutineScheduler::Destroy(Task& task) {
    if (task.root) {
        // A nested routine awaited as a temporary lives in its parent's frame, so destroying root
        // frees it too, and leaf must be cleared along with it.
        task.root.destroy();
        task.root = {};
        task.leaf = {};
    }
}

RoutineHandle RoutineScheduler::Start(Component* owner, Routine routine) {
    if (!routine.Valid()) {
        return {};
    }
    auto task = std::make_unique<Task>();
    task->id = m_nextId++;
    task->owner = owner;
    task->root = routine.Release();
    task->leaf = task->root;
    Task& t = *task;
    // Stored before the first run so that Stop and StopAll can find it from inside. The Task sits
    // on the heap, so t survives growth of the vector.
    m_tasks.push_back(std::move(task));
    Resume(t);
    return t.finished ? RoutineHandle{} : RoutineHandle{t.id};
}

void RoutineScheduler::Resume(Task& task) {
    if (task.running || task.finished || task.stopped || !task.leaf) {
        return;
    }
    // A routine may start another, so the outer scheduler and task are saved and restored around
    // the nested run.
    RoutineScheduler* prevScheduler = s_running;
    Task* prevTask = m_current;
    s_running = this;
    m_current = &task;
    task.running = true;
    task.leaf.resume();
    task.running = false;
    m_current = prevTask;
    s_running = prevScheduler;
    if (task.finished || task.stopped) {
        Destroy(task);
    }
}

bool RoutineScheduler::SuspendRunning(std::coroutine_handle<> leaf, RoutineWait wait) {
    Task* t = m_current;
    if (!t) {
        return false;
    }
    t->leaf = leaf;
    // Marks when the wait began; Ready rejects waits that began during or after the tick it
    // serves.
    t->serial = ++m_serial;
    switch (wait.kind) {
    case RoutineWait::Kind::GameSeconds:
        t->until = m_clock.time + wait.amount;
        break;
    case RoutineWait::Kind::RealSeconds:
        t->until = m_clock.realtimeSinceStartup + wait.amount;
        break;
    case RoutineWait::Kind::Frames:
        // At frame 10, WaitFrames(2) stores 12, and the task is ready once frameCount reaches 12.
        t->frame = m_clock.frameCount + static_cast<std::int64_t>(wait.amount);
        break;
    default:
        break;
    }
    // Other waits store the current frame, which Ready uses to hold the update-phase ones until a
    // later frame.
    t->frame = wait.kind == RoutineWait::Kind::Frames ? t->frame : m_clock.frameCount;
    t->wait = std::move(wait);
    return true;
}

void RoutineScheduler::FinishRunning() {
    if (m_current) {
        m_current->finished = true;
    }
}

void RoutineScheduler::SetRunningLeaf(std::coroutine_handle<> leaf) {
    if (m_current) {
        m_current->leaf = leaf;
    }
}

bool RoutineScheduler::Ready(const Task& t, Phase phase, std::uint64_t tickSerial) const {
    if (t.finished || t.stopped || t.running || t.serial >= tickSerial) {
        return false;
    }
    using K = RoutineWait::Kind;
    switch (t.wait.kind) {
    case K::FixedUpdate:
        return phase == Phase::FixedUpdate;
    case K::EndOfFrame:
        return phase == Phase::EndOfFrame;
    case K::Frames:
        return phase == Phase::Update && m_clock.frameCount >= t.frame;
    case K::GameSeconds:
        // Like every wait of the update phase, never before the next frame.
        return phase == Phase::Update && m_clock.frameCount > t.frame && m_clock.time >= t.until;
    case K::RealSeconds:
        return phase == Phase::Update && m_clock.frameCount > t.frame &&
               m_clock.realtimeSinceStartup >= t.until;
    case K::Until:
        return phase == Phase::Update && m_clock.frameCount > t.frame && t.wait.condition &&
               t.wait.condition();
    }
    return false;
}

void RoutineScheduler::Tick(Phase phase) {
    std::uint64_t tickSerial = ++m_serial;
    // Routines started during this tick are not resumed by it.
    std::size_t n = m_tasks.size();
    // Tasks are reached by index because a resumed routine may start another and grow the vector.
    for (std::size_t i = 0; i < n; ++i) {
        Task& t = *m_tasks[i];
        if (Ready(t, phase, tickSerial)) {
            Resume(t);
        }
    }
}

void RoutineScheduler::Sweep() {
    std::erase_if(m_tasks, [](const std::unique_ptr<Task>& t) {
        if ((t->finished || t->stopped) && !t->running) {
            Destroy(*t);
            return true;
        }
        return false;
    });
}

void RoutineScheduler::Stop(RoutineHandle handle) {
    for (auto& t : m_tasks) {
        if (t->id == handle.id && !t->finished) {
            t->stopped = true;
            // A routine that stops itself is only flagged here, since destroying a frame that is
            // still executing is undefined behaviour.
            if (!t->running) {
                Destroy(*t);
            }
        }
    }
}

void RoutineScheduler::StopAll(const Component* owner) {
    for (auto& t : m_tasks) {
        if (t->owner == owner && !t->finished) {
            t->stopped = true;
            if (!t->running) {
                Destroy(*t);
            }
        }
    }
}

std::size_t RoutineScheduler::Count() const {
    return static_cast<std::size_t>(std::count_if(m_tasks.begin(), m_tasks.end(),
                                                  [](const auto& t) { return !t->finished && !t->stopped; }));
}

bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
    return std::any_of(m_tasks.begin(), m_tasks.end(),
                       [&](const auto& t) { return t->id == handle.id && !t->finished && !t->stopped; });
}

} // namespace engine
