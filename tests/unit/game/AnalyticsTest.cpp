/*
 * Exercises the analytics pipeline end to end against a loopback HTTP server, then checks its
 * config loader and event tables directly. Fixture tests build an ICMgr from one config, send
 * events through it and pump engine frames until IcTeskMessage has nothing pending. The collected
 * request bodies are then unmapped, parsed and compared. Creating an enabled hub already sends a
 * login record, so expected counts start at one. The address setting and the machine ID live
 * outside the fixture object, so they are set up afresh for each fixture test.
 */
#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "NetTestDir.h"
#include "game/data/CommonTool.h"
#include "game/data/GameConst.h"
#include "game/net/ICMgr.h"
#include "game/net/IcEvents.h"
#include "game/net/IcTeskMessage.h"
#include "game/net/IcTeskMgr.h"
#include "protocol/ByteMap.h"

#include "engine/core/GameObject.h"
#include "engine/core/Loop.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using halvex_test::LoopbackHttp;
using halvex_test::PumpUntil;
using IC::IcTesk::IcTeskConfig;
using IC::IcTesk::IcTeskMessage;
using InformationCollection::IcEvents;
using InformationCollection::ICMgr;
using InformationCollection::IcSdkEnum;

namespace {

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene.MakeCurrent();
        // A non-empty AnalyticsUrl overrides the config's Url, so a value left by another test
        // would redirect the records. It is cleared here and again in TearDown.
        GameConst::AnalyticsUrl.clear();
        machineDir = halvex_test::FreshTempDir("ic_machine");
        OrvelBasic::Common::CommonTool::InitMachineID(machineDir);
    }
    void TearDown() override {
        GameConst::AnalyticsUrl.clear();
        std::filesystem::remove_all(machineDir);
    }

    // An enabled config makes Init queue the login record before this returns, so server handlers
    // and AnalyticsUrl must be set before the call. The pointer is to a component of the created
    // GameObject; tests use it without deleting it.
    ICMgr* MakeHub(bool enabled, const std::string& url) {
        auto config = std::make_shared<IcTeskConfig>();
        config->isEnabled = enabled;
        config->TypeID = 9;
        config->Url = url;
        ICMgr* hub = engine::GameObject::Create("ICMgr")->AddComponent<ICMgr>();
        hub->Init({config});
        return hub;
    }
    // The records the collector received, unmapped and parsed, in arrival order.
    std::vector<nlohmann::json> Records() {
        std::vector<nlohmann::json> out;
        // Each request is copied because MapRecv rewrites the bytes in place, and parsing works
        // only on the unmapped body.
        for (auto r : http.Requests()) {
            halvex::protocol::MapRecv(std::span<char>(r.body));
            out.push_back(nlohmann::json::parse(r.body));
        }
        return out;
    }
    // Messages advance as frames run, so waiting without pumping the loop would not finish. A
    // message answered with an error also leaves the pending count.
    bool Drain() {
        return PumpUntil([&] { loop.Frame(1.0 / 60); }, [] { return IcTeskMessage::Pending() == 0; });
    }

    std::filesystem::path machineDir;
    LoopbackHttp http;
    engine::Scene scene;
    // Members are initialized in declaration order, so scene must stay above loop, which is
    // constructed from it.
    engine::Loop loop{scene};
};

