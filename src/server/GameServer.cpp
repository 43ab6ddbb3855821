#include "server/GameServer.h"

#include "server/GameService.h"
#include "server/HttpFront.h"
#include "server/ServerLog.h"
#include "server/Storage.h"
#include "server/WorkPool.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <thread>

namespace halvex::server {

namespace {

std::size_t Cores() {
    return std::max(1u, std::thread::hardware_concurrency());
}

// Every connection is a descriptor; keep a few for the database, its journal and the log.
std::size_t ConnectionsForTheMachine() {
    rlimit limit{};
    constexpr rlim_t kReserve = 64;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return 10000;
    }
    return limit.rlim_cur > kReserve + 16 ? static_cast<std::size_t>(limit.rlim_cur - kReserve) : 16;
}

} // namespace

struct GameServer::Impl {
    ServerConfig config;
    std::unique_ptr<Storage> storage;
    std::unique_ptr<GameService> service;
    std::unique_ptr<WorkPool> pool;
    std::unique_ptr<HttpFront> front;
    std::mutex stopMutex;
    bool stopped = false;
};

GameServer::GameServer(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

GameServer::~GameServer() {
    Stop();
}

std::unique_ptr<GameServer> GameServer::Start(const ServerConfig& config, std::string& error) {
    if (!CheckRoutes(config.analyticsPath, config.staticMounts, error)) {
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

    impl->pool = std::make_unique<WorkPool>(storageThreads,
                                            config.storageQueue ? config.storageQueue : 64 * storageThreads);
    HttpOptions options;
    options.host = config.listenHost;
    options.port = config.port;
    options.ioThreads = config.ioThreads ? config.ioThreads : Cores();
    options.maxConnections = config.maxConnections ? config.maxConnections : ConnectionsForTheMachine();
    options.limits = config.limits;
    impl->front = HttpFront::Start(options, std::move(routes), *impl->pool, error);
    if (!impl->front) {
        return nullptr;
    }
    ServerLogWrite(ServerLogLevel::Info, "server: listening on " + config.listenHost + ":" +
                                             std::to_string(impl->front->Port()) + " with " + backends +
                                             "; " + std::to_string(options.ioThreads) + " I/O and " +
                                             std::to_string(storageThreads) + " storage threads, up to " +
                                             std::to_string(options.maxConnections) + " connections");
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
    std::lock_guard lock(m_impl->stopMutex);
    if (m_impl->stopped) {
        return;
    }
    m_impl->stopped = true;
    // The front first (no new work), then the pool finishes what it was given, then the storage.
    m_impl->front->Stop();
    m_impl->pool->Stop();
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
