#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace halvex::server {

/// A fixed set of threads running queued jobs (the storage work of the HTTP front), with a bounded
/// queue: a flood of requests is refused at once instead of waiting without limit.
class WorkPool {
public:
    /// Starts `threads` threads (at least 1); at most `queueLimit` jobs (at least 1) wait at a time.
    WorkPool(std::size_t threads, std::size_t queueLimit);
    /// Stops the pool (see Stop).
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    /// Queues `job`; false (and `job` is dropped) when the queue is full or the pool has stopped.
    bool TryPost(std::function<void()> job);
    /// Runs every job already queued, then joins the threads; later posts are refused. Idempotent.
    void Stop();
    /// The number of threads.
    std::size_t Threads() const { return m_threads.size(); }
    /// The longest the queue may grow.
    std::size_t QueueLimit() const { return m_queueLimit; }

private:
    void Run();

    const std::size_t m_queueLimit;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_queue;
    std::atomic<std::size_t> m_queued{0};   // m_queue.size(), for threads looking without the lock
    std::atomic<std::size_t> m_spinning{0}; // threads looking for work before they sleep
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

} // namespace halvex::server
