/*
 * Checks the JSON records of the ranking messages, then the client that sends and receives them.
 * The record tests need no network: Text gives the JSON a record writes and Parse reads a reply's
 * text into a record. RankConnectTest puts a RankConnect on a NetMgr that talks to a loopback
 * server: Reply stores a canned answer under its key, a Send call queues a request, Settle pumps
 * until no request is left, and the test then compares what Body and the callbacks show.
 */
#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "NetTestDir.h"
#include "game/data/CommonTool.h"
#include "game/net/IcTeskMessage.h"
#include "game/net/MessageID.h"
#include "game/net/NetMgr.h"
#include "game/net/RankConnect.h"
#include "protocol/ByteMap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

using halvex_test::LoopbackHttp;
using halvex_test::PumpUntil;
using OrvelBasic::Common::Bytes;
using OrvelBasic::Common::CommonTool;
using OrvelBasic::Common::JsonMessage;
using OrvelBasic::Common::NetMgr;

namespace {

std::string Text(const OrvelBasic::Common::IMessage& m) {
    Bytes b;
    m.ToData(b);
    return std::string(b.begin(), b.end());
}

Bytes ToBytes(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

template <class T>
std::optional<T> Parse(std::string_view json, std::string* why = nullptr) {
    const Bytes b = ToBytes(json);
    std::string error;
    auto r = JsonMessage::Deserialize<T>(&b, error);
    if (why) {
        *why = error;
    }
    return r;
}

// Every request record: its members by name and in declaration order, numbers as numbers.
TEST(NetRecords, RequestsSerialiseWithTheirMemberNamesInOrder) {
    RankConnect::GameRank rank;
    rank.KindID = 4;
    rank.Machine = "m";
    rank.NickName = "Ann \"A\"";
    rank.RankType = 1;
    // Has to come out as 0.1. Widened to double first, the float would print as
    // 0.10000000149011612.
    rank.Num = 0.1f;
    RankConnect::PlayerRankDataQuest quest;
    quest.KindID = 4;
    quest.Machine = "m";
    quest.rankType = 2;
    RankConnect::GameRankCountry country;
    country.KindID = 4;
    country.Machine = "m";
    country.CountryID = 86;
    RankConnect::GameRankNickName nick;
    nick.KindID = 4;
    nick.Machine = "m";
    nick.NickName = "小明";
    RankConnect::GameShadowChapterRank level;
    level.PackageName = "p";
    level.TypeID = 4;
    level.Machine = "m";
    level.Chapter = 1;
    level.Level = 2;
    RankConnect::PlayerRankDataQuestAll all;
    all.KindID = 4;
    all.Machine = "m";
    all.rankType = 3;
    OrvelGame::Base::DataBase head;
    head.Machine = "m";
    IC::IcTesk::IcTeskStruct record;
    record.PackageName = "p";
    record.TypeID = 7;
    record.Machine = "m";
    record.MainKey = "GameLogin";
    // Given as b, a and expected as a, b: the entries are written in key order.
    record.Dic = {{"b", "2"}, {"a", "1"}};

    struct Case {
        const OrvelBasic::Common::IMessage* message;
        std::string json;
    };
    // Members left unset are written as well: head gets its KindID 4 and TypeID 1 from their
    // defaults, and record has an empty SubKey.
    const Case cases[] = {
        {&rank, R"({"KindID":4,"Machine":"m","NickName":"Ann \"A\"","RankType":1,"Num":0.1})"},
        {&quest, R"({"KindID":4,"Machine":"m","rankType":2})"},
        {&country, R"({"KindID":4,"Machine":"m","CountryID":86})"},
        {&nick, R"({"KindID":4,"Machine":"m","NickName":"小明"})"},
        {&level, R"({"PackageName":"p","TypeID":4,"Machine":"m","Chapter":1,"Level":2})"},
        {&all, R"({"KindID":4,"Machine":"m","rankType":3})"},
        {&head, R"({"KindID":4,"TypeID":1,"Machine":"m"})"},
        {&record,
         R"({"PackageName":"p","TypeID":7,"Machine":"m","MainKey":"GameLogin","SubKey":"","Dic":{"a":"1","b":"2"}})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Text(*c.message), c.json);
    }
    // These are the last parts of the keys 20005, 20011 and 20013 that the client tests below
    // expect.
    EXPECT_EQ((RankConnect::GameRank::kMessageID.sub), 5u);
    EXPECT_EQ((RankConnect::GameShadowChapterRank::kMessageID.sub), 11u);
    EXPECT_EQ((RankConnect::PlayerRankDataQuestAll::kMessageID.sub), 13u);
}

TEST(NetRecords, BrokenUtf8InAStringIsReplacedNotThrown) {
    RankConnect::GameRankNickName nick;
    // 0xFF occurs in no valid UTF-8 text. It comes out as EF BF BD, the encoding of the
    // replacement character U+FFFD, so a damaged nickname can still be sent.
    nick.NickName = std::string("a\xFF", 2);
    EXPECT_EQ(Text(nick), "{\"KindID\":0,\"Machine\":\"\",\"NickName\":\"a\xEF\xBF\xBD\"}");
}

TEST(NetRecords, RepliesAreReadByNameIgnoringUnknownAndKeepingMissingMembers) {
    // Extra and More belong to no record and are skipped, nested content included. UserNickName,
    // UserCountryID and the second entry's NickName are absent, so they keep their defaults.
    auto list = Parse<RankConnect::GameRankList>(
        R"({"Extra":{"deep":[1,2]},"RankType":2,"UserRank":999,"list":[
             {"Rank":1,"NickName":"a","Num":12.5,"CountryID":3,"Machine":"x","More":true},
             {"Rank":2}],"UserNum":3.0})");
    ASSERT_TRUE(list);
    EXPECT_EQ(list->RankType, 2);
    EXPECT_EQ(list->UserRank, 999);
    EXPECT_EQ(list->UserNum, 3.0f);
    EXPECT_EQ(list->UserNickName, "");
    EXPECT_EQ(list->UserCountryID, 0);
    ASSERT_EQ(list->list.size(), 2u);
    EXPECT_EQ(list->list[0].NickName, "a");
    EXPECT_EQ(list->list[0].Num, 12.5f);
    EXPECT_EQ(list->list[0].Machine, "x");
    EXPECT_EQ(list->list[1].Rank, 2);
    EXPECT_EQ(list->list[1].NickName, "");

