#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace halvex_test {

/// A small HTTP server on a free loopback port, answering every GET and POST through one
/// handler that a test sets, and recording the requests in arrival order. Handlers may wait
/// with WaitReleased, which returns early once the server is being shut down.
class LoopbackHttp {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string body;
    };
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackHttp() {
        auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
            Handler handler;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back({req.method, req.path, req.body});
                handler = m_handler;
            }
            if (handler) {
                handler(req, res);
            } else {
                res.status = 200;
            }
            ++m_answered;
        };
        m_server.Get(".*", dispatch);
        m_server.Post(".*", dispatch);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        while (!m_server.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackHttp() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_release.notify_all();
        m_server.stop();
        m_thread.join();
    }
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    int Port() const { return m_port; }
    /// "http://127.0.0.1:PORT".
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    void SetHandler(Handler handler) {
        std::lock_guard lock(m_mutex);
        m_handler = std::move(handler);
    }
    std::vector<Request> Requests() const {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }
    /// Requests whose handler has returned.
    int Answered() const { return m_answered; }
    /// Waits up to `limit` or until the server shuts down.
    void WaitReleased(std::chrono::milliseconds limit) {
        std::unique_lock lock(m_mutex);
        m_release.wait_for(lock, limit, [this] { return m_released; });
    }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_release;
    bool m_released = false;
    Handler m_handler;
    std::vector<Request> m_requests;
    std::atomic<int> m_answered{0};
};

/// Calls `pump` until `done` holds or `seconds` of real time pass; true when it held.
template <class Pump, class Done>
bool PumpUntil(Pump&& pump, Done&& done, double seconds = 10) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace halvex_test
