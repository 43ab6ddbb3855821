#pragma once

// The halvex-server program under test, and a client that talks to it the way the game does.

#include "protocol/Nrbf.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace halvex::test {

/// halvex-server started with `args` (plus "--listen 127.0.0.1:0"), its log on a pipe; the port it
/// chose is read from the log. Killed at destruction if still running.
class ServerProcess {
public:
    ServerProcess(const std::string& exe, const std::vector<std::string>& args);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    /// The listening port, 0 when the server did not start (see Log()).
    int Port() const { return m_port; }
    /// The process id (for its /proc entries), -1 once it has ended.
    pid_t Pid() const { return m_pid; }
    /// Everything the server logged so far.
    std::string Log() const;
    /// Sends SIGTERM and waits for the exit; the exit status, or -1 when it did not end in time.
    int Terminate();
    /// SIGKILL, as a crash or a power loss would end it.
    void Kill();

private:
    // Reads the log as it comes: a server whose log pipe fills up would block in its next line.
    void ReadLog();
    pid_t m_pid = -1;
    int m_err = -1;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_log;
    bool m_closed = false;
    std::thread m_reader;
};

/// The game's side of the protocol over one keep-alive connection.
class GameClient {
public:
    using Json = nlohmann::ordered_json;
    explicit GameClient(int port);

    /// A JSON message through the byte tables; the reply's JSON after its 4-byte key, or null.
    Json Quest(int key, const Json& body, int* status = nullptr);
    /// A racing message as a binary object stream, without the tables; false unless 200 and readable.
    template <typename Reply>
    bool Stream(int key, const halvex::protocol::TumbraxObject& body, Reply& reply, int& status) {
        std::string raw;
        if (!Post(key, body, raw, status)) {
            return false;
        }
        std::string error;
        return halvex::protocol::ReadNrbfAs(
            std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size()), reply, error);
    }
    /// An analytics record; the status.
    int Analytics(const Json& record);
    /// GET /health; the status.
    int Health();

    /// {"KindID": 4, "Machine": machine}.
    static Json Identity(const std::string& machine);
    /// `n` recorded frames of a plausible run.
    static std::vector<Tumbrax::AFrameDate> Frames(int n);

private:
    bool Post(int key, const halvex::protocol::TumbraxObject& body, std::string& reply, int& status);
    static std::string Path(int key);
    httplib::Client m_client;
};

} // namespace halvex::test
