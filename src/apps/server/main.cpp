// halvex-server: the game server program (rankings, racing records, analytics collector).

#include "halvex/BuildVersion.h"
#include "server/GameServer.h"
#include "server/ServerLog.h"

#include "engine/core/Log.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage = R"(usage: halvex-server [options]
  --listen HOST:PORT      address to serve on (default 127.0.0.1:8610; port 0 picks a free one)
  --db PATH|URL           the SQLite database (created when missing; default halvex-server.db),
                          or a PostgreSQL database: postgresql://USER@HOST:PORT/DBNAME
  --memory                keep everything in memory instead (nothing survives a restart)
  --ranks redis://HOST:PORT[/DB]
                          keep the rankings in Redis, shared by every server of one PostgreSQL
                          database (without it one server keeps them in its own memory)
  --rebuild-ranks         rebuild the Redis rankings from the database at start
  --analytics-path PATH   where analytics records are posted (default /analytics)
  --log-level LEVEL       debug, info (default), warning or error
  --version               print the version and the build's commit
  --help                  this text
The server stops cleanly on SIGTERM or SIGINT: requests in flight finish, then the database is closed.
)";

bool SplitListen(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    host = text.substr(0, colon);
    char* end = nullptr;
    const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (end == text.c_str() + colon + 1 || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    halvex::server::ServerConfig config;
    config.port = 8610;
    config.dbPath = "halvex-server.db";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](const char* name) -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "halvex-server: %s needs a value\n%s", name, kUsage);
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--version") {
            std::printf("halvex-server %s (commit %s)\n", kHalvexVersion, kHalvexCommit);
            return 0;
        } else if (arg == "--listen") {
            if (!SplitListen(value("--listen"), config.listenHost, config.port)) {
                std::fprintf(stderr, "halvex-server: --listen wants HOST:PORT\n");
                return 2;
            }
        } else if (arg == "--db") {
            config.dbPath = value("--db");
            if (config.dbPath.empty()) {
                std::fprintf(stderr, "halvex-server: --db wants a path (or use --memory)\n");
                return 2;
            }
        } else if (arg == "--memory") {
            config.dbPath.clear();
        } else if (arg == "--ranks") {
            config.ranksUrl = value("--ranks");
        } else if (arg == "--rebuild-ranks") {
            config.rebuildRanks = true;
        } else if (arg == "--analytics-path") {
            config.analyticsPath = value("--analytics-path");
        } else if (arg == "--log-level") {
            halvex::server::ServerLogLevel level{};
            if (!halvex::server::ParseServerLogLevel(value("--log-level"), level)) {
                std::fprintf(stderr, "halvex-server: --log-level wants debug, info, warning or error\n");
                return 2;
            }
            halvex::server::SetServerLogLevel(level);
        } else {
            std::fprintf(stderr, "halvex-server: unknown option %s\n%s", argv[i], kUsage);
            return 2;
        }
    }

    // Block the stop signals before any thread starts, so every thread inherits the mask and
    // only sigwait below receives them: no work happens inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
    auto server = halvex::server::GameServer::Start(config, error);
    if (!server) {
        engine::Log::Error("halvex-server: " + error);
        return 1;
    }
    int signal = 0;
    sigwait(&stopSignals, &signal);
    engine::Log::Info(std::string("halvex-server: ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                      ", stopping");
    server->Stop();
    return 0;
}
