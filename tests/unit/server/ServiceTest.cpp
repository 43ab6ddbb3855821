/*
 * Drives GameService with request bodies encoded as a client sends them, then decodes the replies
 * and compares them with what was stored. JSON messages pass through the byte map in both
 * directions, and their replies carry the key in front; keys 20009 and 20010 take unmapped NRBF
 * streams instead. The fixture opens a new storage for each of its tests, so exact ranks and
 * record counts can be expected, but requests within one test build on each other. The refusal
 * test also reads the storage directly, to show that refused requests left nothing behind. The
 * Validation tests call the rule functions alone, without service or storage.
 */
#include "protocol/ByteMap.h"
#include "protocol/Nrbf.h"
#include "server/GameService.h"
#include "server/Storage.h"
#include "server/Validation.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace halvex::server;
using halvex::protocol::MapRecv;
using halvex::protocol::MapSend;
using Json = nlohmann::ordered_json; // keeps member order, which the tests check

// Takes the text by value because MapSend rewrites the bytes in place; the caller's string stays
// readable.
std::string Mapped(std::string text) {
    MapSend(std::span<char>(text));
    return text;
}

// Builds the string from a pair of iterators, so zero bytes inside the stream are kept and the
// length stays exact.
std::string Stream(const halvex::protocol::TumbraxObject& object) {
    const std::vector<std::uint8_t> bytes = halvex::protocol::WriteNrbf(object);
    return {bytes.begin(), bytes.end()};
}

// Gives each test its own storage and service, with helpers that build the messages. Post, and
// with it Score and Quest, checks the status itself, while Upload hands back the raw Reply for the
// test to judge.
class ServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        m_storage = OpenSqliteStorage("", error);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // null service.
        ASSERT_TRUE(m_storage) << error;
        m_service = std::make_unique<GameService>(*m_storage);
    }

    // Posts a JSON message the way the game does and decodes the reply: the key, then the JSON.
    Json Post(std::uint32_t key, const Json& body, int expectedStatus = 200) {
        const Reply reply = m_service->GameData(std::to_string(key), Mapped(body.dump()));
        EXPECT_EQ(reply.status, expectedStatus) << reply.reason;
        // A refused request has no JSON to decode, so the caller gets a null value. The status
        // check above does not stop the test.
        if (reply.status != 200) {
            return Json();
        }
        std::string raw = reply.body;
        // The whole reply is mapped, key included, so it must be decoded before the first four
        // bytes are read.
        MapRecv(std::span<char>(raw));
        EXPECT_GE(raw.size(), 4u);
        // The key is little-endian: 20006 is 0x4E26 and arrives as 26 4E 00 00. Each char goes
        // through uint8_t first, or a byte above 0x7F would be sign-extended and spoil the higher
        // bits. The last byte is widened to 32 bits unsigned before the shift by 24, which would
        // otherwise reach the sign bit of int.
        const std::uint32_t replyKey = static_cast<std::uint8_t>(raw[0]) |
                                       static_cast<std::uint8_t>(raw[1]) << 8 |
                                       static_cast<std::uint8_t>(raw[2]) << 16 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(raw[3])) << 24;
        EXPECT_EQ(replyKey, key);
        return Json::parse(raw.substr(4));
    }

    // Uploads one result under key 20005 and expects it to be accepted. The nickname defaults to
    // empty, which leaves a name stored earlier as it was.
    Json Score(const std::string& machine, double num, int type = 1, const std::string& nick = "") {
        return Post(
            20005,
            {{"KindID", 4}, {"Machine", machine}, {"NickName", nick}, {"RankType", type}, {"Num", num}});
    }

    // The member is spelled rankType in this request but RankType in the upload and in the reply.
    // The tests ask for types 1 and 2 with the default key and for type 3 with 20013.
    Json Quest(const std::string& machine, int type, std::uint32_t key = 20006) {
        return Post(key, {{"KindID", 4}, {"Machine", machine}, {"rankType", type}});
    }

    Reply Upload(const std::string& machine, std::int32_t chapter, std::int32_t level, std::int64_t time,
                 std::optional<std::vector<Tumbrax::AFrameDate>> frames, std::int32_t car = 1) {
        // Filled by position: the car comes before chapter and level here, although it is the last
        // parameter of Upload.
        Tumbrax::GameShadow s{"com.halvex.game", machine, 4, car, chapter, level, time, std::move(frames)};
        return m_service->GameData("20009", Stream(s));
    }

    // Gives each frame its own values, so a lost or swapped frame shows up in a comparison: frame
    // 5 is {5, 10, 900}. The doubled index must fit in 16 bits, which limits n to 16384.
    static std::vector<Tumbrax::AFrameDate> Frames(std::size_t n) {
        std::vector<Tumbrax::AFrameDate> f(n);
        for (std::size_t i = 0; i < n; ++i) {
            f[i] = {static_cast<std::int16_t>(i), static_cast<std::int16_t>(2 * i), 900};
        }
        return f;
    }

    std::unique_ptr<Storage> m_storage;
    std::unique_ptr<GameService> m_service;
};

