#include "server/GameServer.h"

#include "server/GameService.h"
#include "server/ServerLog.h"
#include "server/StaticFiles.h"
#include "server/Storage.h"
#include "server/Validation.h"
#include "server/protocol/MessageId.h"

#include "engine/core/Log.h"

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace halvex::server {

namespace {

std::atomic<ServerLogLevel> g_level{ServerLogLevel::Info};

// Set by a handler that has logged its own outcome, so the access logger does not repeat it.
thread_local bool t_logged = false;

bool Enabled(ServerLogLevel level) {
    return level >= g_level.load(std::memory_order_relaxed);
}

void Write(ServerLogLevel level, const std::string& text) {
    if (!Enabled(level)) {
        return;
    }
    switch (level) {
    case ServerLogLevel::Debug:
    case ServerLogLevel::Info:
        engine::Log::Info(text);
        break;
    case ServerLogLevel::Warning:
        engine::Log::Warning(text);
        break;
    case ServerLogLevel::Error:
        engine::Log::Error(text);
        break;
    }
}

// Request text in a log line: control characters would let a client forge lines, and length is capped.
std::string Printable(std::string_view text) {
    constexpr std::size_t kMax = 300;
    std::string out;
    out.reserve(std::min(text.size(), kMax));
    for (char c : text.substr(0, kMax)) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(u < 0x20 || u == 0x7F ? '?' : c);
    }
    if (text.size() > kMax) {
        out += "...";
    }
    return out;
}

void Send(const Reply& reply, httplib::Response& res) {
    res.status = reply.status;
    if (!reply.reason.empty()) {
        const ServerLogLevel level = reply.status >= 500 ? ServerLogLevel::Error
                                     : reply.routine     ? ServerLogLevel::Info
                                                         : ServerLogLevel::Warning;
        Write(level, "server: refused (" + std::to_string(reply.status) + "): " + Printable(reply.reason));
        t_logged = true;
    }
    res.set_content(reply.body, reply.contentType.c_str());
}

// After the listening socket is closed, workers still wait on idle keep-alive connections for up to
// the keep-alive time-out. Shutting down the reading side of every connection accepted on `port`
// ends those waits at once; a reply being written still goes out.
void EndIdleConnections(int port) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        int fd = -1;
        const std::string name = entry.path().filename().string();
        if (std::from_chars(name.data(), name.data() + name.size(), fd).ec != std::errc()) {
            continue;
        }
        int type = 0;
        socklen_t typeLength = sizeof(type);
        sockaddr_storage local{};
        socklen_t localLength = sizeof(local);
        sockaddr_storage peer{};
        socklen_t peerLength = sizeof(peer);
        if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &typeLength) != 0 || type != SOCK_STREAM ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0 ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
            continue;
        }
        const int localPort =
            local.ss_family == AF_INET    ? ntohs(reinterpret_cast<sockaddr_in*>(&local)->sin_port)
            : local.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6*>(&local)->sin6_port)
                                          : -1;
        if (localPort == port) {
            shutdown(fd, SHUT_RD);
        }
    }
}

// A literal text as a regular expression.
std::string RegexEscape(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (std::string_view(".^$|()[]{}*+?\\").find(c) != std::string_view::npos) {
            out.push_back('\\');
        }
        out.push_back(c);
    }
    return out;
}

bool ValidMountPrefix(const std::string& prefix, const ServerConfig& config) {
    return prefix.size() >= 3 && prefix.front() == '/' && prefix.back() == '/' &&
           prefix.find("//") == std::string::npos && prefix.find("/../") == std::string::npos &&
           prefix.find("/./") == std::string::npos &&
           !prefix.starts_with(std::string(protocol::kGameDataPath)) &&
           !prefix.starts_with(config.analyticsPath + "/") && !prefix.starts_with("/health/");
}

std::size_t WorkerCount() {
    // Every keep-alive connection holds a worker while it is open, so leave room beyond the cores.
    const unsigned hw = std::thread::hardware_concurrency();
    return std::max<std::size_t>(16, hw * 4);
}

} // namespace

void SetServerLogLevel(ServerLogLevel level) {
    g_level = level;
    engine::Log::SetConsoleLevel(level == ServerLogLevel::Error     ? engine::LogLevel::Error
                                 : level == ServerLogLevel::Warning ? engine::LogLevel::Warning
                                                                    : engine::LogLevel::Info);
}

ServerLogLevel GetServerLogLevel() {
    return g_level;
}

bool ParseServerLogLevel(std::string_view text, ServerLogLevel& level) {
    if (text == "debug") {
        level = ServerLogLevel::Debug;
    } else if (text == "info") {
        level = ServerLogLevel::Info;
    } else if (text == "warning") {
        level = ServerLogLevel::Warning;
    } else if (text == "error") {
        level = ServerLogLevel::Error;
    } else {
        return false;
    }
    return true;
}

struct GameServer::Impl {
    ServerConfig config;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<GameService> service;
    httplib::Server http;
    std::thread thread;
    int port = 0;
    std::mutex stopMutex;
    bool stopped = false;
};

GameServer::GameServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GameServer::~GameServer() {
    Stop();
}

