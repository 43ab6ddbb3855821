#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace OrvelBasic::AD {

/// Hands results from SDK threads to the main thread: a locked queue drained once per frame.
class MSynchronizationContext {
public:
    using Callback = std::function<void(void*)>;

    /// The shared instance; its main thread is the thread of the first call, so call it first
    /// on the main thread (the managers' per-frame update does).
    static MSynchronizationContext& Instance();

    /// On the main thread runs `callback(state)` at once; on any other thread queues it for Update.
    void Post(Callback callback, void* state);
    /// Main thread: runs queued actions in posting order until the queue is empty.
    void Update();

    std::thread::id mainThreadId;

private:
    MSynchronizationContext();
    std::mutex m_lock;
    std::deque<std::function<void()>> queue;
    std::function<void()> a;
};

} // namespace OrvelBasic::AD
