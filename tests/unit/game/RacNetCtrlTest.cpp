/*
 * Checks the racing-record client end to end over real HTTP on the local machine. A test sets the
 * reply, hooks the client's callbacks, sends requests and pumps the client until nothing is
 * pending; it then compares the objects the server decoded with those the callbacks received. The
 * server handler and the test body share the received list, the reply and the status, which a
 * mutex guards. The last test feeds in replies that must be dropped with a log line and no
 * callback.
 */
#include "game/net/RacNetCtrl.h"

#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "NetTestDir.h"
#include "game/data/CommonTool.h"
#include "protocol/Nrbf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using halvex_test::LoopbackHttp;
using halvex_test::PumpUntil;
using OrvelBasic::Common::CommonTool;
namespace protocol = halvex::protocol;

namespace {

// Turns an object into an HTTP body. The string is built from iterators, so zero bytes inside the
// stream do not cut it short.
std::string Stream(const protocol::TumbraxObject& o) {
    const auto bytes = protocol::WriteNrbf(o);
    return std::string(bytes.begin(), bytes.end());
}

// The racing-record client over a fake server that decodes what it receives and answers with
// whatever the test sets.
class RacNetCtrlTest : public ::testing::Test {
protected:
    // The machine ID is set up in a fresh folder before any request is sent, since the requests
    // carry it and the tests compare it with GetMachineID().
    void SetUp() override {
        machineDir = halvex_test::FreshTempDir("rac_machine");
        CommonTool::InitMachineID(machineDir);
        http.SetHandler([this](const httplib::Request& req, httplib::Response& res) {
            // Requests are handled on the server's own thread, hence the lock around everything
            // shared with the test body.
            std::lock_guard lock(mutex);
            const std::vector<std::uint8_t> body(req.body.begin(), req.body.end());
            protocol::TumbraxObject o;
            std::string error;
            // A body that cannot be decoded is left out but still answered, so the size checks on
            // received also prove that the uploads were readable.
            if (protocol::ReadNrbf(body, o, error)) {
                received.push_back(o);
            }
            res.status = status;
            res.set_content(reply, "application/octet-stream");
        });
    }
    void TearDown() override { std::filesystem::remove_all(machineDir); }
    // Drives OnUpdate by hand until the client tracks no more requests. The result must be
    // asserted: false means requests were still pending when the pump gave up.
    bool Settle() {
        return PumpUntil([&] { rac.OnUpdate(); }, [&] { return rac.Web().TrackedCount() == 0; });
    }

