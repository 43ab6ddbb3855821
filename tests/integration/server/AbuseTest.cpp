// The halvex-server program under an ordinary afternoon on the open internet: hundreds of clients
// trickling one byte a second into request heads and bodies and thousands holding idle
// connections, while a good client plays. The good client must not notice; afterwards the server
// must be back where it started.

#include "protocol/ByteMap.h"
#include "protocol/Nrbf.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kTricklers = 300; // half into heads, half into bodies
constexpr int kIdle = 5000;
constexpr auto kGoodClientTime = 12s;

std::string Path(int key) {
    return "/gamestatic.asmx/GameStaticData" + std::to_string(key);
}

std::string Mapped(std::string text) {
    halvex::protocol::MapSend(std::span<char>(text));
    return text;
}

// The server's resident memory in KiB, from /proc.
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:")) {
            return std::atol(line.c_str() + 6);
        }
    }
    return -1;
}

// The server's open sockets (listening one included), from /proc.
int OpenSockets(pid_t pid) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        if (std::filesystem::read_symlink(entry.path(), ec).string().starts_with("socket:")) {
            ++n;
        }
    }
    return n;
}

int Connect(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The bad clients, on one thread: each connection the server closes is opened again, so the
// abuse lasts until Stop.
class Abusers {
public:
    explicit Abusers(int port) : m_port(port) {
        m_thread = std::thread([this] { Run(); });
    }
    ~Abusers() { Stop(); }

    void Stop() {
        m_stop = true;
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }
    bool Ready() const { return m_ready; }
    int Reconnects() const { return m_reconnects; }
    int Failures() const { return m_failures; }

private:
    enum class Kind { Head, Body, Idle };
    struct Conn {
        int fd = -1;
        Kind kind = Kind::Idle;
    };

    bool Open(Conn& c) {
        c.fd = Connect(m_port);
        if (c.fd < 0) {
            ++m_failures;
            return false;
        }
        // The head tricklers start a request and never finish its head; the body tricklers
        // declare a 12 KB upload and never finish it.
        const std::string start =
            c.kind == Kind::Head ? "POST " + Path(20009) + " HTTP/1.1\r\nHost: t\r\nX-Slow: "
            : c.kind == Kind::Body
                ? "POST " + Path(20009) + " HTTP/1.1\r\nHost: t\r\nContent-Length: 12000\r\n\r\n"
                : "";
        if (!start.empty()) {
            send(c.fd, start.data(), start.size(), MSG_NOSIGNAL);
        }
        return true;
    }

    void Run() {
        std::vector<Conn> conns(kTricklers + kIdle);
        for (std::size_t i = 0; i < conns.size(); ++i) {
            conns[i].kind = i < kTricklers / 2 ? Kind::Head : i < kTricklers ? Kind::Body : Kind::Idle;
            Open(conns[i]);
        }
        m_ready = true;
        auto nextByte = Clock::now();
        std::vector<pollfd> polled(conns.size());
        while (!m_stop) {
            if (Clock::now() >= nextByte) {
                nextByte += 1s;
                for (std::size_t i = 0; i < kTricklers; ++i) {
                    if (conns[i].fd >= 0) {
                        send(conns[i].fd, "a", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
            }
            for (std::size_t i = 0; i < conns.size(); ++i) {
                polled[i] = {conns[i].fd, POLLIN, 0};
            }
            if (poll(polled.data(), polled.size(), 100) <= 0) {
                continue;
            }
            for (std::size_t i = 0; i < conns.size(); ++i) {
                if (polled[i].revents == 0) {
                    continue;
                }
                char buffer[1024];
                const ssize_t n = recv(conns[i].fd, buffer, sizeof(buffer), MSG_DONTWAIT);
                if (n <= 0) { // closed by the server: come back
                    close(conns[i].fd);
                    ++m_reconnects;
                    Open(conns[i]);
                }
            }
        }
        for (Conn& c : conns) {
            if (c.fd >= 0) {
                close(c.fd);
            }
        }
    }

    int m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_ready{false};
    std::atomic<int> m_reconnects{0};
    std::atomic<int> m_failures{0};
    std::thread m_thread;
};

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

template <typename Predicate>
bool WaitFor(Predicate done, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

TEST(ServerUnderAbuse, SlowAndIdleClientsDoNotStallAGoodClient) {
    // This process holds every bad connection's other end.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    constexpr rlim_t kNeeded = kTricklers + kIdle + 200;
    if (limit.rlim_cur < kNeeded) {
        GTEST_SKIP() << "the open-file limit is " << limit.rlim_cur << " (ulimit -n), this test needs "
                     << kNeeded;
    }

    const auto dir = std::filesystem::temp_directory_path() / ("halvex-abuse-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    halvex::test::ServerProcess server(HALVEX_SERVER_EXE, {"--db", (dir / "server.db").string()});
    ASSERT_GT(server.Port(), 0) << server.Log();

    httplib::Client good("127.0.0.1", server.Port());
    good.set_keep_alive(true);
    good.set_tcp_nodelay(true);
    const std::vector<std::uint8_t> run = halvex::protocol::WriteNrbf(Tumbrax::GameShadow{
        "com.halvex.game", "good", 4, 1, 1, 1, 3000, std::vector<Tumbrax::AFrameDate>(600)});
    const std::string upload(run.begin(), run.end());
    ASSERT_GE(upload.size(), 12'000u);
    const std::string quest = Mapped(R"({"KindID":4,"Machine":"good","rankType":1})");
    auto play = [&](int i, std::vector<double>& latencies) {
        const std::string score =
            Mapped(R"({"KindID":4,"Machine":"good","NickName":"Good","RankType":1,"Num":)" +
                   std::to_string(i) + "}");
        int failures = 0;
        for (const std::string* body : {&upload, &score, &quest}) {
            const int key = body == &upload ? 20009 : body == &score ? 20005 : 20006;
            const auto t0 = Clock::now();
            auto res = good.Post(Path(key).c_str(), *body, "application/octet-stream");
            latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            failures += res && res->status == 200 ? 0 : 1;
        }
        return failures;
    };
    std::vector<double> warmup;
    for (int i = 0; i < 50; ++i) {
        ASSERT_EQ(play(i, warmup), 0);
    }
    const long memoryBefore = ResidentKiB(server.Pid());
    const int socketsBefore = OpenSockets(server.Pid());

    std::vector<double> latencies;
    int failures = 0;
    int peakSockets = 0;
    long peakMemory = 0;
    {
        Abusers abusers(server.Port());
        ASSERT_TRUE(WaitFor([&] { return abusers.Ready(); }, 30s));
        const auto end = Clock::now() + kGoodClientTime;
        for (int i = 0; Clock::now() < end; ++i) {
            failures += play(1000 + i, latencies);
            if (i % 50 == 0) {
                peakSockets = std::max(peakSockets, OpenSockets(server.Pid()));
                peakMemory = std::max(peakMemory, ResidentKiB(server.Pid()));
            }
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(abusers.Failures(), 0);
        // The tricklers were cut off at their deadlines and came back.
        EXPECT_GE(abusers.Reconnects(), kTricklers);
    }
    EXPECT_EQ(failures, 0);
    EXPECT_GE(peakSockets, kIdle);
    const double p99 = Percentile(latencies, 0.99);
    EXPECT_LT(p99, 50.0) << "p50 " << Percentile(latencies, 0.5) << " ms, max "
                         << *std::max_element(latencies.begin(), latencies.end()) << " ms over "
                         << latencies.size() << " requests";
    std::printf("good client under abuse: %zu requests, p50 %.2f ms, p99 %.2f ms; server peak %d sockets\n",
                latencies.size(), Percentile(latencies, 0.5), p99, peakSockets);

    // The bad clients are gone: the server's sockets fall back and its memory returns.
    EXPECT_TRUE(WaitFor([&] { return OpenSockets(server.Pid()) <= socketsBefore; }, 15s))
        << OpenSockets(server.Pid()) << " sockets open, " << socketsBefore << " before";
    // The memory of thousands of connections is handed back within seconds of their going; what
    // stays is the reactor's per-socket state, kept for reuse, and the pages it shares.
    constexpr long kNearKiB = 8 * 1024;
    WaitFor([&] { return ResidentKiB(server.Pid()) < memoryBefore + kNearKiB; }, 15s);
    const long memoryAfter = ResidentKiB(server.Pid());
    std::printf("server memory: %ld KiB before, %ld KiB at the peak, %ld KiB after\n", memoryBefore,
                peakMemory, memoryAfter);
    EXPECT_LT(memoryAfter, memoryBefore + kNearKiB) << memoryBefore << " KiB before";
    std::vector<double> after;
    EXPECT_EQ(play(0, after), 0);
    EXPECT_EQ(server.Terminate(), 0) << server.Log();
    std::filesystem::remove_all(dir);
}

} // namespace
