/*
 * Runs the server inside the test process and talks to it over loopback sockets, with httplib for
 * ordinary calls and RawHttp where exact bytes, timing or connection state matter. JSON messages
 * pass through Mapped on the way out and Unmapped on the way back, while racing uploads go out
 * just as WriteNrbf produces them. Tests with a database file declare its TempDir before the
 * server, so the server is destroyed before the directory is removed. The last two tests go below
 * GameServer: one builds an HttpFront on its own WorkPool, the other uses CorsOrigins without a
 * socket.
 */
#include "protocol/ByteMap.h"
#include "protocol/Nrbf.h"
#include "server/GameServer.h"
#include "server/HttpFront.h"
#include "server/Storage.h"
#include "server/WorkPool.h"
#include "support/RawHttp.h"
#include "unit/server/Named.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace halvex::server;
using halvex::test::Named;
using halvex_test::RawHttp;
using halvex_test::RawReply;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Requests are the compact JSON text with each byte substituted in place, without the four leading
// bytes that Unmapped skips in replies.
std::string Mapped(const Json& body) {
    std::string text = body.dump();
    halvex::protocol::MapSend(std::span<char>(text));
    return text;
}

// Takes its argument by value because MapRecv rewrites the bytes in place. A reply shorter than
// four bytes gives a null Json, and text that does not parse gives a discarded value, because the
// last argument of parse turns exceptions off.
Json Unmapped(std::string raw) {
    halvex::protocol::MapRecv(std::span<char>(raw));
    return raw.size() >= 4 ? Json::parse(raw.substr(4), nullptr, false) : Json();
}

// The number follows the name directly, so 20006 gives /gamestatic.asmx/GameStaticData20006.
std::string Path(int key) {
    return Named("/gamestatic.asmx/GameStaticData", key);
}

// Leaves the port at the default of ServerConfig, so callers must ask Port() where to connect.
// Returns null when the start fails, which is why callers assert on the result before using it.
std::unique_ptr<GameServer> StartServer(const std::string& db = "",
                                        const std::string& analytics = "/analytics",
                                        const HttpLimits& limits = {}, std::size_t maxConnections = 0) {
    ServerConfig config;
    config.dbPath = db;
    config.analyticsPath = analytics;
    config.limits = limits;
    config.maxConnections = maxConnections;
    config.ioThreads = 2;
    std::string error;
    auto server = GameServer::Start(config, error);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and so does not compile in
    // a function that returns one.
    EXPECT_TRUE(server) << error;
    return server;
}

// A client that sends each request at once (without TCP_NODELAY, headers and body wait on delayed
// acknowledgements for tens of milliseconds).
std::unique_ptr<httplib::Client> Connect(int port) {
    auto client = std::make_unique<httplib::Client>("127.0.0.1", port);
    client->set_tcp_nodelay(true);
    // Successive requests of one client share a connection, so a test also covers what a request
    // leaves behind for the next one.
    client->set_keep_alive(true);
    return client;
}

