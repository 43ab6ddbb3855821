/*
 * Runs a server executable as a child process with its stderr on a pipe, and sends requests to a
 * server over HTTP. A reader thread appends the pipe's bytes to a log under a mutex and signals a
 * condition variable; the constructor waits on it for the port, Terminate for the end of the log.
 * The client's JSON calls map the body's bytes in place before posting, while object streams go
 * out just as serialized.
 */
#include "support/ServerProcess.h"

#include "protocol/ByteMap.h"

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvex::test {

ServerProcess::ServerProcess(const std::string& exe, const std::vector<std::string>& extra) {
    int fds[2];
    if (pipe(fds) != 0) {
        return;
    }
    // The child's stderr becomes the pipe's write end; the read end is closed there, as only the
    // parent reads.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<std::string> args = {exe, "--listen", "127.0.0.1:0"};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    // Pointers are taken only once args is complete, since growing the vector could move the
    // strings.
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, exe.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held a write end, the reader would never see end of file. After a failed
    // spawn this close ends the wait below early, with the port still 0.
    close(fds[1]);
    m_err = fds[0];
    m_reader = std::thread([this] { ReadLog(); });
    // Wait for "listening on 127.0.0.1:PORT".
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::seconds(20), [&] {
        const std::size_t at = m_log.find("listening on 127.0.0.1:");
        if (at != std::string::npos) {
            // The searched text is 23 characters long, so the number starts right after its colon.
            m_port = std::atoi(m_log.c_str() + at + 23);
        }
        return m_port != 0 || m_closed;
    });
}

// Killing comes first, since the server's exit closes its end of the pipe and lets the reader
// finish. The descriptor is closed after the join because the reader still uses it.
ServerProcess::~ServerProcess() {
    Kill();
    if (m_reader.joinable()) {
        m_reader.join();
    }
    if (m_err >= 0) {
        close(m_err);
    }
}

std::string ServerProcess::Log() const {
    std::lock_guard lock(m_mutex);
    return m_log;
}

void ServerProcess::Kill() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

// Polls every 20 ms for up to 20 s. A server ended by a signal also gives -1. After a timeout
// m_pid is kept, so the destructor can still kill the process.
int ServerProcess::Terminate() {
    if (m_pid <= 0) {
        return -1;
    }
    kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            // The log is complete once the pipe closes.
            std::unique_lock lock(m_mutex);
            m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_closed; });
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

void ServerProcess::ReadLog() {
    char buffer[4096];
    for (;;) {
        // The read blocks outside the lock, so Log() stays usable while the server is silent.
        const ssize_t n = read(m_err, buffer, sizeof(buffer));
        std::lock_guard lock(m_mutex);
        if (n <= 0) {
            m_closed = true;
            m_changed.notify_all();
            return;
        }
        m_log.append(buffer, static_cast<std::size_t>(n));
        m_changed.notify_all();
    }
}

GameClient::GameClient(int port) : m_client("127.0.0.1", port) {
    m_client.set_tcp_nodelay(true);
    m_client.set_keep_alive(true);
}

GameClient::Json GameClient::Quest(int key, const Json& body, int* status) {
    std::string text = body.dump();
    halvex::protocol::MapSend(std::span<char>(text));
    auto res = m_client.Post(Path(key).c_str(), text, "application/octet-stream");
    if (status) {
        *status = res ? res->status : -1;
    }
    if (!res || res->status != 200) {
        return Json();
    }
    std::string raw = res->body;
    halvex::protocol::MapRecv(std::span<char>(raw));
    // The first 4 bytes are mapped with the rest, then skipped; a reply of 4 bytes or fewer gives
    // null. With exceptions off, malformed text yields a discarded value instead of a throw.
    return raw.size() > 4 ? Json::parse(raw.substr(4), nullptr, false) : Json();
}

bool GameClient::Post(int key, const halvex::protocol::TumbraxObject& body, std::string& reply, int& status) {
    const std::vector<std::uint8_t> bytes = halvex::protocol::WriteNrbf(body);
    auto res =
        m_client.Post(Path(key).c_str(), std::string(bytes.begin(), bytes.end()), "application/octet-stream");
    // Set on every path, -1 when no response came; reply is written only on a 200.
    status = res ? res->status : -1;
    if (!res || res->status != 200) {
        return false;
    }
    reply = res->body;
    return true;
}

int GameClient::Analytics(const Json& record) {
    std::string text = record.dump();
    halvex::protocol::MapSend(std::span<char>(text));
    auto res = m_client.Post("/analytics", text, "application/octet-stream");
    return res ? res->status : -1;
}

int GameClient::Health() {
    auto res = m_client.Get("/health");
    return res ? res->status : -1;
}

GameClient::Json GameClient::Identity(const std::string& machine) {
    return {{"KindID", 4}, {"Machine", machine}};
}

std::vector<Tumbrax::AFrameDate> GameClient::Frames(int n) {
    std::vector<Tumbrax::AFrameDate> frames;
    for (int i = 0; i < n; ++i) {
        // Frame 3 is {30, 3, 0}; the first field fits 16 bits up to i = 3276.
        frames.push_back({static_cast<std::int16_t>(i * 10), static_cast<std::int16_t>(i), 0});
    }
    return frames;
}

std::string GameClient::Path(int key) {
    std::string path = "/gamestatic.asmx/GameStaticData";
    path += std::to_string(key);
    return path;
}

} // namespace halvex::test
