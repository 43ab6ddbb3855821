// The embedded server in this process (the web page's): the message channel hands it the request
// bytes and its replies come back from a later frame, the same bytes as the same server over HTTP.

#include "OnlineEndpoints.h"
#include "game/net/NetMgr.h"
#include "game/net/RankConnect.h"
#include "game/net/WebChannel.h"
#include "protocol/ByteMap.h"
#include "unit/game/NetTestDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

using OrvelBasic::Common::Bytes;
using OrvelBasic::Common::JsonMessage;
using OrvelBasic::Common::NetMgr;
using OrvelBasic::Common::WebChannel;

constexpr char kMachine[] = "5f2b9a0c-in-process-test";

/// What the channel delivered for one request.
struct Outcome {
    bool delivered = false;
    std::string error;
    std::optional<Bytes> data;
};

/// A message as NetMgr sends it: the record's JSON through the send table.
template <class T>
Bytes Body(const T& message) {
    Bytes bytes = JsonMessage::Serialize(message);
    NetMgr::HandleSendData(bytes);
    return bytes;
}

std::string Key(std::uint32_t main, std::uint32_t sub) {
    return std::to_string(halvex::protocol::MessageKey(main, sub));
}

/// One request of a conversation: POST `body` (or GET) to base + `path`.
struct Step {
    std::string name;
    std::string path;
    std::optional<Bytes> body; ///< none: a GET
};

std::vector<Step> Conversation() {
    using RC = RankConnect;
    RC::GameRankNickName nick;
    nick.KindID = 4;
    nick.Machine = kMachine;
    nick.NickName = "Ada";
    RC::GameRank score;
    score.KindID = 4;
    score.Machine = kMachine;
    score.NickName = "Ada";
    score.RankType = 1;
    score.Num = 420;
    RC::PlayerRankDataQuest quest;
    quest.KindID = 4;
    quest.Machine = kMachine;
    quest.rankType = 1;
    const std::string game(OnlineEndpoints::kGameDataPath);
    const std::string login = R"({"MainKey":"GameLogin","Machine":")" + std::string(kMachine) + R"("})";
    Bytes analytics(login.begin(), login.end());
    NetMgr::HandleSendData(analytics);
    return {
        {"the analytics login", std::string(OnlineEndpoints::kAnalyticsPath), analytics},
        {"a nickname", game + Key(RC::kGame, RC::GameRankNickName::kMessageID.sub), Body(nick)},
        {"a score upload", game + Key(RC::kGame, RC::GameRank::kMessageID.sub), Body(score)},
        {"the score ranking", game + Key(RC::kGame, RC::PlayerRankDataQuest::kMessageID.sub), Body(quest)},
        {"an unknown message key", game + "29999", Body(quest)},
        {"a broken body", game + Key(RC::kGame, RC::GameRank::kMessageID.sub), Bytes{0x01, 0x02}},
        {"an ad picture", std::string(OnlineEndpoints::kAdPicturesPath) + "orbit_icon.png", std::nullopt},
        // Escaped, as a client would normalise a plain "../" away before sending.
        {"a path outside the pictures", std::string(OnlineEndpoints::kAdPicturesPath) + "%2e%2e/ads.json",
         std::nullopt},
    };
}

class InProcessChannel : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        root = halvex_test::FreshTempDir("inprocess_" + name);
        WebChannel::ForgetLoggedFailures();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::unique_ptr<OnlineEndpoints> Start(EmbeddedServer kind, const std::string& folder) {
        auto endpoints = OnlineEndpoints::Start("", "", root / folder, kind);
        EXPECT_TRUE(endpoints && endpoints->Embedded() && endpoints->Available());
        return endpoints;
    }

    /// Starts `step` at `base`; its outcome lands in the returned record.
    std::shared_ptr<Outcome> Begin(const std::string& base, const Step& step) {
        auto outcome = std::make_shared<Outcome>();
        auto done = [outcome](const std::string& error, const Bytes* data) {
            outcome->delivered = true;
            outcome->error = error;
            if (data) {
                outcome->data = *data;
            }
        };
        if (step.body) {
            web.Send(base + step.path, *step.body, done);
        } else {
            web.Get(base + step.path, done);
        }
        return outcome;
    }
    /// Runs the channel until nothing is left in flight.
    bool Settle() {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (web.TrackedCount() > 0 || web.UntrackedCount() > 0) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            web.OnUpdate();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    Outcome Ask(const std::string& base, const Step& step) {
        auto outcome = Begin(base, step);
        EXPECT_TRUE(Settle());
        return *outcome;
    }

    std::filesystem::path root;
    WebChannel web;
};

