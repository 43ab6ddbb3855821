#pragma once

// Real database servers for tests: a PostgreSQL cluster and a redis-server of the test's own, in
// temporary folders on free loopback ports, run as an unprivileged user when the test runs as root
// (PostgreSQL refuses root), stopped and removed when the object goes.

#include <memory>
#include <string>
#include <sys/types.h>

namespace halvex::test {

/// A PostgreSQL cluster with one superuser "halvex" trusted on loopback.
class PostgresCluster {
public:
    /// Creates and starts a cluster; null with `error` set when PostgreSQL is not installed or fails.
    static std::unique_ptr<PostgresCluster> Start(std::string& error);
    ~PostgresCluster();
    PostgresCluster(const PostgresCluster&) = delete;
    PostgresCluster& operator=(const PostgresCluster&) = delete;

    int Port() const { return m_port; }
    /// "postgresql://halvex@127.0.0.1:PORT/NAME".
    std::string Url(const std::string& database) const;
    /// Creates an empty database (a new one for each test keeps tests apart); false on failure.
    bool CreateDatabase(const std::string& name, std::string& error) const;
    /// Stops the server at once (connections are cut, as in a crash); its data stays.
    void Stop();
    /// Starts it again on the same port; false on failure.
    bool Resume(std::string& error);

private:
    PostgresCluster() = default;
    bool Launch();
    std::string m_bin;
    std::string m_dir;
    int m_port = 0;
    bool m_running = false;
};

/// A redis-server without persistence.
class RedisServer {
public:
    /// Starts a server; null with `error` set when redis-server is not installed or fails.
    static std::unique_ptr<RedisServer> Start(std::string& error);
    ~RedisServer();
    RedisServer(const RedisServer&) = delete;
    RedisServer& operator=(const RedisServer&) = delete;

    int Port() const { return m_port; }
    /// "redis://127.0.0.1:PORT".
    std::string Url() const;
    /// Kills the server (SIGKILL: everything it held is gone).
    void Kill();
    /// Starts it again, empty, on the same port; false on failure.
    bool Restart(std::string& error);

private:
    RedisServer() = default;
    bool Launch(std::string& error);
    std::string m_dir;
    int m_port = 0;
    pid_t m_pid = -1;
};

/// A free TCP port on 127.0.0.1 (bound and released: another process may take it first, rarely).
int FreeLoopbackPort();

} // namespace halvex::test
