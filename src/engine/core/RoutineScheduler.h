#pragma once

#include "engine/core/Routine.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class Clock;
class Component;

/// Keeps the routines of one scene and resumes them in the phases of the frame.
/// Main thread only.
class RoutineScheduler {
public:
    enum class Phase : std::uint8_t { FixedUpdate, Update, EndOfFrame };

    explicit RoutineScheduler(const Clock& clock) : m_clock(clock) {}
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Runs the routine to its first wait and keeps it, owned by `owner`.
    RoutineHandle Start(Component* owner, Routine routine);
    void Stop(RoutineHandle handle);
    void StopAll(const Component* owner);
    /// Resumes every routine whose wait is over and that waits in `phase`.
    void Tick(Phase phase);
    /// Frees the frames of finished and stopped routines.
    void Sweep();

    std::size_t Count() const;
    bool IsRunning(RoutineHandle handle) const;

    /// Called by the awaiters through detail::SuspendCurrentRoutine.
    static RoutineScheduler* Running() { return s_running; }
    bool SuspendRunning(std::coroutine_handle<> leaf, RoutineWait wait);
    void FinishRunning();
    void SetRunningLeaf(std::coroutine_handle<> leaf);

private:
    struct Task {
        std::uint64_t id = 0;
        const Component* owner = nullptr;
        Routine::Handle root;
        std::coroutine_handle<> leaf;
        RoutineWait wait;
        double until = 0;
        std::int64_t frame = 0;
        std::uint64_t serial = 0;
        bool finished = false;
        bool stopped = false;
        bool running = false;
    };

    void Resume(Task& task);
    bool Ready(const Task& task, Phase phase, std::uint64_t tickSerial) const;
    static void Destroy(Task& task);

    const Clock& m_clock;
    std::vector<std::unique_ptr<Task>> m_tasks;
    std::uint64_t m_nextId = 1;
    std::uint64_t m_serial = 0;
    Task* m_current = nullptr;
    static inline RoutineScheduler* s_running = nullptr;
};

} // namespace engine
