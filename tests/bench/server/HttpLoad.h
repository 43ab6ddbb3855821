#pragma once

// A load of HTTP POSTs from concurrent keep-alive clients on loopback, for the server benchmarks.

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace halvex::bench {

/// The `p` quantile (0..1) of `values` (reordered).
inline double Percentile(std::vector<double>& values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(at), values.end());
    return values[at];
}

/// Each iteration: `clients` threads, each with its own keep-alive connection to one of `ports`
/// (in turn), send `requests / clients` POSTs of `body(client, i)` to `path`, all started at once.
/// Items are requests; the counters are p50, p99 and max in milliseconds, and the failures (the
/// first one is printed).
inline void PostLoad(benchmark::State& state, const std::vector<int>& ports, int clients,
                     const std::string& path, const std::function<std::string(int client, int i)>& body,
                     int requests) {
    const int perClient = requests / clients;
    std::vector<double> latencies;
    std::atomic<std::int64_t> failed{0};
    for (auto _ : state) {
        std::vector<std::vector<double>> times(static_cast<std::size_t>(clients));
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                httplib::Client client("127.0.0.1", ports[static_cast<std::size_t>(c) % ports.size()]);
                client.set_keep_alive(true);
                client.set_tcp_nodelay(true);
                std::vector<std::string> bodies;
                for (int i = 0; i < perClient; ++i) {
                    bodies.push_back(body(c, i));
                }
                std::vector<double>& mine = times[static_cast<std::size_t>(c)];
                mine.reserve(bodies.size());
                ++ready;
                while (!go) {
                    std::this_thread::yield();
                }
                for (const std::string& text : bodies) {
                    const auto t0 = std::chrono::steady_clock::now();
                    auto res = client.Post(path.c_str(), text, "application/octet-stream");
                    mine.push_back(
                        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                            .count());
                    if ((!res || res->status != 200) && failed++ == 0) {
                        std::fprintf(stderr, "bench: request failed after %.1f ms: %s\n", mine.back(),
                                     res ? std::to_string(res->status).c_str()
                                         : httplib::to_string(res.error()).c_str());
                    }
                }
            });
        }
        while (ready < clients) {
            std::this_thread::yield();
        }
        const auto start = std::chrono::steady_clock::now();
        go = true;
        for (std::thread& t : threads) {
            t.join();
        }
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        for (const auto& v : times) {
            latencies.insert(latencies.end(), v.begin(), v.end());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * perClient * clients);
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["max_ms"] =
        latencies.empty() ? 0.0 : *std::max_element(latencies.begin(), latencies.end());
    state.counters["failures"] = static_cast<double>(failed.load());
}

} // namespace halvex::bench