TEST_F(ServiceTest, RankingChainAnswersEachTypeWithTheRecordNames) {
    Score("m-a", 120, 1, "Ann");
    Score("m-b", 300, 1, "Bob");
    // A star result for the same player without a nickname. Ann must still be the name in the
    // score ranking below.
    Score("m-a", 17, 2);
    const Json score = Quest("m-a", 1);
    // Members of GameRankList in their declared order.
    std::vector<std::string> names;
    for (const auto& item : score.items()) {
        names.push_back(item.key());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"list", "UserRank", "UserNickName", "UserNum", "UserCountryID",
                                               "RankType"}));
    EXPECT_EQ(score["RankType"], 1);
    // Higher scores rank first, so 120 stands behind Bob's 300.
    EXPECT_EQ(score["UserRank"], 2);
    EXPECT_EQ(score["UserNickName"], "Ann");
    EXPECT_EQ(score["UserNum"], 120.0);
    // Fatal, because the rows are indexed below and a shorter list must stop the test here.
    ASSERT_EQ(score["list"].size(), 2u);
    const Json& first = score["list"][0];
    std::vector<std::string> rowNames;
    for (const auto& item : first.items()) {
        rowNames.push_back(item.key());
    }
    EXPECT_EQ(rowNames, (std::vector<std::string>{"Rank", "NickName", "Num", "CountryID", "Machine"}));
    EXPECT_EQ(first["NickName"], "Bob");
    EXPECT_EQ(first["Machine"], "") << "other players' machine ids stay private";
    // Only the asking player's own row carries a machine id; Bob's row above comes back with an
    // empty one.
    EXPECT_EQ(score["list"][1]["Machine"], "m-a");

    const Json stars = Quest("m-a", 2);
    EXPECT_EQ(stars["RankType"], 2);
    EXPECT_EQ(stars["UserRank"], 1);
    const Json racing = Quest("m-a", 3, 20013);
    EXPECT_EQ(racing["RankType"], 3);
    // A player without a result of this type gets rank 999 and still a normal 200 reply. The same
    // holds for a machine the service has not seen, as the last request here shows.
    EXPECT_EQ(racing["UserRank"], 999);
    EXPECT_TRUE(racing["list"].empty());

    const Json stranger = Quest("m-new", 1);
    EXPECT_EQ(stranger["UserRank"], 999);
    EXPECT_EQ(stranger["UserNickName"], "");
}