TEST_F(InProcessChannel, AConversationGetsTheSameBytesAsOverHttp) {
    auto http = Start(EmbeddedServer::Http, "http");
    auto local = Start(EmbeddedServer::InProcess, "local");
    ASSERT_TRUE(http && local);
    EXPECT_EQ(local->BaseUrl(), OnlineEndpoints::kInProcessOrigin);
    EXPECT_EQ(local->AnalyticsUrl(), std::string(OnlineEndpoints::kInProcessOrigin) + "/analytics");
    for (const Step& step : Conversation()) {
        SCOPED_TRACE(step.name);
        const Outcome overHttp = Ask(http->BaseUrl(), step);
        const Outcome inProcess = Ask(local->BaseUrl(), step);
        ASSERT_TRUE(overHttp.delivered && inProcess.delivered);
        EXPECT_EQ(inProcess.error, overHttp.error);
        EXPECT_EQ(inProcess.data, overHttp.data);
        if (step.name == "the score ranking") {
            // The key, then the list with Ada's row, through the byte table.
            ASSERT_TRUE(inProcess.data);
            Bytes plain = *inProcess.data;
            halvex::protocol::MapRecv(std::span<std::uint8_t>(plain));
            EXPECT_NE(std::string(plain.begin(), plain.end()).find("\"Ada\""), std::string::npos);
        }
    }
}

TEST_F(InProcessChannel, RepliesComeFromTheNextUpdateAndAStoppedServerAnswersNothing) {
    auto local = Start(EmbeddedServer::InProcess, "local");
    ASSERT_TRUE(local);
    const Step health{"health", "/health", std::nullopt};

    // Never from the call that starts it; a request a callback starts waits for the next update.
    auto first = Begin(local->BaseUrl(), health);
    std::shared_ptr<Outcome> second;
    web.Get(local->BaseUrl() + "/health",
            [&](const std::string&, const Bytes*) { second = Begin(local->BaseUrl(), health); });
    EXPECT_FALSE(first->delivered);
    web.OnUpdate();
    EXPECT_TRUE(first->delivered);
    EXPECT_EQ(first->error, "");
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->delivered);
    web.OnUpdate();
    EXPECT_TRUE(second->delivered);

    // Waiting when the server stops: an error, no data, and nothing reaches the network.
    auto orphan = Begin(local->BaseUrl(), health);
    const std::string base = local->BaseUrl();
    local.reset();
    web.OnUpdate();
    ASSERT_TRUE(orphan->delivered);
    EXPECT_NE(orphan->error.find("no answer"), std::string::npos) << orphan->error;
    EXPECT_FALSE(orphan->data);
    const Outcome after = Ask(base, health); // the name never resolves
    EXPECT_FALSE(after.error.empty());
    EXPECT_FALSE(after.data);
}

TEST_F(InProcessChannel, TheRankingsSurviveARestartInTheSameFolder) {
    const auto steps = Conversation();
    const Step& upload = steps[2];
    const Step& ranking = steps[3];
    std::optional<Bytes> before;
    {
        auto local = Start(EmbeddedServer::InProcess, "player");
        ASSERT_TRUE(local);
        EXPECT_EQ(Ask(local->BaseUrl(), upload).error, "");
        before = Ask(local->BaseUrl(), ranking).data;
        ASSERT_TRUE(before);
    }
    auto again = Start(EmbeddedServer::InProcess, "player");
    ASSERT_TRUE(again);
    EXPECT_EQ(Ask(again->BaseUrl(), ranking).data, before);
}

} // namespace
