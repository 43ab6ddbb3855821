/*
 * Assembles the HTTP game server and takes it apart again. Start checks the configuration, opens
 * the storage, puts the service on top of it, builds the routes, and then starts the worker pool
 * and the HTTP front that is given both; a failing step returns null and sets the error. Stop
 * works in the opposite direction, so that a layer goes only after those using it. Port, BaseUrl
 * and OpenConnections ask the front, so they belong between Start and Stop.
 */
#include "server/GameServer.h"

#include "server/GameService.h"
#include "server/HttpFront.h"
#include "server/ServerLog.h"
#include "server/StaticFiles.h"
#include "server/Storage.h"
#include "server/WorkPool.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace halvex::server {

namespace {

// The web game's program and data package are tens of megabytes.
constexpr std::size_t kMaxWebFileBytes = 256u << 20;

// hardware_concurrency may return 0 when the count is unknown; the floor of 1 keeps the thread
// counts derived from it above zero.
std::size_t Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Every connection is a descriptor; keep a few for the database, its journal and the log.
std::size_t ConnectionsForTheMachine() {
    // The soft limit counts: 1024 gives 1024 - 64 = 960 connections. At 80 or below the answer is
    // 16, which also keeps the unsigned subtraction from wrapping. With no limit, or when it
    // cannot be read, 10000 is used.
    rlimit limit{};
    constexpr rlim_t kReserve = 64;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 10000;
    }
    return limit.rlim_cur > kReserve + 16 ? static_cast<std::size_t>(limit.rlim_cur - kReserve) : 16;
}

} // namespace

// Members are destroyed in reverse order: the precompress thread is joined first, then front,
// pool, service and storage go. Start relies on this when it returns early, so a new member
// belongs after whatever it uses.
struct GameServer::Impl {
    ServerConfig config;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<GameService> service;
    std::unique_ptr<WorkPool> pool;
    std::unique_ptr<HttpFront> front;
    std::jthread precompress; ///< compresses the web game's files once at start (joined when it goes)
    std::mutex stopMutex;
    bool stopped = false;
};

GameServer::GameServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GameServer::~GameServer() {
    Stop();
}

std::unique_ptr<GameServer> GameServer::Start(const ServerConfig& config, std::string& error) {
    // Checked before anything is opened, so a bad route is refused without touching the database.
    if (!CheckRoutes(config.analyticsPath, config.staticMounts, error)) {
        return nullptr;
    }
    std::error_code ec;
    if (!config.webDirectory.empty() && !std::filesystem::is_directory(config.webDirectory, ec)) {
        error = "the web game folder " + config.webDirectory + " is not a folder";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    impl->config = config;
    const std::size_t storageThreads =
        config.storageThreads ? config.storageThreads : std::max<std::size_t>(2, Cores());
    std::string backends;
    // A database connection for every storage thread: none waits for another's connection.
    impl->storage =
        OpenStorage({config.dbPath, config.ranksUrl, config.rebuildRanks, storageThreads}, error, backends);
    if (!impl->storage) {
        return nullptr;
    }
    impl->service = std::make_unique<GameService>(*impl->storage);
    std::vector<Route> routes = ServiceRoutes(*impl->service, config.analyticsPath, config.staticMounts);
    if (!config.webDirectory.empty()) {
        // Last: every path the endpoints above do not take is a file of the game.
        StaticFilesDef web;
        web.root = config.webDirectory;
        web.maxFileBytes = kMaxWebFileBytes;
        web.indexFiles = {"index.html", "halvex.html"};
        web.compress = true;
        auto files = std::make_shared<StaticFiles>(std::move(web));
        routes.push_back({"/", true, true, [files](const Request& r) {
                              return files->Get(r.rest, r.acceptsGzip, r.ifNoneMatch);
                          }});
        // The first player would otherwise wait for the program and data package to be compressed.
        impl->precompress = std::jthread([files] {
            const auto start = std::chrono::steady_clock::now();
            const std::size_t count = files->Precompress();
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - start);
            ServerLogWrite(ServerLogLevel::Info, "server: the web game's files are compressed (" +
                                                     std::to_string(count) + " files, " +
                                                     std::to_string(ms.count()) + " ms)");
        });
    }

    impl->pool = std::make_unique<WorkPool>(storageThreads,
                                            config.storageQueue ? config.storageQueue : 64 * storageThreads);
    HttpOptions options;
    options.host = config.listenHost;
    options.port = config.port;
    options.ioThreads = config.ioThreads ? config.ioThreads : Cores();
    options.maxConnections = config.maxConnections ? config.maxConnections : ConnectionsForTheMachine();
    options.limits = config.limits;
    options.corsOrigins = config.corsOrigins;
    // If the front fails to start, impl is destroyed on return, and that waits for the
    // precompression to run to its end, since its thread takes no stop token.
    impl->front = HttpFront::Start(options, std::move(routes), *impl->pool, error);
    if (!impl->front) {
        return nullptr;
    }
    ServerLogWrite(ServerLogLevel::Info, "server: listening on " + config.listenHost + ":" +
                                             std::to_string(impl->front->Port()) + " with " + backends +
                                             "; " + std::to_string(options.ioThreads) + " I/O and " +
                                             std::to_string(storageThreads) + " storage threads, up to " +
                                             std::to_string(options.maxConnections) + " connections");
    // The constructor is private, so std::make_unique cannot reach it. Moving impl moves just the
    // pointer: the references to storage and pool handed out above stay valid.
    return std::unique_ptr<GameServer>(new GameServer(std::move(impl)));
}

int GameServer::Port() const {
    return m_impl->front->Port();
}

std::string GameServer::BaseUrl() const {
    const std::string& host = m_impl->config.listenHost;
    const bool any = host.empty() || host == "0.0.0.0" || host == "::";
    return "http://" + (any ? std::string("127.0.0.1") : host) + ":" + std::to_string(Port());
}

std::size_t GameServer::OpenConnections() const {
    return m_impl->front->OpenConnections();
}

void GameServer::Stop() {
    // Held to the end, so a second caller, such as the destructor, returns only after the first
    // has finished stopping.
    std::lock_guard lock(m_impl->stopMutex);
    if (m_impl->stopped) {
        return;
    }
    m_impl->stopped = true;
    // The front first (no new work), then the pool finishes what it was given, then the storage.
    m_impl->front->Stop();
    m_impl->pool->Stop();
    if (m_impl->precompress.joinable()) {
        m_impl->precompress.join();
    }
    // The order matters: the front was given the routes, whose handlers use the service, and the
    // service refers to the storage. Flush is the last use of the storage, which is closed even
    // when the flush fails.
    m_impl->front.reset();
    m_impl->service.reset();
    if (m_impl->storage && !m_impl->storage->Flush()) {
        ServerLogWrite(ServerLogLevel::Error,
                       "server: the final checkpoint failed; the journal keeps every write");
    }
    m_impl->storage.reset();
    ServerLogWrite(ServerLogLevel::Info, "server: stopped");
}

} // namespace halvex::server