// Owns a directory under the system's temporary path for the length of a test. The constructor
// deletes whatever already has that name, so tests that may run at the same time need different
// names.
class TempDir {
public:
    explicit TempDir(const std::string& name) : m_path(std::filesystem::temp_directory_path() / name) {
        // Files left by an aborted run must go first, or their old rows would change the ranks and
        // counts a test expects.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

TEST(GameServerHttp, ServesTheGameEndpointAnalyticsAndHealth) {
    // The analytics path differs from the helper's default, so the upload below succeeds only if
    // the route is taken from the configuration.
    auto server = StartServer("", "/ic/collect");
    ASSERT_TRUE(server);
    EXPECT_GT(server->Port(), 0);
    EXPECT_EQ(server->BaseUrl(), Named("http://127.0.0.1:", server->Port()));
    auto connection = Connect(server->Port());
    httplib::Client& client = *connection;

    auto res =
        client.Post(Path(20008).c_str(), Mapped({{"KindID", 4}, {"Machine", "m1"}, {"NickName", "Zed"}}),
                    "application/octet-stream");
    // The result is empty when the exchange itself failed, so it has to be asserted before the
    // status is read.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(Unmapped(res->body)["NickName"], "Zed");

    res =
        client.Post("/ic/collect", Mapped({{"MainKey", "GameLogin"}, {"Dic", Json::object()}}), "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    res = client.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->body, "ok\nrecords: sqlite in memory: ok"); // the verdict, then each backend

    res = client.Post("/elsewhere", "x", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    // The path has the right form but names a message number without a handler; it gets the same
    // 404 as a foreign path.
    res = client.Post(Path(20099).c_str(), "x", "text/plain");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 404);
    res = client.Get(Path(20006).c_str());
    ASSERT_TRUE(res);
    // Only a refusal is required here; the exact 405 and its Allow header are checked in
    // MethodsPathsAndBodyFraming.
    EXPECT_GE(res->status, 400);
}

TEST(GameServerHttp, OversizedAndBrokenBodiesAreRefusedAndServingGoesOn) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    auto connection = Connect(server->Port());
    httplib::Client& client = *connection;
    // 1024 * 1024 + 1 is 1,048,577 bytes, one more than 1 MiB.
    auto res =
        client.Post(Path(20006).c_str(), std::string(1024 * 1024 + 1, 'x'), "application/octet-stream");
    if (res) { // the server may close the connection before the client finishes sending
        EXPECT_EQ(res->status, 413);
    }
    res = client.Post(Path(20009).c_str(), "\x00\x01garbage", "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400);
    // A fresh connection keeps this check independent of the state the refused requests left on
    // the old one. The temporary client may go at the end of the statement because the result owns
    // its response.
    res = Connect(server->Port())
              ->Post(Path(20006).c_str(), Mapped({{"KindID", 4}, {"Machine", "m1"}, {"rankType", 1}}),
                     "application/octet-stream");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    // No score was uploaded to this server, so 999 is the rank given to a machine without a
    // record.
    EXPECT_EQ(Unmapped(res->body)["UserRank"], 999);
}

// The first server must stay alive until the second start has been tried, since it is what holds
// the port. The error has to name that port, so that an operator can see which one is taken.
TEST(GameServerHttp, ABusyPortIsAnError) {
    auto first = StartServer();
    ASSERT_TRUE(first);
    ServerConfig config;
    config.port = first->Port();
    std::string error;
    EXPECT_EQ(GameServer::Start(config, error), nullptr);
    EXPECT_NE(error.find(std::to_string(first->Port())), std::string::npos) << error;
}

TEST(GameServerHttp, ConcurrentClientsSeeConsistentRanks) {
    TempDir dir("halvex-http-concurrent");
    auto server = StartServer(dir.File("server.db"));
    ASSERT_TRUE(server);
    // 8 clients with 40 uploads each make 320 machines. Their scores c * 40 + i cover 0 to 319
    // exactly once, so there are no ties and the final ranks do not depend on the order in which
    // the threads ran.
    constexpr int kClients = 8;
    constexpr int kEach = 40;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c) {
        // The client number is captured by value because the loop variable changes while the
        // threads run. The rest is captured by reference, which holds because the threads are
        // joined before those variables go out of scope.
        threads.emplace_back([&, c] {
            auto connection = Connect(server->Port());
            httplib::Client& client = *connection;
            for (int i = 0; i < kEach; ++i) {
                const std::string machine = Named("c", c, i);
                auto up = client.Post(Path(20005).c_str(),
                                      Mapped({{"KindID", 4},
                                              {"Machine", machine},
                                              {"NickName", "n"},
                                              {"RankType", 1},
                                              {"Num", c * kEach + i}}),
                                      "application/octet-stream");
                // The upload has been answered by now, so the query must already find it. Its
                // exact rank still moves as other clients upload, so the loop only requires at
                // least 1.
                auto q = client.Post(Path(20006).c_str(),
                                     Mapped({{"KindID", 4}, {"Machine", machine}, {"rankType", 1}}),
                                     "application/octet-stream");
                if (!up || up->status != 200 || !q || q->status != 200 || Unmapped(q->body)["UserRank"] < 1) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(failures.load(), 0);
    auto connection = Connect(server->Port());
    httplib::Client& client = *connection;
    // Machine c0-0 uploaded 0, the lowest score, so it stands last at rank 320. The list stops at
    // 50 entries, and its first one is the highest score, 319.
    auto q = client.Post(Path(20006).c_str(), Mapped({{"KindID", 4}, {"Machine", "c0-0"}, {"rankType", 1}}),
                         "application/octet-stream");
    ASSERT_TRUE(q);
    const Json list = Unmapped(q->body);
    EXPECT_EQ(list["UserRank"], kClients * kEach);
    EXPECT_EQ(list["list"].size(), 50u);
    EXPECT_EQ(list["list"][0]["Num"], kClients * kEach - 1.0);
}

// Stopping while uploads are in flight: every upload that was answered 200 is in the file.
TEST(GameServerHttp, StopFinishesRequestsInFlightAndLosesNoWrite) {
    TempDir dir("halvex-http-stop");
    const std::string db = dir.File("server.db");
    auto server = StartServer(db);
    ASSERT_TRUE(server);
    // Read before the threads start, so that they need only the number and never touch the server
    // object while it is being stopped and destroyed.
    const int port = server->Port();
    std::atomic<bool> go{true};
    // One list per thread: each thread appends only to its own, and the main thread reads them
    // after the joins, so no lock is needed.
    std::vector<std::vector<std::string>> acknowledged(4);
    std::vector<std::thread> threads;
    for (int c = 0; c < 4; ++c) {
        threads.emplace_back([&, c] {
            auto connection = Connect(port);
            httplib::Client& client = *connection;
            client.set_connection_timeout(1);
            for (int i = 0; go && i < 100000; ++i) {
                // Each upload uses a new machine name, so a lost write cannot be hidden by an
                // earlier one for the same machine.
                const std::string machine = Named("s", c, i);
                auto res = client.Post(Path(20008).c_str(),
                                       Mapped({{"KindID", 4}, {"Machine", machine}, {"NickName", "Nick"}}),
                                       "application/octet-stream");
                if (!res) {
                    // An upload that got no answer is not recorded: it may or may not have been
                    // stored, and the test makes no claim about it.
                    break; // the server is gone
                }
                if (res->status == 200) {
                    acknowledged[static_cast<std::size_t>(c)].push_back(machine);
                }
            }
        });
    }
    // Gives the clients time to have some uploads answered, which the final check on the total
    // needs.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Stop comes before go is cleared; the other way round the clients could finish first and
    // nothing would be in flight.
    server->Stop();
    go = false;
    for (std::thread& t : threads) {
        t.join();
    }
    // The server must be gone before the file is opened again, so that the lookup reads what was
    // written to disk and not what a live server still holds.
    server.reset();
    std::string error;
    auto storage = OpenSqliteStorage(db, error);
    ASSERT_TRUE(storage) << error;
    std::size_t total = 0;
    for (const auto& list : acknowledged) {
        for (const std::string& machine : list) {
            bool ok = false;
            ASSERT_TRUE(storage->FindPlayer(machine, ok).has_value())
                << machine << " was acknowledged but lost";
            ++total;
        }
    }
    // With nothing acknowledged, the loops above would pass without checking anything.
    EXPECT_GT(total, 0u);
}

// A racing upload of `frames` frames as the game sends it (a binary object stream).
std::string RacingUpload(const std::string& machine, int frames) {
    // After the two names come TypeID 4, CarID 1, Chapter 1, Level 1 and GameScore 3000. The
    // parentheses select the vector's count constructor, which gives that many zero frames.
    const std::vector<std::uint8_t> bytes = halvex::protocol::WriteNrbf(Tumbrax::GameShadow{
        "com.halvex.game", machine, 4, 1, 1, 1, 3000, std::vector<Tumbrax::AFrameDate>(frames)});
    return std::string(bytes.begin(), bytes.end());
}

// Formats a chunk size as chunked encoding wants it, in hexadecimal without a prefix: 26 becomes
// 1a. A 64-bit size needs at most 16 digits and the terminator, so 24 bytes are enough.
std::string Hex(std::size_t n) {
    char buffer[24];
    std::snprintf(buffer, sizeof(buffer), "%zx", n);
    return buffer;
}

// Each line in headers must end with its own CRLF, because Content-Length is appended directly
// after it. The length is sent even for an empty body, as 0; tests that need other framing or a
// body held back write the head by hand.
std::string Request(const std::string& method, const std::string& path, const std::string& headers,
                    const std::string& body) {
    return method + " " + path + " HTTP/1.1\r\nHost: test\r\n" + headers +
           "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The game's messages are opaque bytes: whatever type a client names (or none), the body is the message.
TEST(GameServerHttp, EveryContentTypeStoresARacingUpload) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    const std::vector<std::string> types = {"", "application/octet-stream",
                                            "application/x-www-form-urlencoded", "text/plain",
                                            "multipart/form-data; boundary=x"};
    for (std::size_t i = 0; i < types.size(); ++i) {
        const std::string machine = Named("type", i);
        const std::string body = RacingUpload(machine, 1000);
        // From the second frame on, a frame takes a 5-byte reference and a 15-byte record, so 1000
        // frames come to roughly 20,000 bytes, well above this floor of 12,288.
        ASSERT_GE(body.size(), 12u * 1024);
        RawHttp client(server->Port());
        const std::string header = types[i].empty() ? "" : "Content-Type: " + types[i] + "\r\n";
        ASSERT_TRUE(client.Send(Request("POST", Path(20009), header, body)));
        const std::optional<RawReply> reply = client.Read();
        ASSERT_TRUE(reply) << types[i];
        EXPECT_EQ(reply->status, 200) << types[i] << ": " << reply->body;
    }
    auto q = Connect(server->Port())
                 ->Post(Path(20011).c_str(),
                        Mapped({{"PackageName", "p"},
                                {"TypeID", 4},
                                {"Machine", "type0"},
                                {"Chapter", 1},
                                {"Level", 1}}),
                        "application/octet-stream");
    ASSERT_TRUE(q);
    // The machines type0 to type4 count as separate entries, so a full list proves that each
    // upload was stored and not merely answered 200. The query names another PackageName than the
    // uploads and must still find them.
    EXPECT_EQ(Unmapped(q->body)["list"].size(), types.size());
}

// Methods, paths and the ways of sending a body that clients use besides a plain Content-Length.
TEST(GameServerHttp, MethodsPathsAndBodyFraming) {
    auto server = StartServer();
    ASSERT_TRUE(server);
    // The allow text is compared in every case, so a reply that carries an unexpected Allow header
    // fails as well.
    struct Case {
        const char* name;
        std::string request;
        int status;
        std::string allow;
    };
    const std::string nick = Mapped({{"KindID", 4}, {"Machine", "m1"}, {"NickName", "Zed"}});
    // In the escaped path %74 is the letter t, which gives /health, and the query string must not
    // disturb the match; %zz is no hexadecimal escape and is refused. The chunked body is a single
    // chunk of the whole message followed by the closing chunk of size 0.
    const std::vector<Case> cases = {
        {"GET on the game path", Request("GET", Path(20006), "", ""), 405, "POST"},
        {"PUT on the analytics path", Request("PUT", "/analytics", "", "{}"), 405, "POST"},
        {"POST on /health", Request("POST", "/health", "", "x"), 405, "GET, HEAD"},
        {"unknown path", Request("GET", "/nowhere", "", ""), 404, ""},
        {"escaped path", Request("GET", "/heal%74h?probe=1", "", ""), 200, ""},
        {"broken escape", Request("GET", "/health%zz", "", ""), 400, ""},
        {"chunked body",
         "POST " + Path(20008) + " HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n" +
             Hex(nick.size()) + "\r\n" + nick + "\r\n0\r\n\r\n",
         200, ""},
        {"head too large", "GET /health HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n",
         431, ""},
        {"not HTTP", "HELLO\r\n\r\n", 400, ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own connection, since a malformed request may leave the previous one
        // closed or out of step.
        RawHttp client(server->Port());
        ASSERT_TRUE(client.Send(c.request)) << c.name;
        const std::optional<RawReply> reply = client.Read();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->status, c.status) << c.name << ": " << reply->body;
        EXPECT_EQ(reply->Header("Allow"), c.allow) << c.name;
    }

    // Expect: 100-continue is answered before the body is sent; HEAD has the length and no body;
    // two requests written at once are answered in order on the same connection.
    RawHttp client(server->Port());
    ASSERT_TRUE(client.Send("POST " + Path(20008) +
                            " HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: " +
                            std::to_string(nick.size()) + "\r\n\r\n"));
    // Only the head has been sent so far, so the interim 100 must arrive as a reply of its own.
    // The final 200 follows once the body is there.
    std::optional<RawReply> reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 100);
    ASSERT_TRUE(client.Send(nick));
    reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    ASSERT_TRUE(client.Send("HEAD /health HTTP/1.1\r\nHost: t\r\n\r\n" + Request("GET", "/health", "", "")));
    // A HEAD reply declares a length but no body follows. The reader has to be told so, or it
    // would take the start of the GET reply for that body.
    reply = client.Read(5s, true);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 200);
    const std::string headLength = reply->Header("Content-Length");
    reply = client.Read();
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->body.starts_with("ok")) << reply->body;
    EXPECT_EQ(headLength, std::to_string(reply->body.size()));
}

// Slow or silent clients are answered 408 (or, idle, closed) at their deadline and hold nothing after.
TEST(GameServerHttp, SlowClientsAreCutOffAtTheirDeadlines) {
    // Short deadlines keep the test quick, while the bounds below still tell a deadline from an
    // immediate close or a hang.
    HttpLimits limits;
    limits.idle = 400ms;
    limits.head = 400ms;
    limits.bodyGrace = 400ms;
    limits.minBytesPerSecond = 1000;
    auto server = StartServer("", "/analytics", limits);
    ASSERT_TRUE(server);
    const std::string upload = RacingUpload("slow", 1000);
    struct Case {
        const char* name;
        std::string sent;
        int status; // 0: closed without a reply
    };
    const std::vector<Case> cases = {
        {"idle connection", "", 0},
        {"head that stops", "POST " + Path(20009) + " HTTP/1.1\r\nHost: t\r\nX-Slow: a", 408},
        {"declared body that never comes",
         "POST " + Path(20009) + " HTTP/1.1\r\nHost: t\r\nContent-Length: " + std::to_string(upload.size()) +
             "\r\n\r\n" + upload.substr(0, 100),
         408},
    };
    for (const Case& c : cases) {
        RawHttp client(server->Port());
        // The clock starts after the connection was opened, when the server's own deadline may
        // already be running. The lower bound is therefore 350 ms and not the full 400 ms.
        const auto start = std::chrono::steady_clock::now();
        ASSERT_TRUE(client.Send(c.sent)) << c.name;
        if (c.status != 0) {
            const std::optional<RawReply> reply = client.Read(3s);
            ASSERT_TRUE(reply) << c.name;
            EXPECT_EQ(reply->status, c.status) << c.name;
        }
        EXPECT_TRUE(client.ClosedWithin(3s)) << c.name;
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_GE(took, 350ms) << c.name;
        EXPECT_LT(took, 2s) << c.name;
    }

    // A body below the minimum rate is cut off soon after the grace; one above it may take longer
    // than the grace. 10 bytes per 50 ms is 200 bytes/s; 2000 bytes per 50 ms is 40,000.
    for (const auto& [chunk, status] : {std::pair{std::size_t{10}, 408}, std::pair{std::size_t{2000}, 200}}) {
        RawHttp client(server->Port());
        const std::string request =
            Request("POST", Path(20009), "", RacingUpload(Named("rate", chunk), 1000));
        // Index of the first body byte, just past the blank line that ends the head.
        std::size_t sent = request.find("\r\n\r\n") + 4;
        ASSERT_TRUE(client.Send(request.substr(0, sent))); // the head at once, then the body slowly
        std::optional<RawReply> reply;
        const auto start = std::chrono::steady_clock::now();
        // Ends on a reply, on a complete body, after 3 seconds, or when Send fails because the
        // server has closed the connection. The last piece may be shorter than chunk, as substr
        // stops at the end.
        while (!reply && sent < request.size() && std::chrono::steady_clock::now() - start < 3s &&
               client.Send(std::string_view(request).substr(sent, chunk))) {
            sent += chunk;
            // This read is also the 50 ms pause between pieces, and it notices a 408 that arrives
            // while the body is still being sent.
            reply = client.Read(50ms);
        }
        if (!reply) {
            reply = client.Read(3s);
        }
        ASSERT_TRUE(reply) << chunk;
        EXPECT_EQ(reply->status, status) << chunk << ": " << reply->body;
        if (status == 408) {
            EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
        } else {
            // Some 20,000 bytes in pieces of 2000 need at least ten pauses of 50 ms, about 500 ms.
            // The upload thus outlasts the 400 ms grace and must still be accepted.
            EXPECT_GT(std::chrono::steady_clock::now() - start, limits.bodyGrace);
        }
    }
    // The clients are already destroyed, but the server learns of the closed sockets on its own
    // threads, so the count is polled for a while before it is checked.
    const auto deadline = std::chrono::steady_clock::now() + 3s;
    while (server->OpenConnections() > 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(server->OpenConnections(), 0u);
}

// At the cap, a new connection closes the one idle the longest; the others serve on.
TEST(GameServerHttp, TheCapClosesTheOldestIdleConnectionFirst) {
    auto server = StartServer("", "/analytics", {}, 3);
    ASSERT_TRUE(server);
    std::vector<std::unique_ptr<RawHttp>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<RawHttp>(server->Port()));
        ASSERT_TRUE(clients.back()->Send(Request("GET", "/health", "", "")));
        // Reading the reply before opening the next connection makes this one idle first and fixes
        // the order: clients[0] has been idle the longest when the fourth connection arrives.
        ASSERT_TRUE(clients.back()->Read());
    }
    RawHttp newest(server->Port());
    ASSERT_TRUE(newest.Send(Request("GET", "/health", "", "")));
    ASSERT_TRUE(newest.Read());
    EXPECT_TRUE(clients[0]->ClosedWithin(2s));
    for (int i = 1; i < 3; ++i) {
        ASSERT_TRUE(clients[static_cast<std::size_t>(i)]->Send(Request("GET", "/health", "", ""))) << i;
        const std::optional<RawReply> reply = clients[static_cast<std::size_t>(i)]->Read();
        ASSERT_TRUE(reply) << i;
        EXPECT_EQ(reply->status, 200);
    }
}

// The front on its own, with handlers that wait: a full storage queue answers 503 at once, and
// the I/O threads go on answering what needs no storage.
TEST(HttpFront, AFullQueueIsRefusedWith503AndSocketsStayServed) {
    // The handler uses these four variables by reference, so they are declared before the pool and
    // the front and outlive both. The count running only grows: it tells how many handlers have
    // started.
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    int running = 0;
    // With these arguments one request runs, one waits and the third is refused, which is the
    // sequence played out below.
    WorkPool pool(1, 1);
    // The parameter type is written with its namespace because the helper function Request above
    // hides the class of the same name.
    std::vector<Route> routes = {{"/slow", false, true, [&](const halvex::server::Request&) {
                                      std::unique_lock lock(mutex);
                                      ++running;
                                      changed.notify_all();
                                      // Waiting gives up the mutex, so the test can read running
                                      // and set release while the handler is held. Since release
                                      // stays true, the second handler passes straight through.
                                      changed.wait(lock, [&] { return release; });
                                      Reply r;
                                      r.body = "done";
                                      return r;
                                  }}};
    HttpOptions options;
    options.host = "127.0.0.1";
    options.maxConnections = 100;
    std::string error;
    auto front = HttpFront::Start(options, std::move(routes), pool, error);
    ASSERT_TRUE(front) << error;

    RawHttp running1(front->Port());
    ASSERT_TRUE(running1.Send(Request("GET", "/slow", "", "")));
    {
        std::unique_lock lock(mutex);
        // The first request must occupy the worker before the second is sent; otherwise it could
        // still be in the queue, and the second would be the one refused.
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return running == 1; }));
    }
    RawHttp queued(front->Port());
    ASSERT_TRUE(queued.Send(Request("GET", "/slow", "", "")));
    // Nothing signals that a request has been queued, so the test allows it some time to get
    // there.
    std::this_thread::sleep_for(100ms);
    RawHttp refused(front->Port());
    // Two requests in one write: the 503 must leave the connection usable, and the 404 for the
    // unknown path must follow while the only worker is still blocked.
    ASSERT_TRUE(refused.Send(Request("GET", "/slow", "", "") + Request("GET", "/other", "", "")));
    std::optional<RawReply> reply = refused.Read(1s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->Header("Retry-After"), "1");
    reply = refused.Read(1s);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->status, 404);
    {
        // Set under the mutex, so the change cannot fall between a handler's check of release and
        // its wait, where the notification would be lost.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    for (RawHttp* client : {&running1, &queued}) {
        reply = client->Read();
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 200);
        EXPECT_EQ(reply->body, "done");
    }
    // The front goes first because it is what hands requests to the pool.
    front->Stop();
    pool.Stop();
}

} // namespace

