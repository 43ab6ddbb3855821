#pragma once

// The halvex-server program under test, started by a test on a free loopback port.

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace halvex_test {

// The program under test, started with its stderr on a pipe so the test learns the chosen port.
class ServerProcess {
public:
    /// Starts the program on a free loopback port with `db` and the `extra` options.
    explicit ServerProcess(const std::string& db, const std::vector<std::string>& extra = {}) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        std::vector<std::string> args = {HALVEX_SERVER_EXE, "--listen", "127.0.0.1:0", "--db", db,
                                         "--log-level",     "info"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, HALVEX_SERVER_EXE, &actions, nullptr, argv.data(), environ) != 0) {
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        m_err = fds[0];
        // Wait for "listening on 127.0.0.1:PORT".
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_port == 0 && std::chrono::steady_clock::now() < deadline && ReadSome(200)) {
            const std::size_t at = m_log.find("listening on 127.0.0.1:");
            if (at != std::string::npos) {
                m_port = std::atoi(m_log.c_str() + at + 23);
            }
        }
    }

    ~ServerProcess() {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_err >= 0) {
            close(m_err);
        }
    }

    int Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    const std::string& Log() const { return m_log; }

    /// Sends SIGTERM and waits for the exit; the exit status, or -1 when it did not end in time.
    int Terminate() {
        kill(m_pid, SIGTERM);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            ReadSome(50);
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                while (ReadSome(0)) {
                }
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
        }
        return -1;
    }

    /// Reads what the program has logged so far into Log().
    void ReadLog() {
        while (ReadSome(0)) {
        }
    }

private:
    bool ReadSome(int timeoutMs) {
        pollfd p{m_err, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) {
            return timeoutMs > 0; // nothing yet: keep waiting unless polling only
        }
        char buffer[4096];
        const ssize_t n = read(m_err, buffer, sizeof(buffer));
        if (n <= 0) {
            return false;
        }
        m_log.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_err = -1;
    int m_port = 0;
    std::string m_log;
};

} // namespace halvex_test