TEST_F(AnalyticsTest, EventsReachTheAdaptersTheyAreAddressedToInOrderAfterTheLogin) {
    ICMgr* hub = MakeHub(true, http.Base() + "/analytics");
    ASSERT_EQ(hub->ICBases().size(), 1u);
    hub->SendEvent("gamelogin");
    hub->SendEvent("power", IcSdkEnum::TESK);
    hub->SendEvent("complete_1_1", IcEvents::kSix); // no adapter of those services
    hub->SendEvent("endlessgameover", {{"endlessscore", "12"}, {"maxscore", "40"}}, IcSdkEnum::TESK);
    // The two-string form files the value under the event's own name, giving a Dic of {"level":
    // "3"}.
    hub->SendEvent("level", "3");
    hub->BuyEvent("car", 1.5f); // the maker's service ignores purchases
    ASSERT_TRUE(Drain());

    const auto records = Records();
    // One login record plus six calls, less the kSix event and the purchase, leaves five.
    ASSERT_EQ(records.size(), 5u);
    for (const auto& r : records) {
        EXPECT_EQ(r["PackageName"], "com.halvex.game");
        EXPECT_EQ(r["TypeID"], 9);
        EXPECT_EQ(r["Machine"], OrvelBasic::Common::CommonTool::GetMachineID());
        EXPECT_EQ(r["SubKey"], "");
    }
    EXPECT_EQ(records[0]["MainKey"], "GameLogin");
    EXPECT_TRUE(records[0]["Dic"].contains("PhoneModel"));
    EXPECT_TRUE(records[0]["Dic"].contains("SystemBuild"));
    EXPECT_TRUE(records[0]["Dic"].contains("TeleOperators"));
    EXPECT_EQ(records[1]["MainKey"], "gamelogin");
    // An event without parameters carries an empty object, not null.
    EXPECT_EQ(records[1]["Dic"], nlohmann::json::object());
    EXPECT_EQ(records[2]["MainKey"], "power");
    EXPECT_EQ(records[3]["MainKey"], "endlessgameover");
    EXPECT_EQ(records[3]["Dic"], (nlohmann::json{{"endlessscore", "12"}, {"maxscore", "40"}}));
    EXPECT_EQ(records[4]["MainKey"], "level");
    EXPECT_EQ(records[4]["Dic"], (nlohmann::json{{"level", "3"}}));
    for (const auto& r : http.Requests()) {
        EXPECT_EQ(r.path, "/analytics");
    }
}

TEST_F(AnalyticsTest, ASwitchedOffAssetMakesNoAdapterAndEventsAreDropped) {
    ICMgr* hub = MakeHub(false, http.Base() + "/analytics");
    EXPECT_TRUE(hub->ICBases().empty());
    hub->SendEvent("play");
    // The condition is never true, so frames run until the 0.2 limit. Drain would prove little
    // here, since it can stop as soon as nothing is pending.
    PumpUntil([&] { loop.Frame(1.0 / 60); }, [] { return false; }, 0.2);
    EXPECT_TRUE(http.Requests().empty());
}

TEST_F(AnalyticsTest, TheAddressSettingReplacesTheAssetsAddress) {
    GameConst::AnalyticsUrl = http.Base() + "/from-setting";
    // Nothing is sent by hand: the login record alone shows which address won. Had the asset's
    // address been used, the loopback server would have received no request.
    MakeHub(true, "http://127.0.0.1:1/asset");
    ASSERT_TRUE(Drain());
    ASSERT_EQ(http.Requests().size(), 1u);
    EXPECT_EQ(http.Requests()[0].path, "/from-setting");
}

TEST_F(AnalyticsTest, AFailedRecordDoesNotHoldUpTheNext) {
    http.SetHandler([](const httplib::Request&, httplib::Response& res) { res.status = 500; });
    ICMgr* hub = MakeHub(true, http.Base() + "/analytics");
    hub->SendEvent("play");
    ASSERT_TRUE(Drain());
    // The login record and "play" both get status 500. Exactly two requests shows that the second
    // still went out and that neither was retried.
    EXPECT_EQ(http.Requests().size(), 2u);
}

