/*
 * Starts throwaway PostgreSQL and Redis servers on loopback ports, each with its own temporary
 * folder that is removed at destruction. Commands go through one fork-and-exec helper, which gives
 * up root for an unprivileged user and appends output to a log in that folder; the end of the log
 * becomes the error text when a start fails. PostgreSQL is controlled through pg_ctl, while Redis
 * is a direct child tracked by its pid. Both keep their port and folder across a stop and a new
 * start, so a URL handed out earlier stays valid.
 */
#include "support/ServiceProcesses.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace halvex::test {

namespace {

namespace fs = std::filesystem;

// The user servers run as: this process's own, or "nobody" when this process is root.
struct RunAs {
    // When false, the child keeps the current user and the ids below are not used.
    bool drop = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

// PostgreSQL refuses to run as root, hence the switch to another user. If the account lookup finds
// nothing, drop stays false and the user is not changed.
RunAs Unprivileged() {
    RunAs as;
    if (geteuid() != 0) {
        return as;
    }
    const passwd* pw = getpwnam("nobody");
    if (pw) {
        as.drop = true;
        as.uid = pw->pw_uid;
        as.gid = pw->pw_gid;
    }
    return as;
}

// Starts `args` with stdout and stderr into `logPath`; the child's pid, or -1.
pid_t Spawn(const std::vector<std::string>& args, const std::string& logPath) {
    // Looked up before the fork, because getpwnam is not async-signal-safe.
    const RunAs as = Unprivileged();
    const pid_t pid = fork();
    if (pid != 0) {
        return pid;
    }
    // The child: only async-signal-safe work, then exec. The log is opened as the server's user,
    // who writes to it later too.
    if (as.drop && (setgroups(0, nullptr) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0)) {
        _exit(126);
    }
    // Append mode lets several commands and a running server share one log without overwriting
    // each other's lines.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (log >= 0) {
        dup2(log, STDOUT_FILENO);
        dup2(log, STDERR_FILENO);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    // No PATH search is done, so the first argument must be the program's full path.
    execv(argv[0], argv.data());
    _exit(127);
}

// Waits for the command and returns its exit code; a failed fork or death by a signal gives -1, so
// only 0 means success.
int Run(const std::vector<std::string>& args, const std::string& logPath) {
    const pid_t pid = Spawn(args, logPath);
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

// The last 600 bytes at most; a log that cannot be opened gives an empty string.
std::string Tail(const std::string& path) {
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.size() > 600 ? text.substr(text.size() - 600) : text;
}

// A folder the server's user owns.
std::string MakeDir(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // Replaces the X's in place and creates the folder with access for its owner only, so without
    // the chown below a server running as another user could not enter it.
    if (!mkdtemp(pattern.data())) {
        return {};
    }
    const RunAs as = Unprivileged();
    if (as.drop && chown(pattern.c_str(), as.uid, as.gid) != 0) {
        return {};
    }
    return pattern;
}

// Picks the greatest path in string order among the folders holding both tools, so 16 is taken
// over 15. A missing root folder sets ec and leaves the loop empty, giving an empty result.
std::string FindPostgresBin() {
    const fs::path root = "/usr/lib/postgresql";
    std::error_code ec;
    std::string best;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb") && fs::exists(bin / "pg_ctl") && bin.string() > best) {
            best = bin.string();
        }
    }
    return best;
}

} // namespace

// The address is bound with port 0, so the kernel picks a free port, which getsockname reads back.
// The result is 0 when either call fails. The socket is closed before returning, so the port is
// not reserved for the caller.
int FreeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
        port = ntohs(addr.sin_port);
    }
    close(fd);
    return port;
}

std::unique_ptr<PostgresCluster> PostgresCluster::Start(std::string& error) {
    auto cluster = std::unique_ptr<PostgresCluster>(new PostgresCluster());
    cluster->m_bin = FindPostgresBin();
    if (cluster->m_bin.empty()) {
        error =
            "PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb; scripts/setup installs it)";
        return nullptr;
    }
    cluster->m_dir = MakeDir("halvex-pg");
    if (cluster->m_dir.empty()) {
        error = "cannot make a folder for the cluster";
        return nullptr;
    }
    const std::string data = cluster->m_dir + "/data";
    const std::string log = cluster->m_dir + "/log";
    // initdb takes a second or two: a cluster made once is copied for every later test.
    const std::string cache =
        (fs::temp_directory_path() / ("halvex-pg-template-" + std::to_string(geteuid()) + "-" +
                                      fs::path(cluster->m_bin).parent_path().filename().string()))
            .string();
    // The template's name holds the user id and the version folder, such as
    // halvex-pg-template-0-16, because a data folder only works with its own major version. A
    // failed copy may leave part of the data behind, which is removed so that initdb finds no
    // leftovers.
    if (!fs::exists(cache + "/PG_VERSION") || Run({"/bin/cp", "-a", cache, data}, log) != 0) {
        fs::remove_all(data);
        // The user name and the password-free login match what Url() hands out.
        if (Run({cluster->m_bin + "/initdb", "-D", data, "-U", "halvex", "-A", "trust", "-E", "UTF8",
                 "--no-sync", "--no-instructions"},
                log) != 0) {
            error = "initdb failed: " + Tail(log);
            return nullptr;
        }
        // Publish a copy for the next tests (a rename, so a half-written template is never seen).
        const std::string partial = cluster->m_dir + "/template";
        // Copied before the first launch, so the template holds a cluster that has never run.
        if (Run({"/bin/cp", "-a", data, partial}, log) == 0) {
            std::error_code ec;
            // The error is ignored: if another test has already published a template the rename
            // fails, and this copy goes away with the cluster's folder.
            fs::rename(partial, cache, ec);
        }
    }
    // Another process can take the port between the probe and the launch, so each attempt asks for
    // a new one.
    for (int attempt = 0; attempt < 3 && !cluster->m_running; ++attempt) {
        cluster->m_port = FreeLoopbackPort();
        cluster->m_running = cluster->Launch();
    }
    if (!cluster->m_running) {
        // The log is read before returning, since destroying the cluster deletes its folder.
        error = "the cluster did not start: " + Tail(log);
        return nullptr;
    }
    return cluster;
}