    // 12345678901 is above the int32 limit of 2147483647, so GameScore has to be a 64-bit member.
    // UserRank takes 4.0 because its value is whole, where the next test refuses 1.5, and a null
    // list counts as a missing one.
    auto level = Parse<RankConnect::GameShadowChapterRankList>(
        R"({"GameScore":12345678901,"Chapter":1,"Level":2,"list":null,"UserRank":4.0})");
    ASSERT_TRUE(level);
    EXPECT_EQ(level->GameScore, 12345678901);
    EXPECT_EQ(level->UserRank, 4);
    EXPECT_TRUE(level->list.empty());

    auto nick = Parse<RankConnect::NickNameBackData>(R"({"NickName":null})");
    ASSERT_TRUE(nick);
    EXPECT_EQ(nick->NickName, "");
}

TEST(NetRecords, RepliesOfTheWrongShapeAreRefused) {
    const char* bad[] = {
        "",                           // no JSON
        "[1,2]",                      // not an object
        R"({"UserRank":"1"})",        // string for a number
        R"({"UserRank":2147483648})", // out of int32
        R"({"UserRank":1.5})",        // not a whole number
        R"({"UserNum":1e300})",       // out of float
        R"({"UserNickName":5})",      // number for a string
        R"({"list":{"Rank":1}})",     // object for a list
        R"({"list":[{"Rank":"x"}]})", // wrong type inside an entry
        R"({"list":[1]})",            // number for an entry
        R"({"UserRank":1)",           // cut short
    };
    for (const char* json : bad) {
        std::string why;
        EXPECT_FALSE(Parse<RankConnect::GameRankList>(json, &why)) << json;
        EXPECT_FALSE(why.empty()) << json;
    }
    // Well-formed JSON under an unknown name, but a hundred arrays deep. Unknown members are
    // skipped, yet they still count against the limit on nesting.
    std::string deep(100, '[');
    EXPECT_FALSE((Parse<RankConnect::GameRankList>("{\"x\":" + deep + std::string(100, ']') + "}")));
    std::string error;
    // A reply with a key and no body reaches a listener as null, so null has to be an ordinary
    // failure here and not a crash.
    EXPECT_FALSE(JsonMessage::Deserialize<RankConnect::GameRankList>(nullptr, error));
}

