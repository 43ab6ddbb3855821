/*
 * Runs WebChannel and NetMgr against a loopback HTTP server and checks what they send, hand back
 * and log. A channel makes progress only inside OnUpdate, so a test queues requests, pumps
 * OnUpdate through PumpUntil and then looks at what its callbacks recorded. WebChannelTest works
 * on raw bodies and errors. NetMgrTest sits a layer above, where a key picks both the address
 * posted to and the listener called, and bodies pass through a byte table.
 */
#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "game/base/RunState.h"
#include "game/net/JsonMessage.h"
#include "game/net/NetMgr.h"
#include "game/net/WebChannel.h"
#include "protocol/ByteMap.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using halvex_test::LoopbackHttp;
using halvex_test::PumpUntil;
using OrvelBasic::Common::Bytes;
using OrvelBasic::Common::NetMgr;
using OrvelBasic::Common::WebChannel;

namespace {

// One callback as it was received. An empty data stands for the null pointer a failure passes,
// which keeps it apart from a reply with an empty body.
struct Delivery {
    std::string erro;
    std::optional<Bytes> data;
    std::thread::id thread;
};

Bytes ToBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

std::string ToText(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// A reply as the server sends it: the key (little-endian), the body, all through the send table.
std::string ServerReply(std::uint32_t key, std::string_view body) {
    std::string r;
    // Low byte first: 20007 is 0x4E27, so the four bytes are 27 4E 00 00 before mapping.
    for (int i = 0; i < 4; ++i) {
        r.push_back(static_cast<char>(key >> (8 * i) & 0xFF));
    }
    r += body;
    // The key is mapped together with the body, in place, so this has to come after both are
    // appended.
    halvex::protocol::MapSend(std::span<char>(r));
    return r;
}

std::string Unmapped(std::string body) {
    halvex::protocol::MapRecv(std::span<char>(body));
    return body;
}

// The callbacks append to deliveries without a lock, which relies on the channel calling them on
// the thread that pumps it. Each test makes its channel as a local, so it is destroyed before
// deliveries and http.
class WebChannelTest : public ::testing::Test {
protected:
    void SetUp() override { RunState::Current().Reset(); }
    WebChannel::Callback Record() {
        return [this](const std::string& erro, const Bytes* data) {
            deliveries.push_back(
                {erro, data ? std::optional<Bytes>(*data) : std::nullopt, std::this_thread::get_id()});
        };
    }
    bool PumpUntilDelivered(WebChannel& web, std::size_t n, double seconds = 10) {
        return PumpUntil([&] { web.OnUpdate(); }, [&] { return deliveries.size() >= n; }, seconds);
    }

    LoopbackHttp http;
    std::vector<Delivery> deliveries;
};

TEST_F(WebChannelTest, PostIsDeliveredOnlyFromOnUpdateOnTheCallingThread) {
    http.SetHandler([](const httplib::Request& req, httplib::Response& res) {
        res.set_content("echo:" + req.body, "application/octet-stream");
    });
    WebChannel web;
    // The explicit length keeps the zero byte in the body; a plain literal would end at "a". The
    // echo is then 5 + 3 = 8 bytes, which shows that neither direction treats the body as a C
    // string.
    web.Send(http.Base() + "/x", ToBytes(std::string("a\0b", 3)), Record());
    EXPECT_EQ(web.TrackedCount(), 1u);
    // The transfer only moves inside OnUpdate, so nothing can have arrived yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(deliveries.empty());

    ASSERT_TRUE(PumpUntilDelivered(web, 1));
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].erro, "");
    ASSERT_TRUE(deliveries[0].data);
    EXPECT_EQ(ToText(*deliveries[0].data), std::string("echo:a\0b", 8));
    EXPECT_EQ(deliveries[0].thread, std::this_thread::get_id());
    EXPECT_EQ(web.TrackedCount(), 0u);
    ASSERT_EQ(http.Requests().size(), 1u);
    EXPECT_EQ(http.Requests()[0].method, "POST");
    EXPECT_EQ(http.Requests()[0].path, "/x");
}