std::unique_ptr<GameServer> GameServer::Start(const ServerConfig& config, std::string& error) {
    if (config.analyticsPath.empty() || config.analyticsPath.front() != '/' ||
        config.analyticsPath.rfind(std::string(protocol::kGameDataPath), 0) == 0) {
        error = "analytics path must start with '/' and differ from the game-data path";
        return nullptr;
    }
    for (const StaticMount& mount : config.staticMounts) {
        if (!ValidMountPrefix(mount.urlPrefix, config)) {
            error = "static prefix \"" + mount.urlPrefix +
                    "\" must be \"/name/\" and differ from the other endpoints";
            return nullptr;
        }
    }
    auto impl = std::make_unique<Impl>();
    impl->config = config;
    std::string backends;
    impl->storage = OpenStorage({config.dbPath, config.ranksUrl, config.rebuildRanks}, error, backends);
    if (!impl->storage) {
        return nullptr;
    }
    impl->service = std::make_unique<GameService>(*impl->storage);
    GameService& service = *impl->service;
    httplib::Server& http = impl->http;

    const std::size_t workers = WorkerCount();
    http.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    http.set_payload_max_length(limits::kMaxBodyBytes);
    // An idle keep-alive connection holds a worker until this time-out (whole seconds only).
    http.set_keep_alive_timeout(2);
    http.set_keep_alive_max_count(1000);
    // Small replies: without this, Nagle and delayed acknowledgements add 40 ms to requests.
    http.set_tcp_nodelay(true);
    // Address reuse only: the library's default also shares the port (SO_REUSEPORT), which would let
    // a second server start on a busy port silently. The socket is kept to widen its backlog below.
    auto listening = std::make_shared<std::atomic<int>>(-1);
    http.set_socket_options([listening](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
        *listening = sock;
    });
    http.set_read_timeout(5, 0);
    http.set_write_timeout(5, 0);

    http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_logged = false;
        return httplib::Server::HandlerResponse::Unhandled;
    });
    const std::string gamePattern = std::string(protocol::kGameDataPath) + "(\\d{1,9})";
    http.Post(gamePattern.c_str(), [&service](const httplib::Request& req, httplib::Response& res) {
        Send(service.GameData(req.matches[1].str(), req.body), res);
    });
    // Any other key, digits or not, is not ours: a clean 404 with a reason in the log.
    const std::string anyKey = std::string(protocol::kGameDataPath) + "(.*)";
    http.Post(anyKey.c_str(), [&service](const httplib::Request& req, httplib::Response& res) {
        Send(service.GameData(req.matches[1].str(), req.body), res);
    });
    http.Post(config.analyticsPath.c_str(), [&service](const httplib::Request& req, httplib::Response& res) {
        Send(service.Analytics(req.body), res);
    });
    for (const StaticMount& mount : config.staticMounts) {
        auto files = std::make_shared<StaticFiles>(mount.directory);
        const std::string pattern = RegexEscape(mount.urlPrefix) + "(.*)";
        http.Get(pattern.c_str(), [files](const httplib::Request& req, httplib::Response& res) {
            Send(files->Get(req.matches[1].str()), res);
        });
    }
    http.Get("/health",
             [&service](const httplib::Request&, httplib::Response& res) { Send(service.Health(), res); });
    http.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        if (res.status >= 400 && !t_logged) {
            Write(ServerLogLevel::Warning, "server: refused (" + std::to_string(res.status) +
                                               "): " + Printable(req.method + " " + req.path));
        } else if (Enabled(ServerLogLevel::Debug)) {
            Write(ServerLogLevel::Debug, "server: " + Printable(req.method + " " + req.path) + " " +
                                             std::to_string(res.status) + " (" +
                                             std::to_string(req.body.size()) + " -> " +
                                             std::to_string(res.body.size()) + " bytes)");
        }
        t_logged = false;
    });

    if (config.port == 0) {
        impl->port = http.bind_to_any_port(config.listenHost.c_str());
    } else {
        impl->port = http.bind_to_port(config.listenHost.c_str(), config.port) ? config.port : -1;
    }
    if (impl->port <= 0) {
        error = "cannot listen on " + config.listenHost + ":" + std::to_string(config.port);
        return nullptr;
    }
    // The library listens with a backlog of 5: clients connecting at once beyond that lose their
    // SYN and retry a second later. Listening again on the bound socket raises the backlog.
    if (*listening >= 0) {
        ::listen(*listening, SOMAXCONN);
    }
    impl->thread = std::thread([&http] { http.listen_after_bind(); });
    // Stop() must not race the accept loop's start, so wait until it runs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!http.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Write(ServerLogLevel::Info, "server: listening on " + config.listenHost + ":" +
                                    std::to_string(impl->port) + " with " + backends);
    return std::unique_ptr<GameServer>(new GameServer(std::move(impl)));
}

int GameServer::Port() const {
    return m_impl->port;
}

std::string GameServer::BaseUrl() const {
    const std::string& host = m_impl->config.listenHost;
    const bool any = host.empty() || host == "0.0.0.0" || host == "::";
    return "http://" + (any ? std::string("127.0.0.1") : host) + ":" + std::to_string(m_impl->port);
}

void GameServer::Stop() {
    std::lock_guard lock(m_impl->stopMutex);
    if (m_impl->stopped) {
        return;
    }
    m_impl->stopped = true;
    // stop() closes the socket; the accept loop then waits for the requests in flight to finish.
    m_impl->http.stop();
    EndIdleConnections(m_impl->port);
    if (m_impl->thread.joinable()) {
        m_impl->thread.join();
    }
    m_impl->service.reset();
    if (m_impl->storage && !m_impl->storage->Flush()) {
        Write(ServerLogLevel::Error, "server: the final checkpoint failed; the journal keeps every write");
    }
    m_impl->storage.reset();
    Write(ServerLogLevel::Info, "server: stopped");
}

} // namespace halvex::server
