#include "server/WorkPool.h"

#include <algorithm>
#include <chrono>

namespace halvex::server {

WorkPool::WorkPool(std::size_t threads, std::size_t queueLimit)
    : m_queueLimit(std::max<std::size_t>(1, queueLimit)) {
    threads = std::max<std::size_t>(1, threads);
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i) {
        m_threads.emplace_back([this] { Run(); });
    }
}

WorkPool::~WorkPool() {
    Stop();
}

bool WorkPool::TryPost(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_queue.size() >= m_queueLimit) {
            return false;
        }
        m_queue.push_back(std::move(job));
        m_queued.store(m_queue.size(), std::memory_order_relaxed);
    }
    if (m_spinning.load() == 0) { // else a thread looking for work takes it without a wake-up
        m_wake.notify_one();
    }
    return true;
}

void WorkPool::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) {
        if (t.joinable()) {
            t.join();
        }
    }
}

void WorkPool::Run() {
    for (;;) {
        // Requests come in bursts: a thread that just finished looks for the next job a moment
        // before it sleeps, which saves a wake-up (tens of microseconds, far more on a busy machine).
        const auto spinUntil = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        m_spinning.fetch_add(1);
        while (m_queued.load(std::memory_order_relaxed) == 0 &&
               std::chrono::steady_clock::now() < spinUntil) {
        }
        m_spinning.fetch_sub(1); // before the queue is looked at under the lock: see TryPost
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty()) {
                return; // stopping, and everything queued has run
            }
            job = std::move(m_queue.front());
            m_queue.pop_front();
            m_queued.store(m_queue.size(), std::memory_order_relaxed);
        }
        job();
    }
}

} // namespace halvex::server