namespace {

// The operator's spelling of an origin against what browsers send in Origin.
TEST(CorsOrigins, ListedOriginsAreComparedInTheBrowsersForm) {
    struct Case {
        const char* listed;
        const char* sent;
        bool allowed;
    };
    // The listed side is normalised: upper case is lowered, a final slash is dropped, and so is
    // the scheme's default port, 443 for https and 80 for http. The sent side is compared as it
    // stands, so a slash or a capital letter there is a mismatch, as is another scheme or port.
    for (const Case& c : {Case{"HTTPS://Play.Example.org/", "https://play.example.org", true},
                          Case{"https://play.example.org:443", "https://play.example.org", true},
                          Case{"http://play.example.org:80", "http://play.example.org", true},
                          Case{"http://127.0.0.1:8080", "http://127.0.0.1:8080", true},
                          Case{"http://[::1]:8080", "http://[::1]:8080", true},
                          Case{"https://play.example.org", "https://play.example.org/", false},
                          Case{"https://play.example.org", "https://Play.example.org", false},
                          Case{"https://play.example.org", "http://play.example.org", false},
                          Case{"https://play.example.org", "https://play.example.org:8443", false},
                          Case{"http://127.0.0.1:8080", "http://127.0.0.1", false}}) {
        halvex::server::CorsOrigins origins;
        std::string error;
        ASSERT_TRUE(origins.Add(c.listed, error)) << c.listed << ": " << error;
        EXPECT_EQ(origins.Allows(c.sent), c.allowed) << c.listed << " / " << c.sent;
    }
    // An entry must be http or https with a host and nothing after it but a port. Ports run from 1
    // to 65535 without leading zeros, so 0, 65536 and 08080 are refused. Wildcards, null, paths,
    // queries and user names are refused too.
    for (const char* bad : {"*", "null", "", "play.example.org", "https://", "https://a.example/x",
                            "https://a.example?x", "https://u@a.example", "https://a.example:",
                            "https://a.example:0", "https://a.example:65536", "https://a.example:08080",
                            "https://[::1", "https://-a.example", "file:///etc", "https://a.example:80:80"}) {
        halvex::server::CorsOrigins origins;
        std::string error;
        EXPECT_FALSE(origins.Add(bad, error)) << bad;
        EXPECT_NE(error.find("http://HOST[:PORT]"), std::string::npos) << bad;
        // A refused entry must leave nothing behind in the list.
        EXPECT_TRUE(origins.Empty()) << bad;
    }
}

} // namespace