// The ranking client over a fake server that answers each key with a canned reply.
class RankConnectTest : public ::testing::Test {
protected:
    // Done once, before the first client test, because the requests carry the machine ID and the
    // expected bodies are built from GetMachineID.
    static void SetUpTestSuite() { CommonTool::InitMachineID(halvex_test::FreshTempDir("rank_machine")); }
    static void TearDownTestSuite() {
        std::filesystem::remove_all(halvex_test::FreshTempDir("rank_machine"));
    }

    void SetUp() override {
        http.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
            // The key is the last five characters of the path:
            // /gamestatic.asmx/GameStaticData20006 gives 20006. Keys of another length would not
            // be found.
            const std::string key = req.path.substr(req.path.size() - 5);
            std::string reply;
            {
                // This runs on a thread of the server while the test thread may be in Reply. The
                // text is copied out so that the lock is not held while the answer is built.
                std::lock_guard lock(m_mutex);
                auto it = replies.find(key);
                if (it == replies.end()) {
                    res.status = 404;
                    return;
                }
                reply = it->second;
            }
            const auto k = static_cast<std::uint32_t>(std::stoul(key));
            std::string out;
            for (int i = 0; i < 4; ++i) {
                out.push_back(static_cast<char>(k >> (8 * i) & 0xFF));
            }
            out += reply;
            halvex::protocol::MapSend(std::span<char>(out));
            res.set_content(out, "application/octet-stream");
        });
    }
    void Reply(const std::string& key, const std::string& json) {
        std::lock_guard lock(m_mutex);
        replies[key] = json;
    }
    // Waits for posts without a callback too. A request is counted from the moment it is sent, so
    // calling this straight after a Send cannot end too early.
    bool Settle() {
        return PumpUntil(
            [&] { net.OnUpdate(); },
            [&] { return net.Channel().TrackedCount() == 0 && net.Channel().UntrackedCount() == 0; });
    }
    // i counts the requests since the fixture was built; at throws if that one never arrived.
    std::string Body(std::size_t i) {
        std::string body = http.Requests().at(i).body;
        halvex::protocol::MapRecv(std::span<char>(body));
        return body;
    }

    LoopbackHttp http;
    // http, net and rank build on each other in this order. They are destroyed in reverse, so rank
    // can still unregister its listeners from net.
    NetMgr net{http.Base() + "/gamestatic.asmx/GameStaticData"};
    RankConnect rank{net};
    std::mutex m_mutex;
    std::map<std::string, std::string> replies;
};

TEST_F(RankConnectTest, QuestOfTheScoreRankingAndItsReply) {
    // Answers with RankType 2 to a question for type 1, to show that the client does not correct
    // or filter the reply.
    Reply("20006", R"({"list":[],"UserRank":3,"RankType":2})");
    std::vector<RankConnect::GameRankList> got;
    rank.afterGetResult = [&](const RankConnect::GameRankList& l) { got.push_back(l); };
    rank.SendQuest(RankType::Score);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(http.Requests().at(0).path, "/gamestatic.asmx/GameStaticData20006");
    EXPECT_EQ(Body(0), R"({"KindID":4,"Machine":")" + CommonTool::GetMachineID() + R"(","rankType":1})");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].RankType, 2); // passed on unchanged
    EXPECT_EQ(got[0].UserRank, 3);
}

TEST_F(RankConnectTest, TheAllLevelRankingArrivesUnderItsOwnKey) {
    Reply("20013", R"({"RankType":3,"UserRank":999})");
    int calls = 0;
    rank.afterGetResult = [&](const RankConnect::GameRankList& l) { calls += l.RankType == 3; };
    rank.SendAllLevelRank(RankType::Racing);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(http.Requests().at(0).path, "/gamestatic.asmx/GameStaticData20013");
    EXPECT_EQ(calls, 1);
}

TEST_F(RankConnectTest, NicknameAndCountryChangeAtOnceAndTakeTheServersConfirmation) {
    Reply("20008", R"({"KindID":4,"Machine":"x","NickName":"Shortened"})");
    Reply("20007", R"({"KindID":4,"Machine":"x","CountryID":44})");
    std::vector<std::string> names;
    std::vector<int> countries;
    rank.changeNickName = [&](const std::string& n) { names.push_back(n); };
    rank.changeCountry = [&](std::int32_t c) { countries.push_back(c); };
    rank.SendNickname("A very long nickname");
    rank.SendCountryID(7);
    // Checked before anything is pumped: both values are set by the Send calls themselves and
    // replaced once the server answers.
    EXPECT_EQ(rank.NickName, "A very long nickname");
    EXPECT_EQ(rank.CountryID, 7);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(rank.NickName, "Shortened");
    EXPECT_EQ(rank.CountryID, 44);
    // One entry each: the callbacks run for the confirmed value only, not for the one set at the
    // call.
    EXPECT_EQ(names, std::vector<std::string>{"Shortened"});
    EXPECT_EQ(countries, std::vector<int>{44});
}