    std::filesystem::path machineDir;
    LoopbackHttp http;
    // Declared after http, whose address it needs at construction.
    RacNetCtrl rac{http.Base() + "/gamestatic.asmx/GameStaticData"};
    std::mutex mutex;
    std::vector<protocol::TumbraxObject> received;
    std::string reply;
    int status = 200;
};

TEST_F(RacNetCtrlTest, AnUploadCarriesTheRunAndItsStandingComesBack) {
    // Both uploads below get this same reply, which is why two standings are expected.
    reply = Stream(Tumbrax::GameUserChapterRankInfo{3, 4321, 1, 2});
    std::vector<Tumbrax::GameUserChapterRankInfo> standings;
    rac.SendInfoBack = [&](const Tumbrax::GameUserChapterRankInfo& s) { standings.push_back(s); };
    const std::vector<Tumbrax::AFrameDate> frames = {{1, 2, 3}, {-4, 5, 3599}};
    rac.SendRacRecord(1, 2, 7, 4321, frames);
    rac.SendRacRecord(1, 2, 7, 5000, std::nullopt); // no new best: the time only
    ASSERT_TRUE(Settle());
    ASSERT_EQ(standings.size(), 2u);
    EXPECT_EQ(standings[0], (Tumbrax::GameUserChapterRankInfo{3, 4321, 1, 2}));

    ASSERT_EQ(http.Requests().size(), 2u);
    // The client appends the request's number to its base URL: GameStaticData plus 20009 here,
    // plus 20010 for the opponent's run.
    EXPECT_EQ(http.Requests()[0].path, "/gamestatic.asmx/GameStaticData20009");
    std::lock_guard lock(mutex);
    ASSERT_EQ(received.size(), 2u);
    // The two uploads travel side by side: tell them apart by their times.
    const Tumbrax::GameShadow* withFrames = nullptr;
    // Stays null if no decoded upload has another time than 4321, and the assertion after the loop
    // then stops the test before a null pointer is read.
    const Tumbrax::GameShadow* timeOnly = nullptr;
    for (const auto& o : received) {
        if (const auto* shadow = std::get_if<Tumbrax::GameShadow>(&o)) {
            (shadow->GameScore == 4321 ? withFrames : timeOnly) = shadow;
        }
    }
    ASSERT_TRUE(withFrames && timeOnly);
    EXPECT_EQ(*withFrames,
              (Tumbrax::GameShadow{"com.halvex.game", CommonTool::GetMachineID(), 4, 7, 1, 2, 4321, frames}));
    // Without a new best the optional frames are absent from the object, not an empty list.
    EXPECT_FALSE(timeOnly->by);
    EXPECT_EQ(timeOnly->GameScore, 5000);
}

TEST_F(RacNetCtrlTest, TheOpponentRunRequestHoldsItsFourFields) {
    const std::vector<Tumbrax::AFrameDate> frames = {{10, 20, 30}};
    reply = Stream(Tumbrax::GameShadowRequestList{2, 1, 1, 5, frames});
    std::vector<Tumbrax::GameShadowRequestList> runs;
    rac.RecordBack = [&](const Tumbrax::GameShadowRequestList& r) { runs.push_back(r); };
    rac.GetRacRecord(1, 1);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(http.Requests().at(0).path, "/gamestatic.asmx/GameStaticData20010");
    {
        // Scoped so that the mutex is free again before the callback results are checked.
        std::lock_guard lock(mutex);
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(std::get<Tumbrax::GameShadowRequest>(received[0]),
                  (Tumbrax::GameShadowRequest{"com.halvex.game", CommonTool::GetMachineID(), 1, 1}));
    }
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].CarID, 5);
    EXPECT_EQ(runs[0].by, frames);
}

TEST_F(RacNetCtrlTest, FailedEmptyOrUnreadableRepliesAreLoggedAndCallNothing) {
    int calls = 0;
    rac.SendInfoBack = [&](const Tumbrax::GameUserChapterRankInfo&) { ++calls; };
    rac.RecordBack = [&](const Tumbrax::GameShadowRequestList&) { ++calls; };
    struct Case {
        const char* name;
        int status;
        std::string reply;
    };
    // The garbage text starts with a zero byte, so its length is given: 3 control bytes and 12
    // letters and spaces make 15. "another class" is a well-formed stream, but of a type that
    // neither request expects.
    const std::vector<Case> cases = {
        {"http error", 404, ""},
        {"empty", 200, ""},
        {"garbage", 200, std::string("\x00\x01\x02not a stream", 15)},
        {"another class", 200, Stream(Tumbrax::AFrameDate{1, 2, 3})},
        {"cut short", 200, Stream(Tumbrax::GameUserChapterRankInfo{1, 2, 3, 4}).substr(0, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The handler reads both values under this lock, so a request sees a matching pair.
            std::lock_guard lock(mutex);
            status = c.status;
            reply = c.reply;
        }
        halvex_test::LogCapture log;
        rac.SendRacRecord(1, 1, 1, 100, std::nullopt);
        rac.GetRacRecord(1, 1);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(calls, 0);
        const auto texts = log.TakeTexts();
        // Lines starting with "online:" are left out of the count; what remains is one line for
        // the upload and one for the download.
        EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                                [](const std::string& t) { return !t.starts_with("online:"); }),
                  2);
    }
}

} // namespace
