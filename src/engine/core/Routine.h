#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>

namespace engine {

/// A routine: a coroutine owned by a component, started with Component::StartRoutine and resumed
/// by the scene when what it waits for has happened. Inside, `co_await` one of the waits below, or
/// another routine to run it to its end first.
///
///     engine::Routine Blink() {
///         co_await engine::WaitForSeconds{0.5f};
///         ...
///     }
///
/// A member routine may use `this` freely: it is stopped before its component goes away. Lambda
/// routines must not capture by reference anything that dies before them.
class Routine {
public:
    struct promise_type;
    using Handle = std::coroutine_handle<promise_type>;

    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        std::coroutine_handle<> await_suspend(Handle h) noexcept;
        void await_resume() const noexcept {}
    };

    struct promise_type {
        std::coroutine_handle<> continuation;

        Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        void unhandled_exception() const noexcept;
    };

    Routine() = default;
    Routine(Routine&& o) noexcept : m_handle(o.m_handle) { o.m_handle = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine();

    bool Valid() const { return static_cast<bool>(m_handle); }
    /// Hands the coroutine over to the scheduler.
    Handle Release() {
        Handle h = m_handle;
        m_handle = {};
        return h;
    }

    // Awaiting a routine runs it as a nested step of the awaiting one.
    bool await_ready() const noexcept { return !m_handle || m_handle.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<> parent) noexcept;
    void await_resume() const noexcept {}

private:
    explicit Routine(Handle h) : m_handle(h) {}
    Handle m_handle;
};

/// Identifies one started routine, for StopRoutine. Zero means none.
struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

/// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind : std::uint8_t { GameSeconds, RealSeconds, Frames, EndOfFrame, FixedUpdate, Until };
    Kind kind = Kind::Frames;
    double amount = 0;
    std::function<bool()> condition;
};

namespace detail {
/// Registers the wait of the routine being resumed; false when no routine is running (then the
/// awaiting coroutine goes on at once, after an error in the log).
bool SuspendCurrentRoutine(std::coroutine_handle<> leaf, RoutineWait wait);

struct WaitAwaiter {
    RoutineWait wait;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> h) { return SuspendCurrentRoutine(h, std::move(wait)); }
    void await_resume() const noexcept {}
};
} // namespace detail

/// Waits `seconds` of game time (scaled; never ends while the time scale is 0).
inline detail::WaitAwaiter WaitForSeconds(float seconds) {
    return {{RoutineWait::Kind::GameSeconds, seconds, {}}};
}
/// Waits `seconds` of real time, regardless of the time scale.
inline detail::WaitAwaiter WaitForSecondsRealtime(float seconds) {
    return {{RoutineWait::Kind::RealSeconds, seconds, {}}};
}
/// Waits until the routine phase of the `frames`-th next frame (1: the next frame).
inline detail::WaitAwaiter WaitFrames(int frames = 1) {
    return {{RoutineWait::Kind::Frames, static_cast<double>(frames < 1 ? 1 : frames), {}}};
}
inline detail::WaitAwaiter NextFrame() {
    return WaitFrames(1);
}
/// Waits until this frame has been drawn.
inline detail::WaitAwaiter WaitForEndOfFrame() {
    return {{RoutineWait::Kind::EndOfFrame, 0, {}}};
}
/// Waits until the next fixed step's physics has run.
inline detail::WaitAwaiter WaitForFixedUpdate() {
    return {{RoutineWait::Kind::FixedUpdate, 0, {}}};
}
/// Checks `condition` once a frame (in the routine phase) and goes on when it is true.
inline detail::WaitAwaiter WaitUntil(std::function<bool()> condition) {
    return {{RoutineWait::Kind::Until, 0, std::move(condition)}};
}
inline detail::WaitAwaiter WaitWhile(std::function<bool()> condition) {
    return WaitUntil([c = std::move(condition)] { return !c(); });
}

} // namespace engine