TEST_F(RankConnectTest, ScoreUploadsAreFireAndForgetWithTheNickname) {
    // A ranking under the upload's own key, so a call to afterGetResult would show if the reply
    // were passed on.
    Reply("20005", R"({"list":[]})");
    int calls = 0;
    rank.afterGetResult = [&](const RankConnect::GameRankList&) { ++calls; };
    rank.NickName = "Bo";
    rank.SendRequest(1234, RankType::Score);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(http.Requests().at(0).path, "/gamestatic.asmx/GameStaticData20005");
    // Num is a float, so 1234 is written as 1234.0.
    EXPECT_EQ(Body(0), R"({"KindID":4,"Machine":")" + CommonTool::GetMachineID() +
                           R"(","NickName":"Bo","RankType":1,"Num":1234.0})");
    EXPECT_EQ(calls, 0);
}

TEST_F(RankConnectTest, LevelRankingNeedsItsCallbackAndRequestsCountFromOne) {
    Reply(
        "20011",
        R"({"list":[{"Rank":1,"NickName":"z","GameScore":4567}],"UserRank":2,"GameScore":5000,"Chapter":1,"Level":3})");
    rank.SendLevelRank(1, 3); // ARankBack unset: dropped
    ASSERT_TRUE(Settle());
    EXPECT_EQ(Body(0), R"({"PackageName":"com.halvex.game","TypeID":4,"Machine":")" +
                           CommonTool::GetMachineID() + R"(","Chapter":1,"Level":3})");
    std::vector<RankConnect::GameShadowChapterRankList> got;
    OrvelBasic::Common::Delegate<const RankConnect::GameShadowChapterRankList&> back(
        [&](const RankConnect::GameShadowChapterRankList& l) { got.push_back(l); });
    rank.ARankBack += back;
    rank.SendLevelRank(1, 3);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].list.at(0).GameScore, 4567);
    rank.ARankBack -= back;
    rank.SendLevelRank(1, 3);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(got.size(), 1u);
}

TEST_F(RankConnectTest, BrokenOrFailedRepliesCallNothing) {
    int calls = 0;
    rank.afterGetResult = [&](const RankConnect::GameRankList&) { ++calls; };
    rank.changeCountry = [&](std::int32_t) { ++calls; };
    rank.changeNickName = [&](const std::string&) { ++calls; };
    Reply("20006", R"({"UserRank":"first"})"); // does not parse as its record
    Reply("20007", "");                        // key without a body
    // 20008 has no reply: the fake server answers 404
    halvex_test::LogCapture log;
    rank.SendQuest(RankType::Score);
    rank.SendCountryID(3);
    rank.SendNickname("Cy");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rank.CountryID, 3); // optimistic values stay
    EXPECT_EQ(rank.NickName, "Cy");
    // One line at least for each failure: the bad record, the missing body and the 404.
    EXPECT_GE(log.Lines().size(), 3u);
}

TEST_F(RankConnectTest, DestructionUnregistersItsOwnKeysOnly) {
    {
        RankConnect second(net); // the keys are taken: its registrations are refused
    }
    Reply("20006", R"({"RankType":1})");
    int calls = 0;
    rank.afterGetResult = [&](const RankConnect::GameRankList&) { ++calls; };
    rank.SendQuest(RankType::Score);
    ASSERT_TRUE(Settle());
    // Would be 0 if the second client had removed listeners it never got to register.
    EXPECT_EQ(calls, 1);

    NetMgr other(http.Base() + "/gamestatic.asmx/GameStaticData");
    { RankConnect temporary(other); }
    // A key still held would be refused, so five successes show that the destructor gave back each
    // of these keys.
    for (std::uint32_t sub : {6u, 7u, 8u, 11u, 13u}) {
        EXPECT_TRUE(other.RegisterListener(2, sub, [](const Bytes*) {})) << sub;
    }
}

} // namespace