TEST(AnalyticsConfigs, AssetsOfTheFolderAreReadByClass) {
    const auto dir = halvex_test::FreshTempDir("ic_configs");
    std::ofstream(dir / "a_on.json")
        << R"({"class":"IcTeskConfig","isEnabled":true,"TypeID":4,"Url":"http://x"})";
    // TypeID and Url are left out, and the config must still load; a switched-off asset is kept in
    // the result, not skipped.
    std::ofstream(dir / "b_off.json") << R"({"class":"IcTeskConfig","isEnabled":false})";
    std::ofstream(dir / "c_unknown.json") << R"({"class":"Elsewhere","isEnabled":true})";
    std::ofstream(dir / "d_broken.json") << R"({"class":)";
    std::ofstream(dir / "e_wrong.json") << R"({"class":"IcTeskConfig","TypeID":"four"})";
    halvex_test::LogCapture log;
    auto configs = ICMgr::LoadConfigs(dir);
    // Only a_on and b_off survive; the unknown class, the truncated JSON and the wrongly typed
    // TypeID are dropped without stopping the rest. The indexes below rely on results coming back
    // in file name order.
    ASSERT_EQ(configs.size(), 2u);
    auto* on = dynamic_cast<IcTeskConfig*>(configs[0].get());
    ASSERT_NE(on, nullptr);
    EXPECT_TRUE(on->isEnabled);
    EXPECT_EQ(on->TypeID, 4);
    EXPECT_EQ(on->Url, "http://x");
    EXPECT_EQ(on->IcMgrPath(), "IC.IcTesk.IcTeskMgr");
    EXPECT_FALSE(configs[1]->isEnabled);
    // One line for each of the three rejected files. The count is taken before the missing-folder
    // and unknown-adapter calls, so anything those log does not matter.
    EXPECT_EQ(log.Lines().size(), 3u);
    EXPECT_TRUE(ICMgr::LoadConfigs(dir / "missing").empty());
    EXPECT_EQ(ICMgr::CreateAdapter("IC.Other"), nullptr);
    std::filesystem::remove_all(dir);
}

TEST(AnalyticsEvents, DurationAndScoreClasses) {
    struct Case {
        double seconds;
        int timeClass;
    };
    // Lower bounds belong to the higher class: 59.99 stays in 1 without rounding up, while 60
    // starts 2, 180 starts 3 and 420 starts 5.
    for (const Case c : {Case{0, 1}, Case{59, 1}, Case{59.99, 1}, Case{60, 2}, Case{179, 2}, Case{180, 3},
                         Case{300, 4}, Case{419, 4}, Case{420, 5}}) {
        EXPECT_EQ(IcEvents::TimeClass(c.seconds), c.timeClass) << c.seconds;
    }
    struct ScoreCase {
        std::int64_t score;
        int scoreClass;
    };
    // Scores work the other way round, with upper bounds inclusive: 30 is still class 1 and 31 is
    // 2, 100 is 3 and 101 is 4, 500 is 4 and 501 is 5.
    for (const ScoreCase c : {ScoreCase{0, 1}, ScoreCase{30, 1}, ScoreCase{31, 2}, ScoreCase{60, 2},
                              ScoreCase{100, 3}, ScoreCase{101, 4}, ScoreCase{500, 4}, ScoreCase{501, 5}}) {
        EXPECT_EQ(IcEvents::ScoreClass(c.score), c.scoreClass) << c.score;
    }
    EXPECT_EQ(IcEvents::Time(59), "time1");
    // The name is the prefix plus the class, not the raw score: 101 falls in class 4, hence
    // "score4".
    EXPECT_EQ(IcEvents::Score(101), "score4");
    EXPECT_EQ(IcEvents::Numbered("level", 1, 2), "level_1_2");
    EXPECT_EQ(IcEvents::AdStep(1, 2, "u9", 3), "A--D--S+1+2+u9+3");
    // Lookup uses the pattern with its placeholders, not a filled-in name such as "complete_1_1".
    ASSERT_NE(IcEvents::Find("complete_{0}_{1}"), nullptr);
    EXPECT_EQ(IcEvents::Find("complete_{0}_{1}")->receivers, IcEvents::kSix);
    EXPECT_EQ(IcEvents::Find("endlessgameover")->kind, IcEvents::Kind::Map);
}

} // namespace