bool PostgresCluster::Launch() {
    // The Unix socket is put in the cluster's own folder, so neither write access to the system's
    // socket folder nor a unique name there is needed.
    const std::string options = "-p " + std::to_string(m_port) + " -k " + m_dir +
                                " -c listen_addresses=127.0.0.1 -c max_connections=200";
    // With -w, pg_ctl returns only once the server is ready or 60 s have passed, so success means
    // it can be connected to.
    return Run({m_bin + "/pg_ctl", "-D", m_dir + "/data", "-l", m_dir + "/log", "-o", options, "-w", "-t",
                "60", "start"},
               m_dir + "/log") == 0;
}

// Immediate mode skips the shutdown checkpoint, so the next start goes through crash recovery. The
// data folder stays for Resume.
void PostgresCluster::Stop() {
    if (m_running) {
        Run({m_bin + "/pg_ctl", "-D", m_dir + "/data", "-m", "immediate", "-w", "stop"}, m_dir + "/log");
        m_running = false;
    }
}

bool PostgresCluster::Resume(std::string& error) {
    m_running = Launch();
    if (!m_running) {
        error = "the cluster did not start again: " + Tail(m_dir + "/log");
    }
    return m_running;
}

// The server is stopped before its files are deleted; a cluster whose start failed early has only
// the folder to remove.
PostgresCluster::~PostgresCluster() {
    if (m_running) {
        Run({m_bin + "/pg_ctl", "-D", m_dir + "/data", "-m", "immediate", "-w", "stop"}, m_dir + "/log");
    }
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

std::string PostgresCluster::Url(const std::string& database) const {
    return "postgresql://halvex@127.0.0.1:" + std::to_string(m_port) + "/" + database;
}

// Connects to the postgres database, which initdb creates, because a connection needs an existing
// one. The double quotes keep upper-case letters in the name.
bool PostgresCluster::CreateDatabase(const std::string& name, std::string& error) const {
    PGconn* conn = PQconnectdb(Url("postgres").c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* r = PQexec(conn, ("CREATE DATABASE \"" + name + "\"").c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        if (!ok) {
            // Copied into the string before PQclear frees the result that owns the text.
            error = PQresultErrorMessage(r);
        }
        PQclear(r);
    } else {
        error = PQerrorMessage(conn);
    }
    // Needed after a failed connection too, as libpq still allocated the object.
    PQfinish(conn);
    return ok;
}

std::unique_ptr<RedisServer> RedisServer::Start(std::string& error) {
    auto server = std::unique_ptr<RedisServer>(new RedisServer());
    if (!fs::exists("/usr/bin/redis-server")) {
        error = "redis-server is not installed (scripts/setup installs it)";
        return nullptr;
    }
    server->m_dir = MakeDir("halvex-redis");
    server->m_port = FreeLoopbackPort();
    if (server->m_dir.empty() || !server->Launch(error)) {
        return nullptr;
    }
    return server;
}

bool RedisServer::Launch(std::string& error) {
    const std::string log = m_dir + "/log";
    // Staying in the foreground keeps the server a direct child, so m_pid is its own pid and
    // waitpid can see it end.
    m_pid = Spawn({"/usr/bin/redis-server", "--port", std::to_string(m_port), "--bind", "127.0.0.1", "--save",
                   "", "--appendonly", "no", "--dir", m_dir, "--daemonize", "no"},
                  log);
    // Ready when it accepts a connection.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(static_cast<std::uint16_t>(m_port));
        const bool up = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
        close(fd);
        if (up) {
            return true;
        }
        // An early exit, such as on a taken port, ends the wait at once. The child is reaped here,
        // and m_pid is cleared so that Kill() does not signal a pid that may since belong to
        // another process.
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error = "redis-server did not start: " + Tail(log);
    return false;
}

void RedisServer::Kill() {
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        // Waiting for the end matters to Restart, which launches on the same port right
        // afterwards.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }
}

bool RedisServer::Restart(std::string& error) {
    Kill();
    return Launch(error);
}

RedisServer::~RedisServer() {
    Kill();
    if (!m_dir.empty()) {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
}

std::string RedisServer::Url() const {
    return "redis://127.0.0.1:" + std::to_string(m_port);
}

} // namespace halvex::test
