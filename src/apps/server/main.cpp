// halvex-server: the game server program (rankings, racing records, analytics collector).

#include "halvex/BuildVersion.h"
#include "server/GameServer.h"
#include "server/ServerLog.h"

#include "engine/core/Log.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <string>
#include <string_view>
#include <sys/resource.h>

namespace {

// Printed to stdout for --help and to stderr after an unknown option or a missing value. The
// default port and database name quoted here are set at the top of main, so the two places must
// change together.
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
  --web DIR               serve the game built for the browser from DIR (build/web/site):
                          open http://HOST:PORT/ to play; gzip-compressed for browsers that take it
  --cors-origin ORIGIN    let pages from ORIGIN (http[s]://HOST[:PORT], exactly as the browser
                          shows it) call the server across origins; repeat for more origins
                          (without it, no cross-origin header is sent)
  --log-level LEVEL       debug, info (default), warning or error
  --threads N             I/O threads serving the connections (default: one per core)
  --storage-threads N     threads doing the storage work (default: one per core, at least 2)
  --max-connections N     open connections at most; when reached, the longest idle one is closed
                          (default: the open-file limit, raised to its hard maximum, less 64)
  --version               print the version and the build's commit
  --help                  this text
Each connection has 5 s to start a request (also the keep-alive time), 10 s for the request head
(at most 8 KiB), and 5 s plus 1 s per 8 KiB for the body (at most 1 MiB); a slow client is answered
408 and closed. When the storage queue is full, requests are answered 503 with Retry-After.
The server stops cleanly on SIGTERM or SIGINT: requests in flight finish, then the database is closed.
)";

// A whole number from 1 to `max`; false for anything else.
bool ParseCount(const char* text, std::size_t max, std::size_t& out) {
    // strtoull reports a bad number in several ways, and each has its own test: an empty text
    // leaves `end` at the start, "12x" leaves it on the x, and an overflow sets errno, which is
    // cleared first because a success does not reset it. The minus sign is tested because strtoull
    // accepts one and wraps the value to a large positive number. With `max` 1024, "0" and "2000"
    // fail on the range. `out` is written only on success.
    char* end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (end == text || *end != '\0' || errno != 0 || text[0] == '-' || value < 1 || value > max) {
        return false;
    }
    out = static_cast<std::size_t>(value);
    return true;
}

// Every connection is a descriptor: take the most the system allows this process.
void RaiseOpenFileLimit() {
    // A process may raise its soft limit up to the hard one without special rights. A failure is
    // ignored and the server goes on with the limit it has. Per the usage text the default for
    // --max-connections follows from this limit, so main calls this before the server starts.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Splits at the last colon, so colons inside the host stay with it: "[::1]:8610" gives host
// "[::1]" and port 8610. An empty host is refused. `host` is already overwritten when a bad port
// makes this return false, so a caller must not go on with the pair after a failure.
bool SplitListen(const std::string& text, std::string& host, int& port) {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return false;
    }
    host = text.substr(0, colon);
    char* end = nullptr;
    // No errno test is needed here: on overflow strtol returns the largest or smallest long, and
    // the range check refuses both. Port 0 passes, as it asks for a free port.
    const long value = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (end == text.c_str() + colon + 1 || *end != '\0' || value < 0 || value > 65535) {
        return false;
    }
    port = static_cast<int>(value);
    return true;
}

} // namespace

// Reads the options from left to right into one config, then starts the server and sleeps until a
// stop signal. A later option overrides an earlier one, so "--memory --db x.db" uses the file. The
// exit code is 2 for a bad command line, 1 when the server cannot start, and 0 after a normal
// stop, --help or --version.
int main(int argc, char** argv) {
    halvex::server::ServerConfig config;
    config.port = 8610;
    config.dbPath = "halvex-server.db";
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Takes the argument after the current option and moves `i` onto it, so the loop does not
        // read the value as an option. It ends the program when there is none, so callers get a
        // real string without a null check.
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
            // An empty path is how the config says "in memory" (--memory clears it), so an empty
            // --db value would drop the database without a word.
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
        } else if (arg == "--web") {
            config.webDirectory = value("--web");
            if (config.webDirectory.empty()) {
                std::fprintf(stderr, "halvex-server: --web wants a folder\n");
                return 2;
            }
        } else if (arg == "--cors-origin") {
            std::string error;
            // Each use adds one more origin to the config, unlike the options that replace a
            // value.
            if (!config.corsOrigins.Add(value("--cors-origin"), error)) {
                std::fprintf(stderr, "halvex-server: --cors-origin: %s\n", error.c_str());
                return 2;
            }
        } else if (arg == "--threads" || arg == "--storage-threads") {
            // Both options share one parser and limit; the reference picks the field to fill.
            std::size_t& count = arg == "--threads" ? config.ioThreads : config.storageThreads;
            // argv[i] is still the option's name when it is passed to `value`, which then advances
            // `i`. That is why the message below finds the name at argv[i - 1].
            if (!ParseCount(value(argv[i]), 1024, count)) {
                std::fprintf(stderr, "halvex-server: %s wants a number from 1 to 1024\n", argv[i - 1]);
                return 2;
            }
        } else if (arg == "--max-connections") {
            if (!ParseCount(value("--max-connections"), 10'000'000, config.maxConnections)) {
                std::fprintf(stderr, "halvex-server: --max-connections wants a number from 1 to 10000000\n");
                return 2;
            }
        } else if (arg == "--log-level") {
            halvex::server::ServerLogLevel level{};
            if (!halvex::server::ParseServerLogLevel(value("--log-level"), level)) {
                std::fprintf(stderr, "halvex-server: --log-level wants debug, info, warning or error\n");
                return 2;
            }
            // Takes effect at once instead of travelling in the config, so the level is already
            // set when the server starts.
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
    // Writing to a connection the client has closed raises SIGPIPE, which by default ends the
    // process. When it is ignored, the write fails with EPIPE instead.
    std::signal(SIGPIPE, SIG_IGN);
    RaiseOpenFileLimit();

    std::string error;
    // Has to come after the signal mask and the file limit are set, since threads inherit the mask
    // of the thread that creates them.
    auto server = halvex::server::GameServer::Start(config, error);
    if (!server) {
        engine::Log::Error("halvex-server: " + error);
        return 1;
    }
    int signal = 0;
    // Holds the main thread here for the whole life of the server. A stop signal that came during
    // the start was blocked and stayed pending, so it is picked up here at once.
    sigwait(&stopSignals, &signal);
    engine::Log::Info(std::string("halvex-server: ") + (signal == SIGTERM ? "SIGTERM" : "SIGINT") +
                      ", stopping");
    // The stop signals are still blocked, so a second Ctrl+C does not cut the shutdown short.
    server->Stop();
    return 0;
}