TEST_F(ServiceTest, NicknameAndCountryAreConfirmed) {
    const Json nick = Post(20008, {{"KindID", 4}, {"Machine", "m-a"}, {"NickName", "  小明 "}});
    // Comparing the whole text checks three things at once: the outer spaces are trimmed, the
    // UTF-8 is left unescaped and the members keep their order.
    EXPECT_EQ(nick.dump(), R"({"KindID":4,"Machine":"m-a","NickName":"小明"})");
    const Json country = Post(20007, {{"KindID", 4}, {"Machine", "m-a"}, {"CountryID", 21}});
    EXPECT_EQ(country.dump(), R"({"KindID":4,"Machine":"m-a","CountryID":21})");
    // Quotes and backslashes are escaped in every reply.
    EXPECT_EQ(Post(20008, {{"KindID", 4}, {"Machine", "m-q"}, {"NickName", R"(a"b\c)"}})["NickName"],
              R"(a"b\c)");
    // Gives m-q a result, so that its name is also checked on the way through the storage into a
    // ranking row.
    Score("m-q", 1);
    EXPECT_EQ(Quest("m-q", 1)["list"][0]["NickName"], R"(a"b\c)");
    // Sent with an empty nickname after the name was set; the ranking must still show the
    // confirmed name and country.
    Score("m-a", 5);
    const Json list = Quest("m-a", 1);
    EXPECT_EQ(list["UserNickName"], "小明");
    EXPECT_EQ(list["UserCountryID"], 21);
    EXPECT_EQ(list["list"][0]["CountryID"], 21);
}

TEST_F(ServiceTest, RacingUploadAnswersTheStandingAndKeepsTheBest) {
    // The frame counts in this test are chosen to satisfy the time rule, frames * 20 + 200: 160
    // frames allow up to 3400, so 3000 is accepted. In the same way 130 frames cover 2500 and 180
    // cover 3500.
    Reply reply = Upload("m-a", 1, 2, 3000, Frames(160));
    ASSERT_EQ(reply.status, 200) << reply.reason;
    Tumbrax::GameUserChapterRankInfo info;
    std::string error;
    ASSERT_TRUE(halvex::protocol::ReadNrbfAs(
        std::span(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size()), info, error))
        << error;
    // The values are rank, time, chapter and level, in that order.
    EXPECT_EQ(info, (Tumbrax::GameUserChapterRankInfo{1, 3000, 1, 2}));

    // A faster player moves ahead; a slower run of the first player keeps its best.
    ASSERT_EQ(Upload("m-b", 1, 2, 2500, Frames(130)).status, 200);
    reply = Upload("m-a", 1, 2, 3500, Frames(180));
    ASSERT_TRUE(halvex::protocol::ReadNrbfAs(
        std::span(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size()), info, error));
    // The reply gives the stored best of 3000, not the 3500 just sent. Shorter times rank first,
    // so m-b's 2500 pushes m-a to rank 2.
    EXPECT_EQ(info, (Tumbrax::GameUserChapterRankInfo{2, 3000, 1, 2}));

    // A time without frames is answered but not stored.
    reply = Upload("m-c", 1, 2, 100, std::nullopt);
    ASSERT_EQ(reply.status, 200);
    ASSERT_TRUE(halvex::protocol::ReadNrbfAs(
        std::span(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size()), info, error));
    // The time sent is echoed with rank 999. Had it been stored, 100 would lead the level ranking
    // below, which lists only 2500 and 3000.
    EXPECT_EQ(info, (Tumbrax::GameUserChapterRankInfo{999, 100, 1, 2}));

    // The level ranking (20011) and the player's own standing (20012).
    const Json level =
        Post(20011, {{"PackageName", "p"}, {"TypeID", 4}, {"Machine", "m-a"}, {"Chapter", 1}, {"Level", 2}});
    EXPECT_EQ(
        level.dump(),
        R"({"list":[{"Rank":1,"NickName":"","GameScore":2500},{"Rank":2,"NickName":"","GameScore":3000}],)"
        R"("UserRank":2,"GameScore":3000,"Chapter":1,"Level":2})");
    const Json mine =
        Post(20012, {{"PackageName", "p"}, {"TypeID", 4}, {"Machine", "m-b"}, {"Chapter", 1}, {"Level", 2}});
    // The single standing has the same members as the level ranking, but without the list.
    EXPECT_EQ(mine.dump(), R"({"UserRank":1,"GameScore":2500,"Chapter":1,"Level":2})");
    const Json racing = Quest("m-a", 3, 20013);
    EXPECT_EQ(racing["UserRank"], 2);
    // Two runs on one level count once, with the better time: 3000, not 3500 and not their sum of
    // 6500.
    EXPECT_EQ(racing["UserNum"], 3000.0);
}

TEST_F(ServiceTest, OpponentRunComesBackAsAStream) {
    Tumbrax::GameShadowRequest request{"com.halvex.game", "m-a", 1, 1};
    Reply reply = m_service->GameData("20010", Stream(request));
    // With no run stored for the level, the answer is a 404 with an empty body and the routine
    // flag set, so the caller can tell it from a malformed request, which gets 400.
    EXPECT_EQ(reply.status, 404);
    EXPECT_TRUE(reply.body.empty());
    EXPECT_TRUE(reply.routine);

    // Uploaded by another machine than the one asking, and with car 3 instead of the default 1, so
    // that the car must come from the stored run.
    ASSERT_EQ(Upload("m-b", 1, 1, 2000, Frames(100), 3).status, 200);
    reply = m_service->GameData("20010", Stream(request));
    ASSERT_EQ(reply.status, 200) << reply.reason;
    Tumbrax::GameShadowRequestList list;
    std::string error;
    ASSERT_TRUE(halvex::protocol::ReadNrbfAs(
        std::span(reinterpret_cast<const std::uint8_t*>(reply.body.data()), reply.body.size()), list, error))
        << error;
    EXPECT_EQ(list.Rank, 1);
    EXPECT_EQ(list.Chapter, 1);
    EXPECT_EQ(list.Level, 1);
    EXPECT_EQ(list.CarID, 3);
    // Fatal, because the optional is dereferenced on the next line.
    ASSERT_TRUE(list.by.has_value());
    EXPECT_EQ(*list.by, Frames(100));
}

TEST_F(ServiceTest, AnalyticsAreStoredInArrivalOrder) {
    // Two of the keys differ only in case, and both must be kept as separate records.
    for (const char* key : {"GameLogin", "gamelogin", "play"}) {
        // Json::object() is spelled out because empty braces would make a null in nlohmann::json,
        // not an empty object.
        const Json record = {{"PackageName", "p"}, {"TypeID", 4},  {"Machine", "m"},
                             {"MainKey", key},     {"SubKey", ""}, {"Dic", Json::object()}};
        EXPECT_EQ(m_service->Analytics(Mapped(record.dump())).status, 200);
    }
    // MainKey must be text, and so must the values inside Dic, as the next line checks.
    EXPECT_EQ(m_service->Analytics(Mapped("{\"MainKey\":3}")).status, 400);
    EXPECT_EQ(m_service->Analytics(Mapped("{\"MainKey\":\"x\",\"Dic\":{\"a\":1}}")).status, 400);
    // A name twice in one object is refused at any depth; the same name in two objects is fine.
    EXPECT_EQ(m_service->Analytics(Mapped(R"({"MainKey":"x","Dic":{"a":"1","a":"2"}})")).status, 400);
    EXPECT_EQ(m_service->Analytics(Mapped(R"({"MainKey":"x","MainKey":"y"})")).status, 400);
    EXPECT_EQ(m_service->Analytics(Mapped(R"({"MainKey":"x","Dic":{"MainKey":"y"}})")).status, 200);
    std::vector<AnalyticsRecord> records;
    ASSERT_TRUE(m_storage->ReadAnalytics(0, 10, records));
    // Three records from the loop and the one with MainKey nested in Dic. The four refused posts
    // must not have left a record.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(Json::parse(records[0].body)["MainKey"], "GameLogin");
    EXPECT_EQ(Json::parse(records[2].body)["MainKey"], "play");
}

// Bad input of every kind: a 4xx reply and nothing stored.
TEST_F(ServiceTest, BadInputIsRefusedAndChangesNothing) {
    struct Case {
        const char* name;
        std::string key;
        std::string body; // sent as is (JSON cases are mapped below)
        bool json;
        int status;
    };
    // One character above the longest accepted nickname, which is 24.
    const std::string longNick(25, 'n');
    // Most limits are missed by a single step, so a rule that shifts by one is noticed: a machine
    // id of 65 characters, country 1000, level 1000, a body one byte too long. Ten frames allow a
    // time of 400, and the case sends 10 * 20 + 201 = 401. The JSON cases that name a valid
    // machine id mostly use bad-1, which the check after the loop looks up; a new case should do
    // the same.
    std::vector<Case> cases = {
        {"malformed JSON", "20005", "{\"KindID\":4,", true, 400},
        {"JSON array", "20006", "[1,2]", true, 400},
        // Readers disagree on which of two equal names counts: refused rather than guessed.
        {"machine twice", "20008", R"({"KindID":4,"Machine":"ok-2","NickName":"Ann","Machine":"bad-1"})",
         true, 400},
        {"nick twice", "20008", R"({"KindID":4,"Machine":"bad-1","NickName":"Ann","NickName":"Bob"})", true,
         400},
        {"not UTF-8", "20008", "{\"KindID\":4,\"Machine\":\"bad-1\",\"NickName\":\"\xff\xfe\"}", true, 400},
        {"other game", "20005", R"({"KindID":5,"Machine":"bad-1","NickName":"","RankType":1,"Num":1})", true,
         400},
        {"no machine", "20005", R"({"KindID":4,"NickName":"","RankType":1,"Num":1})", true, 400},
        {"machine a number", "20006", R"({"KindID":4,"Machine":7,"rankType":1})", true, 400},
        {"machine with space", "20007", R"({"KindID":4,"Machine":"bad 1","CountryID":1})", true, 400},
        {"machine too long", "20007",
         "{\"KindID\":4,\"Machine\":\"" + std::string(65, 'a') + "\",\"CountryID\":1}", true, 400},
        {"score as text", "20005", R"({"KindID":4,"Machine":"bad-1","NickName":"","RankType":1,"Num":"9"})",
         true, 400},
        {"negative score", "20005", R"({"KindID":4,"Machine":"bad-1","NickName":"","RankType":1,"Num":-1})",
         true, 400},
        {"infinite score", "20005",
         R"({"KindID":4,"Machine":"bad-1","NickName":"","RankType":1,"Num":1e400})", true, 400},
        {"huge score", "20005", R"({"KindID":4,"Machine":"bad-1","NickName":"","RankType":1,"Num":1e12})",
         true, 400},
        {"half a star", "20005", R"({"KindID":4,"Machine":"bad-1","NickName":"","RankType":2,"Num":2.5})",
         true, 400},
        {"racing by upload", "20005", R"({"KindID":4,"Machine":"bad-1","NickName":"","RankType":3,"Num":5})",
         true, 400},
        {"bad nick with score", "20005",
         "{\"KindID\":4,\"Machine\":\"bad-1\",\"NickName\":\"a\\u0000b\",\"RankType\":1,\"Num\":5}", true,
         400},
        {"rank type 4", "20006", R"({"KindID":4,"Machine":"bad-1","rankType":4})", true, 400},
        {"rank type text", "20013", R"({"KindID":4,"Machine":"bad-1","rankType":"3"})", true, 400},
        {"country -1", "20007", R"({"KindID":4,"Machine":"bad-1","CountryID":-1})", true, 400},
        {"country 1000", "20007", R"({"KindID":4,"Machine":"bad-1","CountryID":1000})", true, 400},
        {"country 2.5", "20007", R"({"KindID":4,"Machine":"bad-1","CountryID":2.5})", true, 400},
        {"empty nick", "20008", R"({"KindID":4,"Machine":"bad-1","NickName":""})", true, 400},
        {"blank nick", "20008", R"({"KindID":4,"Machine":"bad-1","NickName":"   "})", true, 400},
        {"long nick", "20008", "{\"KindID\":4,\"Machine\":\"bad-1\",\"NickName\":\"" + longNick + "\"}", true,
         400},
        {"control nick", "20008", R"({"KindID":4,"Machine":"bad-1","NickName":"a\u0007b"})", true, 400},
        {"newline nick", "20008", R"({"KindID":4,"Machine":"bad-1","NickName":"a\nb"})", true, 400},
        {"direction override nick", "20008", R"({"KindID":4,"Machine":"bad-1","NickName":"a\u202Eb"})", true,
         400},
        {"nick null", "20008", R"({"KindID":4,"Machine":"bad-1","NickName":null})", true, 400},
        {"chapter 0", "20011", R"({"PackageName":"p","TypeID":4,"Machine":"bad-1","Chapter":0,"Level":1})",
         true, 400},
        {"level 1000", "20011",
         R"({"PackageName":"p","TypeID":4,"Machine":"bad-1","Chapter":1,"Level":1000})", true, 400},
        {"unknown key", "20003", "{}", true, 404},
        {"key not digits", "abc", "{}", true, 404},
        {"key too big", "99999999999", "{}", true, 404},
        {"body over 1 MiB", "20006", std::string(limits::kMaxBodyBytes + 1, ' '), true, 413},
        {"garbage stream", "20009", "not a stream", false, 400},
        {"JSON to a stream key", "20010", R"({"Machine":"bad-1"})", false, 400},
        {"upload of another game", "20009",
         Stream(Tumbrax::GameShadow{"p", "bad-1", 5, 1, 1, 1, 100, std::vector<Tumbrax::AFrameDate>(10)}),
         false, 400},
        {"upload with bad machine", "20009",
         Stream(Tumbrax::GameShadow{"p", "", 4, 1, 1, 1, 100, std::vector<Tumbrax::AFrameDate>(10)}), false,
         400},
        {"time zero", "20009",
         Stream(Tumbrax::GameShadow{"p", "bad-1", 4, 1, 1, 1, 0, std::vector<Tumbrax::AFrameDate>(10)}),
         false, 400},
        {"negative time", "20009", Stream(Tumbrax::GameShadow{"p", "bad-1", 4, 1, 1, 1, -5, std::nullopt}),
         false, 400},
        {"time beyond the frames", "20009",
         Stream(Tumbrax::GameShadow{"p", "bad-1", 4, 1, 1, 1, 10 * 20 + 201,
                                    std::vector<Tumbrax::AFrameDate>(10)}),
         false, 400},
        {"empty frames", "20009",
         Stream(Tumbrax::GameShadow{"p", "bad-1", 4, 1, 1, 1, 100, std::vector<Tumbrax::AFrameDate>{}}),
         false, 400},
        {"too many frames", "20009",
         Stream(Tumbrax::GameShadow{"p", "bad-1", 4, 1, 1, 1, 100, std::vector<Tumbrax::AFrameDate>(30001)}),
         false, 400},
        {"level 0 upload", "20009",
         Stream(Tumbrax::GameShadow{"p", "bad-1", 4, 1, 0, 1, 100, std::vector<Tumbrax::AFrameDate>(10)}),
         false, 400},
        {"request with bad level", "20010", Stream(Tumbrax::GameShadowRequest{"p", "bad-1", 1, 0}), false,
         400},
        {"wrong class for the key", "20010",
         Stream(Tumbrax::GameShadow{"p", "bad-1", 4, 1, 1, 1, 100, std::vector<Tumbrax::AFrameDate>(10)}),
         false, 400},
    };
    for (const Case& c : cases) {
        // Stream bodies go out as they are. Mapping them too would garble the stream, and they
        // would be refused for the wrong reason.
        const Reply reply = m_service->GameData(c.key, c.json ? Mapped(c.body) : c.body);
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.reason;
        // A refusal must also say why, not only carry the right status.
        EXPECT_FALSE(reply.reason.empty()) << c.name;
    }
    // The edge of the time rule is accepted: 10 frames hold up to 10 * 20 + 200 hundredths.
    EXPECT_EQ(Upload("ok-1", 1, 1, 400, std::vector<Tumbrax::AFrameDate>(10)).status, 200);

    bool ok = false;
    // Not even the player may exist, so a request with one bad member must be refused before its
    // good members are written.
    EXPECT_FALSE(m_storage->FindPlayer("bad-1", ok).has_value());
    for (RankType type : {RankType::Score, RankType::Star, RankType::Racing}) {
        RankPage page;
        ASSERT_TRUE(m_storage->Ranking(type, "x", 10, page));
        // The one racing row is the accepted run of ok-1; the refused requests add nothing to the
        // three rankings.
        EXPECT_EQ(page.top.size(), type == RankType::Racing ? 1u : 0u);
    }
}

// Mutated requests to every key: always a success or a 4xx, never a crash or a 5xx.
TEST_F(ServiceTest, MutatedRequestsAreAnsweredOrRefused) {
    // Starts from requests in the valid shape for their key, so that small edits get past the
    // first checks and reach deeper code. The eight seeds take turns, which gives each 750 of the
    // 6000 rounds.
    const std::vector<std::pair<std::string, std::string>> seeds = {
        {"20005", R"({"KindID":4,"Machine":"m-1","NickName":"Ann","RankType":1,"Num":12.5})"},
        {"20006", R"({"KindID":4,"Machine":"m-1","rankType":1})"},
        {"20007", R"({"KindID":4,"Machine":"m-1","CountryID":3})"},
        {"20008", R"({"KindID":4,"Machine":"m-1","NickName":"小明"})"},
        {"20011", R"({"PackageName":"p","TypeID":4,"Machine":"m-1","Chapter":1,"Level":1})"},
        {"20013", R"({"KindID":4,"Machine":"m-1","rankType":3})"},
        {"20009", Stream(Tumbrax::GameShadow{"p", "m-1", 4, 1, 1, 1, 300, Frames(20)})},
        {"20010", Stream(Tumbrax::GameShadowRequest{"p", "m-2", 1, 1})},
    };
    static constexpr char kAlphabet[] = "{}[]\":,.-+eE0123456789 \\untrfals\x00\x7f\xc3\xa9";
    // The length is passed because a string built from the pointer alone would end at the embedded
    // NUL and lose the bytes after it. The minus one drops only the terminator.
    const std::string alphabet(kAlphabet, sizeof(kAlphabet) - 1); // the NUL inside counts too
    // A fixed seed and plain remainders give the same edits on every platform, since the output of
    // mt19937 is set by the standard while that of the library distributions is not. The service
    // keeps its state between rounds, so repeat a failing round by running all rounds before it.
    std::mt19937 rng(20005);
    for (int round = 0; round < 6000; ++round) {
        const auto& [key, seed] = seeds[static_cast<std::size_t>(round) % seeds.size()];
        std::string body = seed;
        // Makes one to three edits. Erasing can empty the body, and the loop must then stop,
        // because the remainder by body.size() would divide by zero.
        for (int e = 1 + static_cast<int>(rng() % 3); e > 0 && !body.empty(); --e) {
            const std::size_t at = rng() % body.size();
            const char c = alphabet[rng() % alphabet.size()];
            switch (rng() % 3) {
            case 0:
                body[at] = c;
                break;
            case 1:
                // May ask for more bytes than are left; erase stops at the end of the string.
                body.erase(at, 1 + rng() % 4);
                break;
            default:
                body.insert(at, 1, c);
            }
        }
        // The edits are made on the plain JSON and mapped afterwards, so they hit readable syntax.
        // Streams are edited and sent as raw bytes.
        const bool binary = key == "20009" || key == "20010";
        const Reply reply = m_service->GameData(key, binary ? body : Mapped(body));
        ASSERT_TRUE(reply.status == 200 || (reply.status >= 400 && reply.status < 500))
            << key << " " << reply.status << " " << reply.reason;
    }
}

TEST(Validation, NicknameRules) {
    struct Case {
        std::string in;
        bool ok;
        std::string out;
    };
    // The limit counts characters, not bytes: the row of cars passes although each car takes four
    // bytes in UTF-8. Only outer spaces are trimmed, the one in "a b" stays. The byte order mark
    // literal is split in two because "a" is a hex digit and would otherwise be read as part of
    // the \xbf escape.
    const std::vector<Case> cases = {
        {"Bob", true, "Bob"},
        {"  Bob  ", true, "Bob"},
        {"a b", true, "a b"},
        {"小明同学", true, "小明同学"},
        {std::string(24, 'x'), true, std::string(24, 'x')},
        {std::string(25, 'x'), false, ""},
        {"🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗", true, "🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗🚗"},
        {"", false, ""},
        {" ", false, ""},
        {"a\tb", false, ""},
        {"a\x7f", false, ""},
        {"a\xc2\x85", false, ""}, // U+0085, a C1 control
        {"\xef\xbb\xbf"
         "a",
         false, ""},             // byte order mark
        {"\xc0\xaf", false, ""}, // overlong
    };
    for (const Case& c : cases) {
        std::string out;
        std::string why;
        EXPECT_EQ(NormalizeNickName(c.in, out, why), c.ok) << c.in << " " << why;
        // The output is compared only for accepted names; nothing is expected of it after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(out, c.out);
        }
    }
}

TEST(Validation, RunTimeMustFitTheFrames) {
    std::string why;
    // Without frames only the fixed range applies, with 599999 as the longest accepted time.
    EXPECT_TRUE(ValidRun(1, std::nullopt, why));
    EXPECT_TRUE(ValidRun(599999, std::nullopt, why));
    EXPECT_FALSE(ValidRun(600000, std::nullopt, why));
    // One frame allows 1 * 20 + 200 = 220, so 221 is the first time refused.
    EXPECT_TRUE(ValidRun(220, std::vector<Tumbrax::AFrameDate>(1), why));
    EXPECT_FALSE(ValidRun(221, std::vector<Tumbrax::AFrameDate>(1), why));
    // The frames set only an upper bound: 1000 of them with a time of 1 is still a valid run.
    EXPECT_TRUE(ValidRun(1, std::vector<Tumbrax::AFrameDate>(1000), why)) << "flips take time off the clock";
}

} // namespace