TEST_F(WebChannelTest, FailuresCallBackWithTheErrorAndNoBody) {
    http.SetHandler([](const httplib::Request& req, httplib::Response& res) {
        res.status = req.path == "/missing" ? 404 : 500;
        // Sent along with the error status to show that an error's body is not passed on.
        res.set_content("not for you", "text/plain");
    });
    WebChannel web;
    web.Send(http.Base() + "/missing", {}, Record());
    web.Send(http.Base() + "/broken", {}, Record());
    web.Send("http://127.0.0.1:1/closed", {}, Record()); // nobody listens on port 1
    ASSERT_TRUE(PumpUntilDelivered(web, 3));
    for (const Delivery& d : deliveries) {
        EXPECT_FALSE(d.erro.empty());
        EXPECT_FALSE(d.data) << d.erro;
    }
    // The three requests may finish in any order, so the texts are searched instead of compared by
    // index.
    std::vector<std::string> errors;
    for (const Delivery& d : deliveries) {
        errors.push_back(d.erro);
    }
    EXPECT_NE(std::find(errors.begin(), errors.end(), "HTTP error 404"), errors.end());
    EXPECT_NE(std::find(errors.begin(), errors.end(), "HTTP error 500"), errors.end());
}

// The address named below comes from reading the key as a 32-bit IPv4 number: 20008 is 0x4E28, and
// 0x4E and 0x28 are 78 and 40.
TEST_F(WebChannelTest, AnAddressThatIsNotHttpIsRefusedWithoutAConnection) {
    halvex_test::LogCapture log;
    WebChannel web;
    // What an empty base address plus a message key used to become: a connection to 0.0.78.40.
    web.Send("20008", ToBytes("x")); // untracked: refused as well, never started, still logged
    EXPECT_EQ(web.UntrackedCount(), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    for (const char* url : {"20008", "", "ftp://127.0.0.1/x", "http:///nohost"}) {
        web.Send(url, ToBytes("x"), Record());
    }
    ASSERT_TRUE(PumpUntilDelivered(web, 4));
    for (const Delivery& d : deliveries) {
        EXPECT_TRUE(d.erro.starts_with("refused address")) << d.erro;
        EXPECT_FALSE(d.data);
    }
    EXPECT_EQ(http.Answered(), 0);
    const auto texts = log.TakeTexts();
    // Five sends were refused by now, one untracked and four tracked, yet they share a single
    // line.
    ASSERT_EQ(texts.size(), 1u) << "one line for the kind, not one per request";
    EXPECT_NE(texts[0].find("nothing was sent"), std::string::npos) << texts[0];
}

TEST_F(WebChannelTest, EachKindOfFailureIsLoggedOnceInItsInterval) {
    http.SetHandler([](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    halvex_test::LogCapture log;
    WebChannel web;
    for (int i = 0; i < 3; ++i) {
        web.Send(http.Base() + "/busy", {}, Record());
        web.Send("http://127.0.0.1:1/closed", {}); // untracked failures are logged too
    }
    ASSERT_TRUE(PumpUntilDelivered(web, 3));
    // Untracked requests have no callback to count, so the count falling to zero is the sign that
    // they have ended.
    ASSERT_TRUE(PumpUntil([&] { web.OnUpdate(); }, [&] { return web.UntrackedCount() == 0; }));
    const auto texts = log.TakeTexts();
    ASSERT_EQ(texts.size(), 2u);
    std::string all = texts[0] + "\n" + texts[1];
    EXPECT_NE(all.find("answered HTTP error 503"), std::string::npos) << all;
    EXPECT_NE(all.find("cannot reach the game server at http://127.0.0.1:1"), std::string::npos) << all;
    EXPECT_EQ(all.find("/busy"), std::string::npos) << "the address is named by its origin only";
}

TEST_F(WebChannelTest, TimeOutsOfTrackedPostsAndGets) {
    http.SetHandler([this](const httplib::Request&, httplib::Response& res) {
        // Holds the answer for longer than both time-outs. The checks below end at 2.5 and 2
        // seconds, before the 3 seconds are up, so only a time-out of the channel's own can
        // satisfy them.
        http.WaitReleased(std::chrono::milliseconds(3000));
        res.set_content("late", "text/plain");
    });
    WebChannel::Options options;
    options.postTimeout = 0.2;
    options.getTimeout = 0.3;
    WebChannel web(options);
    const auto start = std::chrono::steady_clock::now();
    web.Send(http.Base() + "/slow", {}, Record());
    web.Get(http.Base() + "/slow", Record());
    ASSERT_TRUE(PumpUntilDelivered(web, 2, 2.5));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    for (const Delivery& d : deliveries) {
        EXPECT_NE(d.erro.find("timed out"), std::string::npos) << d.erro;
        EXPECT_FALSE(d.data);
    }
}

TEST_F(WebChannelTest, UntrackedPostRunsOnItsOwnAndIsForgotten) {
    WebChannel web;
    web.Send(http.Base() + "/fire", ToBytes("x"));
    EXPECT_EQ(web.TrackedCount(), 0u);
    EXPECT_EQ(web.UntrackedCount(), 1u);
    ASSERT_TRUE(PumpUntil([&] { web.OnUpdate(); }, [&] { return web.UntrackedCount() == 0; }));
    EXPECT_EQ(http.Requests().size(), 1u);
    EXPECT_TRUE(deliveries.empty());
}

// Both requests have to be finished when a single OnUpdate looks at them, or the order of delivery
// would show only which one ended first. The steps below arrange that: pump until both have
// arrived, stop pumping while the server answers, then update once.
TEST_F(WebChannelTest, RequestsFinishingInOneFrameAreDeliveredInSendOrder) {
    std::atomic<int> arrived{0};
    http.SetHandler([&](const httplib::Request& req, httplib::Response& res) {
        ++arrived;
        // Keeps either answer back until both requests are in, which needs the server to run two
        // handlers at once.
        while (arrived < 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The second request answers first.
        std::this_thread::sleep_for(std::chrono::milliseconds(req.path == "/first" ? 80 : 40));
        res.set_content(req.path, "text/plain");
    });
    WebChannel web;
    web.Send(http.Base() + "/first", {}, Record());
    web.Send(http.Base() + "/second", {}, Record());
    // Pumping stops as soon as both have arrived. The earliest answer is about 40 ms away at that
    // point, so none is delivered here.
    ASSERT_TRUE(PumpUntil([&] { web.OnUpdate(); }, [&] { return arrived == 2; }));
    // The empty pump leaves the channel alone while the server finishes; the pause after it gives
    // the replies time to reach the client's sockets.
    ASSERT_TRUE(PumpUntil([] {}, [&] { return http.Answered() == 2; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    web.OnUpdate();
    ASSERT_EQ(deliveries.size(), 2u);
    EXPECT_EQ(ToText(*deliveries[0].data), "/first");
    EXPECT_EQ(ToText(*deliveries[1].data), "/second");
}

TEST_F(WebChannelTest, ClearReleasesRequestsInFlightWithoutCallingBack) {
    http.SetHandler([this](const httplib::Request&, httplib::Response& res) {
        http.WaitReleased(std::chrono::milliseconds(200));
        res.set_content("late", "text/plain");
    });
    WebChannel web;
    web.Send(http.Base() + "/a", {}, Record());
    // One update lets the transfer begin, so that Clear meets a request in flight.
    web.OnUpdate();
    web.Clear();
    EXPECT_EQ(web.TrackedCount(), 0u);
    // The condition never holds, so this pumps for the full half second. That outlasts the 200 ms
    // the server holds its answer, and a late callback would show.
    PumpUntil([&] { web.OnUpdate(); }, [] { return false; }, 0.5);
    EXPECT_TRUE(deliveries.empty());
}

TEST_F(WebChannelTest, ClearFromACallbackStopsTheRestOfTheFrame) {
    std::atomic<int> arrived{0};
    http.SetHandler([&](const httplib::Request&, httplib::Response& res) {
        ++arrived;
        res.set_content("ok", "text/plain");
    });
    WebChannel web;
    int calls = 0;
    auto clearing = [&](const std::string&, const Bytes*) {
        ++calls;
        web.Clear();
    };
    web.Send(http.Base() + "/a", {}, clearing);
    web.Send(http.Base() + "/b", {}, clearing);
    ASSERT_TRUE(PumpUntil([&] { web.OnUpdate(); }, [&] { return calls > 0; }));
    // Goes on pumping so that the other request, had it survived, would have had time to call back
    // and make it two calls.
    PumpUntil([&] { web.OnUpdate(); }, [] { return false; }, 0.3);
    // Whether both finished in one frame or not, the one left is never called after Clear.
    EXPECT_EQ(calls, 1);
}

TEST_F(WebChannelTest, RepliesAboveTheLimitAreErrors) {
    http.SetHandler([](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(5000, 'x'), "application/octet-stream");
    });
    WebChannel::Options options;
    // The reply has 5000 bytes against a limit of 4096. It is refused as a whole; no shortened
    // body is handed over.
    options.maxReplyBytes = 4096;
    WebChannel web(options);
    web.Send(http.Base() + "/big", {}, Record());
    ASSERT_TRUE(PumpUntilDelivered(web, 1));
    EXPECT_FALSE(deliveries[0].erro.empty());
    EXPECT_FALSE(deliveries[0].data);
}

// The channel of JSON messages over a fake server that speaks the byte-mapped protocol.
class NetMgrTest : public ::testing::Test {
protected:
    struct Ping : OrvelBasic::Common::JsonMessage {
        // The pair 2, 6 makes the key 20006: the first number times 10000 plus the second.
        static constexpr OrvelBasic::Common::MessageIDAttribute kMessageID{2, 6};
        std::int32_t A = 1;
        std::string B = "b";
        // Lists the members once for the JSON code. The names given here are the names on the wire
        // and the order of the calls is their order in the text, so {"A":1,"B":"b"} changes when
        // either does.
        template <class S, class V>
        static void Fields(S& s, V& v) {
            v("A", s.A);
            v("B", s.B);
        }
        HALVEX_JSON_MESSAGE(Ping)
    };

    void Pump(double seconds) {
        PumpUntil([&] { net.OnUpdate(); }, [] { return false; }, seconds);
    }
    // An answer counted by the server may still be on its way to the client, so both request
    // counts must be zero as well. n is the server's running total, so the second request of a
    // test waits for 2.
    bool PumpUntilAnswered(int n) {
        return PumpUntil([&] { net.OnUpdate(); },
                         [&] {
                             return http.Answered() >= n && net.Channel().TrackedCount() == 0 &&
                                    net.Channel().UntrackedCount() == 0;
                         });
    }

    void SetUp() override { RunState::Current().Reset(); }

    LoopbackHttp http;
    // Has to stand after http, whose address it is built from. It is also destroyed first, while
    // the server still exists.
    NetMgr net{http.Base() + "/gamestatic.asmx/GameStaticData"};
};

TEST_F(NetMgrTest, QuestPostsTheMappedJsonToTheEndpointFollowedByTheKey) {
    net.Quest(Ping{});
    ASSERT_TRUE(PumpUntilAnswered(1));
    const auto requests = http.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/gamestatic.asmx/GameStaticData20006");
    EXPECT_NE(requests[0].body, R"({"A":1,"B":"b"})"); // mapped on the wire
    EXPECT_EQ(Unmapped(requests[0].body), R"({"A":1,"B":"b"})");
}

TEST_F(NetMgrTest, RepliesReachTheListenerOfTheirKey) {
    // Table: what the server answers, and what the listener of 20007 should see.
    struct Case {
        const char* name;
        std::string reply;
        int calls;
        std::optional<std::string> body;
    };
    // A bare key is a valid reply: the listener runs once and gets null. A reply under another
    // key, or with fewer than the four key bytes, calls nobody.
    const std::vector<Case> cases = {
        {"body", ServerReply(20007, R"({"CountryID":5})"), 1, R"({"CountryID":5})"},
        {"key only", ServerReply(20007, ""), 1, std::nullopt},
        {"other key", ServerReply(20008, "{}"), 0, std::nullopt},
        {"shorter than a key", ServerReply(20007, "").substr(0, 3), 0, std::nullopt},
        {"empty", "", 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        http.SetHandler([&](const httplib::Request&, httplib::Response& res) {
            res.set_content(c.reply, "application/octet-stream");
        });
        int calls = 0;
        std::optional<std::string> body;
        // The listener refers to variables of this round, and a key takes one listener at a time.
        // It is therefore unregistered at the end of the round, or the next registration would be
        // refused.
        ASSERT_TRUE(net.RegisterListener(2, 7, [&](const Bytes* data) {
            ++calls;
            body = data ? std::optional<std::string>(ToText(*data)) : std::nullopt;
        }));
        const int before = http.Answered();
        net.Quest(2, 7, Ping{});
        ASSERT_TRUE(PumpUntilAnswered(before + 1));
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(body, c.body);
        net.UnRegisterListener(2, 7);
    }
}

TEST_F(NetMgrTest, RepliesThatAreNotTheGamesAreLoggedOnce) {
    // A mistyped address reaching some other web server: a page instead of a game reply.
    http.SetHandler([](const httplib::Request&, httplib::Response& res) {
        res.set_content("<html><body>It works!</body></html>", "text/html");
    });
    int calls = 0;
    ASSERT_TRUE(net.RegisterListener(2, 6, [&](const Bytes*) { ++calls; }));
    halvex_test::LogCapture log;
    net.Quest(Ping{});
    net.Quest(Ping{});
    ASSERT_TRUE(PumpUntilAnswered(2));
    EXPECT_EQ(calls, 0);
    const auto texts = log.TakeTexts();
    ASSERT_EQ(texts.size(), 1u) << "one line for the kind";
    EXPECT_NE(texts[0].find("is it the game's server?"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find(http.Base()), std::string::npos) << texts[0];
}

TEST_F(NetMgrTest, SendIsFireAndForget) {
    http.SetHandler([](const httplib::Request&, httplib::Response& res) {
        // A proper reply for a key with a listener, so the only reason for no call is that Send
        // does not hand replies on.
        res.set_content(ServerReply(20005, "{}"), "application/octet-stream");
    });
    int calls = 0;
    net.RegisterListener(2, 5, [&](const Bytes*) { ++calls; });
    net.Send(2, 5, Ping{});
    ASSERT_TRUE(PumpUntilAnswered(1));
    Pump(0.1);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(http.Requests().at(0).path, "/gamestatic.asmx/GameStaticData20005");
}

TEST_F(NetMgrTest, AnErrorReplyCallsNoListenerButTheErrorHandlersAndLogs) {
    http.SetHandler([](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        // Without the status 500 this body would reach the listener, so the status alone decides.
        res.set_content(ServerReply(20006, "{}"), "application/octet-stream");
    });
    halvex_test::LogCapture log;
    int calls = 0;
    std::vector<std::string> errors;
    net.RegisterListener(2, 6, [&](const Bytes*) { ++calls; });
    NetMgr::ErrorHandler handler([&](const std::string& e) { errors.push_back(e); });
    net.ResisterErrorListener(handler);
    net.Quest(Ping{});
    ASSERT_TRUE(PumpUntilAnswered(1));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(errors, std::vector<std::string>{"HTTP error 500"});
    bool logged = false;
    for (const auto& line : log.Lines()) {
        logged = logged || line.text.find("HTTP error 500") != std::string::npos;
    }
    EXPECT_TRUE(logged);

    net.UnResisterErrorListener(handler);
    net.Quest(Ping{});
    ASSERT_TRUE(PumpUntilAnswered(2));
    EXPECT_EQ(errors.size(), 1u);
}

TEST_F(NetMgrTest, WithoutAnAddressNothingIsSent) {
    halvex_test::LogCapture log;
    NetMgr off("");
    off.Quest(Ping{});
    off.Send(Ping{});
    EXPECT_EQ(off.Channel().TrackedCount(), 0u);
    EXPECT_EQ(off.Channel().UntrackedCount(), 0u);
    const auto texts = log.TakeTexts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("online services are off"), std::string::npos);
}

TEST_F(NetMgrTest, ASecondListenerForAKeyIsRefused) {
    http.SetHandler([](const httplib::Request&, httplib::Response& res) {
        res.set_content(ServerReply(20006, "{}"), "application/octet-stream");
    });
    std::vector<int> calls;
    EXPECT_TRUE(net.RegisterListener(2, 6, [&](const Bytes*) { calls.push_back(1); }));
    EXPECT_FALSE(net.RegisterListener(2, 6, [&](const Bytes*) { calls.push_back(2); }));
    net.Quest(Ping{});
    ASSERT_TRUE(PumpUntilAnswered(1));
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST_F(NetMgrTest, ClearDropsRequestsAndListeners) {
    http.SetHandler([this](const httplib::Request&, httplib::Response& res) {
        http.WaitReleased(std::chrono::milliseconds(100));
        res.set_content(ServerReply(20006, "{}"), "application/octet-stream");
    });
    int calls = 0;
    net.RegisterListener(2, 6, [&](const Bytes*) { ++calls; });
    net.Quest(Ping{});
    net.OnUpdate();
    net.Clear();
    Pump(0.3);
    EXPECT_EQ(calls, 0);
    // The listener is gone too: a new request's reply is dropped.
    net.Quest(Ping{});
    // Waits on the tracked count and not on Answered, which may or may not have counted the
    // request that Clear dropped.
    ASSERT_TRUE(PumpUntil([&] { net.OnUpdate(); }, [&] { return net.Channel().TrackedCount() == 0; }));
    EXPECT_EQ(calls, 0);
}

TEST(ByteTables, SendAndReceiveTablesUndoEachOther) {
    Bytes all(256);
    for (int i = 0; i < 256; ++i) {
        all[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
    }
    Bytes mapped = all;
    NetMgr::HandleSendData(mapped);
    // A table that maps every byte to itself would pass the two checks below, so it is ruled out
    // here.
    EXPECT_NE(mapped, all);
    // A permutation: every byte value appears once after mapping.
    Bytes sorted = mapped;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, all);
    for (std::uint8_t& b : mapped) {
        b = NetMgr::g_RecvByteMap[b];
    }
    EXPECT_EQ(mapped, all);
}

} // namespace
