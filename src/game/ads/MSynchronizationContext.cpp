/*
 * Runs callbacks on one chosen thread: Post calls directly when already on it, otherwise it queues
 * under m_lock for Update to drain.
 */
#include "game/ads/MSynchronizationContext.h"

#include <utility>

namespace OrvelBasic::AD {

MSynchronizationContext::MSynchronizationContext() : mainThreadId(std::this_thread::get_id()) {}

MSynchronizationContext& MSynchronizationContext::Instance() {
    static MSynchronizationContext instance;
    return instance;
}

void MSynchronizationContext::Post(Callback callback, void* state) {
    if (!callback)
        return;
    // A post from the main thread does not wait behind queued actions, so it can overtake them.
    if (std::this_thread::get_id() == mainThreadId) {
        callback(state);
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    queue.push_back([cb = std::move(callback), state] { cb(state); });
}

void MSynchronizationContext::Update() {
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            if (queue.empty())
                return;
            a = std::move(queue.front());
            queue.pop_front();
        }
        // Run outside the lock: the action may post again.
        auto run = std::move(a);
        // The member is emptied before the run, so an action that calls Update itself can reuse
        // it.
        a = nullptr;
        run();
    }
}

} // namespace OrvelBasic::AD
