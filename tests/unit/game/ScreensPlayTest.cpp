// The endless play screen and its hourglass, opened through the screen manager from the shipped
// template over a never-started game controller: the count-down and its warning, tips and extra
// time, the game-over offer, the continue through the stand-in ad network, the settlement and
// leaving; and the pure rules of its labels and analytics buckets.
#include "GameApp.h"
#include "LogCapture.h"
#include "LoopbackHttp.h"
#include "NetTestDir.h"
#include "ScreenTestKit.h"
#include "game/ads/ADCenter.h"
#include "game/ads/MSynchronizationContext.h"
#include "game/ads/mintegral/ADMgr_Mintegral.h"
#include "game/ads/mintegral/MintegralBridge.h"
#include "game/base/CarSetting.h"
#include "game/base/EventManager.h"
#include "game/base/EventMessageArgs.h"
#include "game/base/GameSetting.h"
#include "game/base/LanguageSetting.h"
#include "game/base/LevelSetting.h"
#include "game/common/AudioMgr.h"
#include "game/core/GameComponents.h"
#include "game/core/GameMain.h"
#include "game/data/CommonTool.h"
#include "game/data/SeveCtrl.h"
#include "game/net/ICMgr.h"
#include "game/net/IcTeskConfig.h"
#include "game/net/IcTeskMessage.h"
#include "game/net/NetMgr.h"
#include "game/net/RankConnect.h"
#include "game/screens/PlayRules.h"
#include "game/screens/UI_Hourglass.h"
#include "game/screens/UI_Play.h"
#include "game/screens/UI_Tip.h"
#include "game/ui/LanguageCtrl.h"
#include "game/ui/ScreenDriver.h"
#include "game/ui/UIMgr.h"
#include "game/world/MapCtrl.h"
#include "game/world/StarCtrl.h"
#include "game/world/Teaching.h"
#include "protocol/ByteMap.h"
#include "sdk/AdNetwork.h"

#include "engine/assets/AssetLoader.h"
#include "engine/core/Clock.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/App.h"
#include "engine/render/Graphics.h"
#include "engine/store/SettingsStore.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIDriver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ---- The rules of the labels and buckets -------------------------------------------------------

TEST(PlayRules, TimeLabelShowsMinutesSecondsAndTheLastDigitsOfTheMinuteFraction) {
    struct Case {
        float downTime;
        const char* label;
    };
    // The last pair is digits three and four of the minutes as a decimal fraction, rounded to four
    // places, not hundredths of a second. For 5 s, 5 / 60 = 0.0833 gives 33; for 59.99 s, 0.99983
    // rounds to 0.9998 and gives 98 while the seconds stay at 59.
    const Case cases[] = {
        {90.5f, "01:30:83"}, // 90.5 / 60 = 1.5083
        {0.0f, "00:00:00"},   {59.99f, "00:59:98"}, {600.0f, "10:00:00"},
        {5.0f, "00:05:33"},   {61.0f, "01:01:67"}, // 1.01666 rounds to 1.0167
        {-0.05f, "00:00:00"},                      // a step past zero reads as the end
        {30.0f, "00:30:00"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlayRules::TimeLabel(c.downTime), c.label) << c.downTime;
    }
}

TEST(PlayRules, BucketsAndGold) {
    struct Bucket {
        std::int32_t value;
        std::int32_t bucket;
    };
    // Each time bucket includes its lower bound: 60, 180, 300 and 420 seconds already belong to
    // the next one. Both sides of each border are listed.
    for (const Bucket& c :
         {Bucket{0, 1}, Bucket{59, 1}, Bucket{60, 2}, Bucket{179, 2}, Bucket{180, 3}, Bucket{299, 3},
          Bucket{300, 4}, Bucket{419, 4}, Bucket{420, 5}, Bucket{5000, 5}}) {
        EXPECT_EQ(PlayRules::TimeBucket(c.value), c.bucket) << c.value << " s";
    }
    // Grades are split the other way round, with the upper bound included: 30, 60, 100 and 500
    // still belong to the lower bucket. A value of 60 is thus the last grade of bucket 2 but the
    // first second of time bucket 2.
    for (const Bucket& c : {Bucket{0, 1}, Bucket{30, 1}, Bucket{31, 2}, Bucket{60, 2}, Bucket{61, 3},
                            Bucket{100, 3}, Bucket{101, 4}, Bucket{500, 4}, Bucket{501, 5}}) {
        EXPECT_EQ(PlayRules::ScoreBucket(c.value), c.bucket) << "grade " << c.value;
    }
    struct Gold {
        std::int32_t grade;
        float rate;
        std::int32_t gold;
    };
    // The quotient is cut, not rounded: 95 / 10 = 9.5 pays 9 and 7 / 2.5 = 2.8 pays 2. A rate of 0
    // pays nothing instead of dividing by zero, and a negative grade never takes gold away.
    for (const Gold& c : {Gold{95, 10, 9}, Gold{0, 10, 0}, Gold{9, 10, 0}, Gold{100, 10, 10},
                          Gold{7, 2.5f, 2}, Gold{50, 0, 0}, Gold{-5, 10, 0}}) {
        EXPECT_EQ(PlayRules::GoldFor(c.grade, c.rate), c.gold) << c.grade << " / " << c.rate;
    }
}

// ---- The screen ---------------------------------------------------------------------------------

std::filesystem::path Shipped() {
    return std::filesystem::path(HALVEX_SOURCE_DIR) / "assets";
}

/// Every post of the run events the screen sends or answers, with the TASK payload.
struct Posts {
    // Plain counters, so a duplicated post shows up as 2. Tests that open the screen several times
    // compare against a value taken beforehand.
    int gameOver = 0, revive = 0, task = 0;
    // Empty when the last TASK post carried no number of this type, which keeps a missing payload
    // apart from a grade of 0.
    std::optional<std::int32_t> taskNum;
    std::optional<bool> taskOver;
};

/// A never-started game controller (inactive object) with a screen manager over the shipped
/// template, an in-memory store, small tuning, a real ad center over the stand-in ad network, an
/// audio manager (missing clips are logged by path, which is how the sounds are counted), and
/// ranking and analytics clients talking to a loopback collector.
class PlayScreen : public halvex_test::ScreenScene {
protected:
    // The steps build on each other: files and tuning first, then the saved data, the ad center,
    // the network clients over the loopback server, and the counting handlers. Opening the screen
    // is left to each test, which can still change the saved values before it.
    void SetUp() override {
        ScreenScene::SetUp();
        RegisterGameComponents();
        UseShipped({"UI_Play", "UI_Tip"});
        // Only the background music is copied from the sounds. The other clips stay missing on
        // purpose, because the line logged for a missing clip is what the warning test counts.
        for (const char* file : {"ADRuleCfg_Android.json", "MintegralConfig_Android.json",
                                 "MintegralNativeWindow.json", "Assets/Zandor/Resources/Music/WuJin.wav"}) {
            std::filesystem::create_directories((assetsDir / file).parent_path());
            std::filesystem::copy_file(Shipped() / file, assetsDir / file);
        }
        // These numbers carry the worked values of the tests: a run starts with 30 s, the warning
        // begins at 5 s, the continue offer lasts 5 s, and ten points of grade pay one gold.
        game.StartTime = 30;
        game.HourglassTime = 5;
        game.KeepTime = 5;
        game.GradeToGold = 10;
        // One entry per list, so that the text shown is known in advance however an entry is
        // picked.
        game.RotateTips = {"Nice flip!"};
        game.FlyTips = {"Airborne!"};
        game.FAndR = {"Aerial stunt!"};
        game.Signs = {{"sign.gap", "Mind the gap!"}};
        game.ADLoadFileTip = "广告未加载";
        ASSERT_TRUE(SeveCtrl::Load());
        // Marks the endless mode as already played. With 0 here the tutorial would open over the
        // screen and stop the time in the other tests.
        SeveCtrl::SeveInfo(GameInfo::IsEndlessToo, 1);
        main->AudioMgr = AudioMgr::Create(&loader);

        // The ad network answers at once; its worker hands results over on the next frames. The
        // ad center reads the shipped rules.
        halvex::sdk::NetworkSettings settings;
        settings.latencyMs = 0;
        settings.videoSeconds = 3;
        StartAdNetwork(settings);
        center = std::make_unique<OrvelBasic::AD::ADCenter>();
        center->InitLocalConfig();
        main->ADCenter = center.get();
        // Network answers are handed over once per frame. The null check is needed because
        // TearDown may run one more frame after net has been reset.
        loop.AddInputHook([this] {
            if (net) {
                net->OnUpdate();
            }
        });

        machineDir = halvex_test::FreshTempDir("play_machine");
        OrvelBasic::Common::CommonTool::InitMachineID(machineDir);
        auto config = std::make_shared<IC::IcTesk::IcTeskConfig>();
        config->isEnabled = true;
        config->TypeID = 4;
        // The path after the base is what separates analytics from ranking requests, as both go to
        // the same loopback server. Analytics() keeps only requests to this path.
        config->Url = http.Base() + "/ic";
        auto* ic = scene.Adopt(engine::GameObject::CreateDetached("ICMgr"))
                       ->AddComponent<InformationCollection::ICMgr>();
        ic->Init({config});
        main->ICMgr = ic;
        icObject = &ic->gameObject();
        net = std::make_unique<OrvelBasic::Common::NetMgr>(http.Base() + "/gamestatic.asmx/GameStaticData");
        // The ranking client is built over the network manager, which is why TearDown resets rank
        // before net.
        rank = std::make_unique<RankConnect>(*net);
        main->RankConnect = rank.get();

        handlers.push_back({EventKey::GAMEOVER,
                            EventManager::RegisterEvent(EventKey::GAMEOVER,
                                                        [this](EventMessageArgs*) { ++posts.gameOver; })});
        handlers.push_back(
            {EventKey::REVIVE, EventManager::RegisterEvent(EventKey::REVIVE, [this](EventMessageArgs*) {
                 ++posts.revive;
                 // IsKeep marks the run as already continued. The next GAMEOVER then skips the
                 // offer and settles, which the advertisement test relies on.
                 main->IsKeep = true; // what the controller's handler does
                 main->CurrState = GameMain::GameState::Play;
             })});
        handlers.push_back(
            {EventKey::TASK, EventManager::RegisterEvent(EventKey::TASK, [this](EventMessageArgs* a) {
                 ++posts.task;
                 // The values are copied out during the call, since the arguments belong to the
                 // poster. A null pointer means that the entry is absent and becomes an empty
                 // optional.
                 const auto* num = a->GetMessage<std::int32_t>("num");
                 const auto* over = a->GetMessage<bool>("over");
                 posts.taskNum = num ? std::optional(*num) : std::nullopt;
                 posts.taskOver = over ? std::optional(*over) : std::nullopt;
             })});
        main->CurrMode = GameMain::GameMode::Endless;
        main->CurrState = GameMain::GameState::Play;
    }
    // The handlers go first because they capture the fixture, and the screens close before the
    // clients are destroyed. This also runs when a fatal check stops SetUp early, so only
    // registered handlers are visited and icObject is tested for null.
    void TearDown() override {
        for (auto& [key, handler] : handlers) {
            EventManager::UnRegisterEvent(key, handler);
        }
        ScreenScene::TearDown();
        rank.reset();
        net.reset();
        std::error_code ec;
        std::filesystem::remove_all(machineDir, ec);
        if (icObject) {
            scene.Destroy(icObject);
            Frames(1);
        }
    }

    // Looks the screen up afresh on each call and gives null once it has closed. Tests use that
    // null as proof that a button really left the screen.
    UI_Play* Play() const { return dynamic_cast<UI_Play*>(mgr->GetUIByPath("UI/UI_Play")); }
    UI_Hourglass* Glass() const {
        UI_Play* play = Play();
        return play ? play->gameObject().GetComponentInChildren<UI_Hourglass>(true) : nullptr;
    }
    /// Opens the screen (closing one still open) and lets it take its first step.
    UI_Play* Open() {
        // A screen left by an earlier pass is closed and given a frame to go, so each pass of a
        // loop starts with fresh panels and a full count-down instead of the old state.
        if (mgr->GetUIByPath("UI/UI_Play")) {
            mgr->CloseAll(true);
            Frames(1, 0.02);
        }
        mgr->CreateUIByPath("UI/UI_Play", true);
        Frames(1, 0.02);
        UI_Play* play = Play();
        EXPECT_NE(play, nullptr);
        return play;
    }
    // Asks for visibility through the parents as well, so a panel that is active itself but sits
    // under a hidden one counts as hidden.
    static bool Shown(const engine::Ref<engine::GameObject>& g) { return g && g->activeInHierarchy(); }
    /// The analytics records the collector got so far: (MainKey, Dic).
    std::vector<std::pair<std::string, nlohmann::json>> Analytics() {
        // Records are sent in the background, so this waits until none is pending. After the limit
        // of 5 it goes on with what has arrived, and a missing record then fails in the caller's
        // check.
        Until([] { return IC::IcTesk::IcTeskMessage::Pending() == 0; }, 5);
        std::vector<std::pair<std::string, nlohmann::json>> out;
        // Taken by value because the body is decoded in place. The stored request keeps its
        // encoded bytes, so a later call can decode it again.
        for (auto r : http.Requests()) {
            if (r.path != "/ic") {
                continue;
            }
            halvex::protocol::MapRecv(std::span<char>(r.body));
            // Parsing without exceptions yields a discarded value for a malformed body. That is no
            // object, so the request is skipped and does not abort the test.
            auto json = nlohmann::json::parse(r.body, nullptr, false);
            if (json.is_object()) {
                out.emplace_back(json.value("MainKey", ""), json.value("Dic", nlohmann::json::object()));
            }
        }
        return out;
    }
    static bool Has(const std::vector<std::pair<std::string, nlohmann::json>>& records,
                    const std::string& key) {
        return std::any_of(records.begin(), records.end(), [&](const auto& r) { return r.first == key; });
    }
    /// The best grades the ranking server was sent.
    std::vector<nlohmann::json> RankUploads() {
        std::vector<nlohmann::json> out;
        for (auto r : http.Requests()) {
            // A search that may only match at position 0 is a prefix test, so requests with
            // something after the path are accepted too.
            if (r.path.rfind("/gamestatic.asmx/GameStaticData", 0) != 0) {
                continue;
            }
            halvex::protocol::MapRecv(std::span<char>(r.body));
            // The JSON object does not have to start the decoded body; what stands before the
            // first brace is dropped. A body without a brace parses as empty text and is skipped.
            const auto at = r.body.find('{');
            auto json =
                nlohmann::json::parse(at == std::string::npos ? "" : r.body.substr(at), nullptr, false);
            // Other messages may share this address. Those lacking either the ranking type or the
            // number are not counted as uploads.
            if (json.is_object() && json.contains("RankType") && json.contains("Num")) {
                out.push_back(json);
            }
        }
        return out;
    }
    // The values travel as std::any, which remembers the exact type. Callers therefore write 2.0f
    // or std::int32_t{1}; a plain 2.0 would be stored as a double and not be found as a float.
    static void Post(EventKey event, std::initializer_list<std::pair<const char*, std::any>> values) {
        EventMessageArgs args;
        for (const auto& [key, value] : values) {
            args.AddOrReplaceMessage(key, value);
        }
        EventManager::PostEvent(event, &args);
    }

    std::filesystem::path machineDir;
    // Declared before net and rank. Members are destroyed in reverse order, so the server outlives
    // the clients that talk to it.
    halvex_test::LoopbackHttp http;
    std::unique_ptr<OrvelBasic::Common::NetMgr> net;
    std::unique_ptr<RankConnect> rank;
    std::vector<std::pair<EventKey, EventHandler>> handlers;
    engine::GameObject* icObject = nullptr;
    Posts posts;
};

TEST_F(PlayScreen, OpensWithAFullCountDownAndItsPanelsHidden) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 321);
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->UIType(), OrvelBasic::UI::UIType::WindowUI);
    EXPECT_FLOAT_EQ(play->KeepTime, 5);
    EXPECT_FLOAT_EQ(play->downTime, 30);
    EXPECT_EQ(play->Gold->text(), "321");
    EXPECT_FALSE(Shown(play->Pause));
    EXPECT_FALSE(Shown(play->Over));
    EXPECT_FALSE(Shown(play->Teach)) << "not the first endless run";
    EXPECT_TRUE(play->showHourglass) << "the hourglass hands itself to the screen";
    EXPECT_EQ(main->AudioMgr->CurrBackMusic, "Assets/Zandor/Resources/Music/WuJin");

    main->CurrGrade = 17;
    // The grade label is filled while the run steps, so the test waits for the clock to move by
    // half a second before reading the labels.
    Until([&] { return play->downTime < 29.5f; });
    EXPECT_EQ(play->Grade->text(), "17");
    EXPECT_EQ(play->DownTime->text(), PlayRules::TimeLabel(play->downTime));
    EXPECT_EQ(play->DownTime->color(), (engine::Color{0, 1, 0, 1}));
}

TEST_F(PlayScreen, TheFirstEndlessRunShowsTheTutorialWithTheGamePaused) {
    // Overrides the value from SetUp before the screen opens, as the tutorial is decided on
    // opening.
    SeveCtrl::SeveInfo(GameInfo::IsEndlessToo, 0);
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(SeveCtrl::PlayerInfo()[GameInfo::IsEndlessToo], 1);
    // The mark is already in the store while the first page is showing, not only after the last
    // one. The second opening below therefore goes straight to the run.
    EXPECT_EQ(store->GetInt("IsEndlessToo"), 1);
    ASSERT_TRUE(Shown(play->Teach));
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    Frames(2);
    auto* teaching = play->Teach->GetComponent<Teaching>();
    ASSERT_NE(teaching, nullptr);
    ASSERT_TRUE(teaching->Teachs[0]->activeSelf());
    // The pages' own "Next" buttons are ignored by the screen and move the tutorial on.
    halvex_test::LogCapture log;
    // The tap hides the page it is on, so the driver's own check after the tap cannot tell: the
    // effects do.
    (void)driver->Press("Next");
    Frames(1);
    EXPECT_FALSE(teaching->Teachs[0]->activeSelf());
    EXPECT_TRUE(teaching->Teachs[1]->activeSelf());
    // Time stays stopped between the pages. Only the second press, which leaves the last page,
    // sets the scale back to 1.
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    (void)driver->Press("Next");
    Frames(1);
    EXPECT_EQ(engine::Time::TimeScale(), 1) << "the last page gives the time back";
    EXPECT_FALSE(teaching->Mask->activeSelf());
    for (const auto& line : log.TakeTexts()) {
        EXPECT_EQ(line.find("没有这个按钮逻辑"), std::string::npos) << line;
    }
    // A second run shows no tutorial.
    play = Open();
    EXPECT_FALSE(Shown(play->Teach));
}

TEST_F(PlayScreen, TheCountDownEndsOneStepAfterReachingZero) {
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    // A few hundredths of a second are left, so the test reaches zero within a few steps and can
    // tell the step that shows 00:00:00 from the one that posts the end.
    play->downTime = 0.05f;
    ASSERT_TRUE(Until([&] { return play->downTime <= 0; }));
    EXPECT_EQ(play->DownTime->text(), "00:00:00");
    EXPECT_EQ(posts.gameOver, 0) << "the step that reaches zero only shows it";
    ASSERT_TRUE(Until([&] { return posts.gameOver > 0; }));
    EXPECT_EQ(posts.gameOver, 1);
    EXPECT_EQ(play->DownTime->text(), "00:00:00");
    EXPECT_EQ(main->CurrState, GameMain::GameState::Stop);
    EXPECT_TRUE(Shown(play->Over));
    EXPECT_TRUE(Shown(play->Keep)) << "the continue offer";
    EXPECT_FALSE(Shown(play->Back));
    EXPECT_TRUE(play->isKeep);
    EXPECT_EQ(posts.task, 1);
    // The handler above recorded the number sent with the event, so this compares the payload and
    // not a value read from the screen.
    EXPECT_EQ(posts.taskNum, main->CurrGrade) << "a grade task hears the grade";
    Frames(20);
    EXPECT_EQ(posts.gameOver, 1) << "a stopped run counts no further";
}

TEST_F(PlayScreen, WarningPlaysItsSoundAtMostOncePerSecondAndRestartsOnExtraTime) {
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    UI_Hourglass* glass = Glass();
    ASSERT_NE(glass, nullptr);
    std::vector<float> sounds;
    // The warning clip does not exist in the test folder, so each attempt to play it logs its
    // path. The listener turns that line into a time stamp, which makes the gaps between sounds
    // measurable.
    const auto id = engine::Log::AddListener([&](engine::LogLevel, std::string_view text) {
        if (text.find("no audio:Assets/Zandor/Resources/Sound/a12WJDJSLEAV10S") != std::string_view::npos) {
            sounds.push_back(engine::Time::GameTime());
        }
    });
    play->downTime = 5.5f;
    Until([&] { return play->downTime <= 5; });
    EXPECT_TRUE(sounds.empty()) << "no sound before the warning phase";
    EXPECT_EQ(play->DownTime->color(), (engine::Color{1, 0, 0, 1}));
    auto* pulse = play->DownTime->gameObject().GetComponent<StarCtrl>();
    ASSERT_NE(pulse, nullptr);
    EXPECT_TRUE(pulse->isStart);
    EXPECT_TRUE(glass->isShow);

    Until([&] { return sounds.size() >= 2; }, 5);
    ASSERT_EQ(sounds.size(), 2u);
    // The limit sits slightly below one second because sounds can only start on a frame.
    EXPECT_GE(sounds[1] - sounds[0], 0.98f);
    // Most of a second later a time wall adds 2 s: the next sound waits a full second from here.
    Until([&] { return engine::Time::GameTime() >= sounds[1] + 0.8f; }, 3);
    const float before = play->downTime;
    // Type 1 is the time wall, which adds time without the flying clock; type 0 in the next test
    // is the pickup that brings one.
    Post(EventKey::ADDTIME, {{"time", 2.0f}, {"type", std::int32_t{1}}});
    const float added = engine::Time::GameTime();
    EXPECT_FLOAT_EQ(play->downTime, before + 2);
    EXPECT_EQ(play->DownTime->text(), PlayRules::TimeLabel(play->downTime));
    EXPECT_FALSE(Shown(engine::Ref<engine::GameObject>(&play->NaoPS->gameObject())))
        << "the time wall brings no clock";
    Until([&] { return sounds.size() >= 3; }, 5);
    ASSERT_EQ(sounds.size(), 3u);
    // The extra time came about 0.8 s after the second sound. Had the wait not restarted, the
    // third sound could follow only 0.2 s later and this check would fail.
    EXPECT_GE(sounds[2] - added, 0.98f);

    // Enough time ends the warning: green, still, and the glass upright with the sand below.
    Post(EventKey::ADDTIME, {{"time", 20.0f}, {"type", std::int32_t{1}}});
    Frames(8);
    EXPECT_EQ(play->DownTime->color(), (engine::Color{0, 1, 0, 1}));
    EXPECT_FALSE(pulse->isStart);
    EXPECT_FALSE(glass->isShow);
    EXPECT_FLOAT_EQ(glass->top->fillAmount(), 0);
    EXPECT_FLOAT_EQ(glass->down->fillAmount(), 1);
    // The listener writes into a vector on this test's stack, so it has to be gone before the test
    // returns.
    engine::Log::RemoveListener(id);
}

TEST_F(PlayScreen, ATimePickupFliesTheClockToTheLabelAndPops) {
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    engine::GameObject& clock = play->NaoPS->gameObject();
    // The resting place is read before the flight. The screen keeps the same position in naov, and
    // the clock must be back there afterwards so that the next pickup starts from the right spot.
    const engine::Vec3 home = play->NaoPS->LocalPosition();
    EXPECT_EQ(play->naov, home);
    const float before = play->downTime;
    Post(EventKey::ADDTIME, {{"time", 3.0f}, {"type", std::int32_t{0}}});
    EXPECT_FLOAT_EQ(play->downTime, before + 3);
    EXPECT_TRUE(clock.activeSelf());
    // After 20 steps of 0.02 s the clock is 0.4 s into its flight; the 40 steps that follow bring
    // it to 1.2 s, past the landing.
    Frames(20, 0.02);
    EXPECT_TRUE(clock.activeSelf()) << "a one-second flight";
    Frames(40, 0.02);
    EXPECT_FALSE(clock.activeSelf());
    EXPECT_EQ(play->NaoPS->LocalPosition(), home);
    EXPECT_TRUE(play->DownTime->gameObject().GetComponent<StarCtrl>()->isEat);

    halvex_test::LogCapture log;
    const float left = play->downTime;
    // The message leaves out the time entry. The count-down then stays as it is, no clock flies,
    // and a line is logged.
    Post(EventKey::ADDTIME, {{"type", std::int32_t{0}}});
    EXPECT_FLOAT_EQ(play->downTime, left) << "no time, no change";
    EXPECT_FALSE(clock.activeSelf());
    EXPECT_FALSE(log.TakeTexts().empty());
}

TEST_F(PlayScreen, GrowingNumbersFitTheirBoxesAtTheirLongestInBothLanguages) {
    const std::string most = std::to_string(INT32_MAX); // gold and grades are whole 32-bit numbers
    for (Language language : {Language::Chinese, Language::English}) {
        // The language is chosen before the screen opens, so the boxes are measured on a screen
        // that was built with it.
        LanguageCtrl::Run().CurrLanguage = language;
        UI_Play* play = Open();
        ASSERT_NE(play, nullptr);
        SCOPED_TRACE(static_cast<int>(language));
        EXPECT_TRUE(halvex_test::FitsItsBox(play->Gold.Get(), most));
        EXPECT_TRUE(halvex_test::FitsItsBox(play->Grade.Get(), most));
        EXPECT_TRUE(halvex_test::FitsItsBox(play->DownTime.Get(), "99:59:99"));
        EXPECT_TRUE(halvex_test::FitsItsBox(play->FinalGrade.Get(), most));
        // The plus sign in front makes this the longest text of the group: eleven characters for
        // the ten digits of 2147483647.
        EXPECT_TRUE(halvex_test::FitsItsBox(play->EarnGold.Get(), "+" + most));
        EXPECT_TRUE(halvex_test::FitsItsBox(play->BestGrade.Get(), most));
    }
}

TEST_F(PlayScreen, TipsByTypeAndTheirTwoSeconds) {
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    // One tip message and its result. An empty num is left out of the message altogether, and
    // logged tells whether the type is reported as unknown.
    struct Case {
        std::string type;
        std::optional<std::any> num;
        std::string shown;
        bool logged;
    };
    // Two turns are shown as 2 * 360 = 720 degrees, three take a line from the tuning. The order
    // of the rows matters: the unknown type at the end must leave the text of the row before it
    // standing.
    const Case cases[] = {
        {"r", std::any(std::int32_t{2}), "Rotate 720", false},
        {"r", std::any(std::int32_t{3}), "Nice flip!", false},
        {"f", std::nullopt, "Airborne!", false},
        {"r&f", std::nullopt, "Aerial stunt!", false},
        {"prop", std::any(std::string("sign.gap")), "Mind the gap!", false}, // the player's language only
        {"prop", std::any(std::string("sign.unknown")), "", false},          // no text rather than a key
        {"prop", std::any(std::string("Hold to fly!")), "Hold to fly!", false},
        {"jump", std::nullopt, "Hold to fly!", true}, // nothing new: the line keeps its text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        halvex_test::LogCapture log;
        // Cleared on each pass, so that finding it set afterwards proves this message raised it
        // and not the one before.
        play->isTip = false;
        EventMessageArgs args;
        args.AddOrReplaceMessage("type", c.type);
        if (c.num) {
            args.AddOrReplaceMessage("num", *c.num);
        }
        EventManager::PostEvent(EventKey::SHOW_TIP, &args);
        EXPECT_EQ(play->Tip->text(), c.shown);
        EXPECT_TRUE(play->isTip);
        const auto lines = log.TakeTexts();
        EXPECT_EQ(std::any_of(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.find("没有该类型") != std::string::npos; }),
                  c.logged);
    }
    // The timer is restarted to measure from a known point. 30 steps of 0.05 s reach 1.5 s and the
    // tip still stands; 15 more reach 2.25 s, past the two seconds, and the line is empty.
    play->tipT = 0;
    Frames(30, 0.05);
    EXPECT_EQ(play->Tip->text(), "Hold to fly!");
    Frames(15, 0.05);
    EXPECT_FALSE(play->isTip);
    EXPECT_EQ(play->Tip->text(), "");
}

TEST_F(PlayScreen, SettlementPaysTheGradeAndRecordsANewBest) {
    // The grade of a run with the gold and best grade before and after it. ranked says whether the
    // ranking server must receive an upload.
    struct Case {
        std::int32_t grade;
        std::int32_t goldBefore, bestBefore;
        std::int32_t goldAfter, bestAfter;
        bool ranked;
    };
    const Case cases[] = {
        {0, 40, 10, 40, 10, false},    // nothing earned, no flying coin
        {95, 40, 10, 49, 95, true},    // 95 / 10 pays 9; a new best goes to the ranking
        {95, 40, 200, 49, 200, false}, // below the best: paid, not ranked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grade);
        SeveCtrl::SeveInfo(GameInfo::Gold, c.goldBefore);
        SeveCtrl::SeveInfo(GameInfo::MaxGrade, c.bestBefore);
        // The server keeps the requests of earlier passes, so only growth beyond this count
        // belongs to the current case.
        const auto uploads = RankUploads().size();
        UI_Play* play = Open();
        ASSERT_NE(play, nullptr);
        main->CurrState = GameMain::GameState::Play;
        main->CurrGrade = c.grade;
        main->IsKeep = true; // a continued run settles at once
        EventManager::PostEvent(EventKey::GAMEOVER);
        EXPECT_FALSE(Shown(play->Keep));
        EXPECT_TRUE(Shown(play->Back));
        // The store holds the new gold as soon as the run is settled, while the label still shows
        // the old amount. Only the animation is late, not the payment.
        EXPECT_EQ(store->GetInt("Gold"), c.goldAfter);
        EXPECT_EQ(store->GetInt("MaxGrade"), c.bestAfter);
        engine::GameObject& coin = play->GoldPS->gameObject();
        EXPECT_EQ(coin.activeSelf(), c.grade >= 1);
        EXPECT_EQ(play->Gold->text(), std::to_string(c.goldBefore)) << "the label waits for the coin";
        // 30 steps of 0.02 s give the coin 0.6 s to arrive. With a grade of 0 no coin flies, and
        // the labels must still end at the right values.
        Frames(30, 0.02);
        EXPECT_FALSE(coin.activeSelf());
        EXPECT_EQ(play->Gold->text(), std::to_string(c.goldAfter));
        EXPECT_EQ(play->EarnGold->text(), "+" + std::to_string(c.goldAfter - c.goldBefore));
        if (c.ranked) {
            ASSERT_TRUE(Until([&] { return RankUploads().size() > uploads; }));
            const auto sent = RankUploads().back();
            EXPECT_EQ(sent["RankType"], 1) << "RankType.Score";
            EXPECT_EQ(sent["Num"], c.grade);
        } else {
            // A condition that never holds simply spends the waiting time, so that an unwanted
            // upload would have a chance to arrive before the count is compared.
            Until([] { return false; }, 0.3);
            EXPECT_EQ(RankUploads().size(), uploads);
        }
    }
}

TEST_F(PlayScreen, TwoCrashContactsInOneStepEndTheRunOnce) {
    // The roof touching two pieces at once posts one end per piece.
    for (const bool continued : {false, true}) {
        SCOPED_TRACE(continued ? "a continued run" : "a first end");
        SeveCtrl::SeveInfo(GameInfo::Gold, 40);
        UI_Play* play = Open();
        ASSERT_NE(play, nullptr);
        main->CurrState = GameMain::GameState::Play;
        main->CurrGrade = 95;
        main->IsKeep = continued;
        const int tasks = posts.task;
        EventManager::PostEvent(EventKey::GAMEOVER);
        EventManager::PostEvent(EventKey::GAMEOVER);
        EXPECT_EQ(posts.task - tasks, 1) << "the task counts the run once";
        // In the continued case 95 / 10 adds 9 to the 40 gold, and a double payment would give 58.
        // In the first case the offer is still open, so nothing has been paid.
        EXPECT_EQ(store->GetInt("Gold"), continued ? 49 : 40) << "paid once, when settled";
        EXPECT_EQ(play->isKeep, !continued);
        Frames(30, 0.02);
    }
}

TEST_F(PlayScreen, PauseAndLeavingBeforeAnyContinueChangeNothingButReportTheRun) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 12);
    SeveCtrl::SeveInfo(GameInfo::MaxGrade, 30);
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    // Above the saved best of 30 on purpose: leaving from the pause panel must not record it as a
    // new best, although the run is reported with it.
    main->CurrGrade = 45;
    Until([&] { return play->duration > 0.5f; });
    ASSERT_TRUE(driver->Press("btn_Pause"));
    EXPECT_TRUE(Shown(play->Pause));
    EXPECT_EQ(main->CurrState, GameMain::GameState::Pause);
    EXPECT_EQ(engine::Time::TimeScale(), 0);
    // The following frames run at a time scale of 0, so the count-down has to keep this value
    // exactly.
    const float frozen = play->downTime;
    Frames(10);
    EXPECT_FLOAT_EQ(play->downTime, frozen);
    driver->driver().Tap({540, 1860}); // the mask beside the panel
    EXPECT_FALSE(Shown(play->Pause));
    EXPECT_EQ(main->CurrState, GameMain::GameState::Play);
    EXPECT_EQ(engine::Time::TimeScale(), 1);
    // Paused again, so that leaving starts from stopped time and the scale of 1 below shows that
    // the button gave the time back.
    ASSERT_TRUE(driver->Press("btn_Pause"));

    ASSERT_TRUE(driver->Press("btn_GoBack"));
    Frames(1);
    EXPECT_EQ(Play(), nullptr) << "the screen closed";
    EXPECT_EQ(engine::Time::TimeScale(), 1);
    EXPECT_EQ(posts.gameOver, 1);
    EXPECT_EQ(posts.task, 1);
    EXPECT_EQ(store->GetInt("Gold"), 12);
    EXPECT_EQ(store->GetInt("MaxGrade"), 30);
    EXPECT_TRUE(RankUploads().empty());
    const auto records = Analytics();
    // The keys end in the bucket number: a run of well under 60 s falls into time bucket 1, and a
    // grade of 45 lies between 31 and 60, in score bucket 2.
    EXPECT_TRUE(Has(records, "time1"));
    EXPECT_TRUE(Has(records, "score2"));
    auto over = std::find_if(records.begin(), records.end(),
                             [](const auto& r) { return r.first == "endlessgameover"; });
    ASSERT_NE(over, records.end());
    EXPECT_EQ(over->second["endlessscore"], "45");
    // The report names the gold that the grade is worth, 45 / 10 cut to 4, while the player's gold
    // stays at 12. The values in the record are strings.
    EXPECT_EQ(over->second["endlesscoin"], "4");
    EXPECT_EQ(over->second["maxscore"], "30");
    // Whole seconds are reported, so a run of a little over half a second counts as 0.
    EXPECT_EQ(over->second["endlessduration"], "0");
}

TEST_F(PlayScreen, UnknownButtonsAreLogged) {
    // The shipped template with one more button that the screen has no branch for.
    auto tree = nlohmann::json::parse(halvex_test::ReadShipped("UI_Play"));
    tree["children"].push_back({{"name", "btn_Stray"},
                                {"rect", {{"sizeDelta", {200, 200}}}},
                                {"components", {{{"type", "Image"}}, {{"type", "Button"}}}},
                                {"children", nlohmann::json::array()}});
    // Written before the screen is opened, because the button has to be part of the template that
    // Open() builds from.
    WriteAsset("UI/UI_Play", tree.dump());
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    halvex_test::LogCapture log;
    ASSERT_TRUE(driver->Press("btn_Stray"));
    const auto lines = log.TakeTexts();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        return l.find("没有这个按钮逻辑:  btn_Stray") != std::string::npos;
    }));
    EXPECT_FALSE(Shown(play->Pause));
}

TEST_F(PlayScreen, TheContinueByAdvertisementRevivesOnceAndTheNextEndSettles) {
    SeveCtrl::SeveInfo(GameInfo::Gold, 0);
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    ASSERT_TRUE(Until([&] { return play->Ad().isLoad; })) << "rule 0 loads when the screen opens";
    main->CurrGrade = 40;
    EventManager::PostEvent(EventKey::GAMEOVER);
    ASSERT_TRUE(play->isKeep);
    // Half a second of the 5 s offer has passed, so the ring must stand somewhere between empty
    // and full.
    Frames(25, 0.02);
    EXPECT_LT(play->keep->fillAmount(), 1.0f);
    EXPECT_GT(play->keep->fillAmount(), 0.0f);

    // Watching: the offer waits for the advertisement.
    ASSERT_TRUE(driver->Press("btn_Keep"));
    EXPECT_EQ(main->CurrADType, GameMain::ADType::Award);
    // The next 50 steps make up a full second, a fifth of the offer. An unchanged ring proves that
    // the offer's clock stands still while the advertisement runs.
    const float fill = play->keep->fillAmount();
    Frames(50, 0.02);
    EXPECT_FLOAT_EQ(play->keep->fillAmount(), fill);
    ASSERT_TRUE(sdk->GetActiveAd());
    EXPECT_EQ(sdk->GetActiveAd()->unitId, "halvex_rv_1");
    // The test plays the viewer's part here. The reward comes back through the ad center some
    // frames later, hence the wait for REVIVE instead of an immediate check.
    ASSERT_TRUE(sdk->ReportWatchedToEnd());
    ASSERT_TRUE(Until([&] { return posts.revive > 0; }));
    EXPECT_EQ(posts.revive, 1);
    EXPECT_EQ(main->AwardADNum, 1);
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);
    EXPECT_FALSE(play->isKeep);
    EXPECT_FALSE(Shown(play->Over));
    // The continued run gets the full starting time of 30 s again.
    EXPECT_FLOAT_EQ(play->downTime, 30);
    EXPECT_EQ(store->GetInt("Gold"), 0) << "a continued run is not paid yet";

    // The first paid reward since launch is followed by the second advertisement (rule 1).
    ASSERT_TRUE(Until([&] { return sdk->GetActiveAd().has_value(); }));
    EXPECT_EQ(sdk->GetActiveAd()->unitId, "halvex_rv_2");
    ASSERT_TRUE(sdk->ReportClosed(0.5));
    Frames(5);
    const auto records = Analytics();
    EXPECT_TRUE(Has(records, "revive"));
    EXPECT_TRUE(Has(records, "ab_review_rf"));

    // The next end of the run goes straight to the settlement.
    ASSERT_TRUE(Until([&] { return play->Ad().isLoad; })) << "a new offer loads again";
    main->CurrGrade = 60;
    // The run was marked as continued by the REVIVE handler of the fixture, so no second offer
    // appears and 60 / 10 = 6 gold are paid at once.
    EventManager::PostEvent(EventKey::GAMEOVER);
    EXPECT_FALSE(play->isKeep);
    EXPECT_FALSE(Shown(play->Keep));
    EXPECT_TRUE(Shown(play->Back));
    EXPECT_EQ(store->GetInt("Gold"), 6);
    ASSERT_TRUE(driver->Press("btn_Back"));
    Frames(1);
    EXPECT_EQ(Play(), nullptr);
    EXPECT_TRUE(Has(Analytics(), "tryagain"));
}

TEST_F(PlayScreen, AnAdvertisementThatIsNotReadyShowsTheTipAndTheOfferRunsOut) {
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    play->Ad().isLoad = false;
    main->CurrGrade = 25;
    EventManager::PostEvent(EventKey::GAMEOVER);
    ASSERT_TRUE(driver->Press("btn_Keep"));
    UI_Tip* tip = dynamic_cast<UI_Tip*>(mgr->GetUIByPath("UI/UI_Tip"));
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->TipContent, "广告未加载");
    EXPECT_EQ(main->CurrADType, GameMain::ADType::None);
    // A refused play of rule 0 asks for the hall's advertisement (rule 3) and the offer goes on.
    play->PlayADBack(0, std::string("ADRule no load"));
    EXPECT_TRUE(play->isKeep);
    // Steps of 0.1 s get through the 5 s offer quickly. Once it has run out the grade of 25 is
    // settled for 2 gold, without any button being pressed.
    ASSERT_TRUE(Until([&] { return !play->isKeep; }, 10, 0.1));
    EXPECT_TRUE(Shown(play->Back));
    EXPECT_EQ(store->GetInt("Gold"), 2);
}

TEST_F(PlayScreen, TheHourglassRunsItsSandAndTurnsOver) {
    UI_Play* play = Open();
    ASSERT_NE(play, nullptr);
    UI_Hourglass* glass = Glass();
    ASSERT_NE(glass, nullptr);
    // With the run stopped the play screen no longer shows or hides the glass by itself, so the
    // calls to showMe below are the only ones that act on it.
    main->CurrState = GameMain::GameState::Stop; // the count-down leaves the glass to the test
    EXPECT_EQ(glass->count, 1);
    glass->showMe(true, true);
    EXPECT_EQ(glass->top->color(), (engine::Color{1, 0, 0, 1}));
    // The upper sand is already out: the glass turns to 180 degrees first.
    Frames(1, 0.02);
    EXPECT_TRUE(glass->isRotate);
    // count goes up when a turn is complete: 1 is the upright start, 2 means upside down, and 3
    // means turned back again.
    ASSERT_TRUE(Until([&] { return glass->count == 2; }, 5));
    EXPECT_LT(engine::Time::GameTime(), 3.0f) << "a turn takes about a second";
    EXPECT_EQ(glass->topTarget, 1);
    EXPECT_EQ(glass->downTarget, 0);
    // The upper picture fills from its bottom edge while the glass is upside down and from its top
    // edge when upright, as the check after hiding shows. The origins change together with the
    // targets.
    EXPECT_EQ(glass->top->fillOrigin(), static_cast<int>(engine::Image::OriginVertical::Bottom));
    EXPECT_EQ(glass->down->fillOrigin(), static_cast<int>(engine::Image::OriginVertical::Top));
    // Compared with a tolerance, because the angle is worked out from a rotation and need not be
    // exactly 180.
    EXPECT_NEAR(std::fabs(glass->transform().LocalEulerAngles().z - 180), 0, 0.5f);
    // Then the sand runs for a second and it turns back.
    ASSERT_TRUE(Until([&] { return glass->count == 3; }, 5));
    EXPECT_FLOAT_EQ(glass->top->fillAmount(), 1);
    EXPECT_FLOAT_EQ(glass->down->fillAmount(), 0);
    EXPECT_EQ(glass->topTarget, 0);

    // Hiding must restore the whole resting state, whatever turn was under way: no rotation, sand
    // below, the upright fill origin and the green colour. Otherwise the next warning would start
    // from a half-turned glass.
    glass->showMe(false, false);
    EXPECT_FALSE(glass->isShow);
    EXPECT_EQ(glass->transform().LocalRotation(), engine::Quat::Euler(0, 0, 0));
    EXPECT_FLOAT_EQ(glass->top->fillAmount(), 0);
    EXPECT_FLOAT_EQ(glass->down->fillAmount(), 1);
    EXPECT_EQ(glass->top->fillOrigin(), static_cast<int>(engine::Image::OriginVertical::Top));
    EXPECT_EQ(glass->down->color(), (engine::Color{0, 1, 0, 1}));
    // Frames are run after hiding to show that the sand does not creep on from the reset values.
    Frames(10);
    EXPECT_FLOAT_EQ(glass->top->fillAmount(), 0) << "hidden sand does not run";
}

// ---- Pictures -------------------------------------------------------------------------------------

/// The screen in the real game with the world drawn, for people to look at: written only when
/// HALVEX_PLAY_SHOTS names a folder (skipped otherwise; the frames with the world are slow).
struct ShotSize {
    int width, height;
    const char* language;
};

class PlayShots : public ::testing::TestWithParam<ShotSize> {};

TEST_P(PlayShots, PlayingWarningOfferAndSettlement) {
    const char* out = std::getenv("HALVEX_PLAY_SHOTS");
    // An empty variable counts as not set. The check comes before any folder or game is created,
    // so a skipped case leaves nothing behind.
    if (!out || !*out) {
        GTEST_SKIP() << "set HALVEX_PLAY_SHOTS to write the pictures";
    }
    const ShotSize size = GetParam();
    const std::string name =
        std::to_string(size.width) + "x" + std::to_string(size.height) + "-" + size.language;
    const auto dataDir = halvex_test::FreshTempDir("play_shots_" + name);
    {
        // The saved values are written through a store of their own, whose block ends before the
        // game starts. The game then opens the finished database from the same folder.
        auto settings = engine::SettingsStore::Open((dataDir / "settings.db").string());
        settings->SetInt("IsAgainGame", 1);
        settings->SetInt("IsEndlessToo", 0); // the first endless run: the tutorial shows first
        settings->SetInt("Gold", 1280);
        settings->SetInt("MaxGrade", 75);
    }
    engine::AppOptions options;
    options.headless = true;
    options.windowWidth = size.width;
    options.windowHeight = size.height;
    options.dataDir = dataDir;
    // A fixed step ties the frame counts below to game time: 130 frames are 2.6 s and 45 frames
    // are 0.9 s, however slowly the pictures are drawn.
    options.fixedDt = 0.02;
    options.fixedDtSet = true;
    options.seed = 7;
    options.extra["--autopilot"] = "";
    options.extra["--language"] = size.language;
    {
        // Declared before the application, so it is destroyed after it and stays valid while the
        // application shuts down.
        halvex::GameRun run;
        engine::App app(options);
        ASSERT_TRUE(app.Init());
        ASSERT_TRUE(halvex::SetupGame(app, run));
        // A constant clock, together with the fixed seed above, keeps the map the same from one
        // run to the next, so that pictures can be compared.
        MapCtrl::NowTicks = [] { return std::int64_t{638000000000000000}; };
        auto frames = [&app](int n) {
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(app.Step());
            }
        };
        auto shot = [&](const std::string& phase) {
            std::string error;
            // The size, language and phase are part of the name, for example
            // play-540x960-English-offer.png, so the cases do not overwrite each other.
            const auto file = std::filesystem::path(out) / ("play-" + name + "-" + phase + ".png");
            EXPECT_TRUE(app.graphics().SaveScreenshot(file, error)) << error;
        };
        frames(2);
        GameMain& main = *GameMain::Ins;
        // Clears the screens opened during start-up; the endless run is then started by its event,
        // as a menu would do it, and the play screen is opened on top.
        main.UIMgr->CloseAll(true);
        EventMessageArgs args;
        args.AddOrReplaceMessage("mode", GameMain::GameMode::Endless);
        args.AddOrReplaceMessage("units", std::int32_t{0});
        args.AddOrReplaceMessage("level", std::uint8_t{0});
        EventManager::PostEvent(EventKey::GAMESTAR, &args);
        main.UIMgr->CreateUIByPath("UI/UI_Play", true);
        frames(5);
        shot("teach");
        engine::UIDriver ui(app.scene());
        (void)ui.Press("Next"); // each tap hides the page it is on
        frames(2);
        (void)ui.Press("Next");
        frames(130);
        EventMessageArgs tip;
        tip.AddOrReplaceMessage("type", std::string("r&f"));
        EventManager::PostEvent(EventKey::SHOW_TIP, &tip);
        EventMessageArgs turn;
        turn.AddOrReplaceMessage("num", std::int16_t{1});
        EventManager::PostEvent(EventKey::ROTATE, &turn);
        // Only 0.24 s pass, so the tip, which stands for two seconds, is still on the picture.
        frames(12);
        shot("playing");
        UI_Play* play = dynamic_cast<UI_Play*>(main.UIMgr->GetUIByPath("UI/UI_Play"));
        ASSERT_NE(play, nullptr);
        // Jumps close to the end instead of playing the whole run. After 45 frames about 3.4 s are
        // left when the picture is taken.
        play->downTime = 4.3f;
        frames(45);
        shot("warning");
        EXPECT_TRUE(ui.Press("btn_Pause"));
        frames(2);
        shot("pause");
        (void)ui.Press("btn_Continue"); // the tap hides the panel it is on
        EventManager::PostEvent(EventKey::GAMEOVER);
        frames(60);
        shot("offer");
        // The offer's timer is moved to 0.05 s before its end. It runs out within a few frames and
        // the rest of the 45 lets the settlement appear.
        play->t = play->KeepTime - 0.05f;
        frames(45);
        shot("settlement");
        app.scene().SendApplicationQuit();
    }
    // Called after the block above has destroyed the application and the run, because state kept
    // for the whole process would otherwise carry over into the next size.
    halvex::ForgetProcessState();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
}

// Three screen shapes in both languages: a common one, a very tall one and a wide one, where texts
// and panels are placed most differently.
INSTANTIATE_TEST_SUITE_P(Sizes, PlayShots,
                         ::testing::Values(ShotSize{540, 960, "Chinese"}, ShotSize{540, 960, "English"},
                                           ShotSize{1080, 2520, "Chinese"}, ShotSize{600, 800, "English"},
                                           ShotSize{600, 800, "Chinese"}, ShotSize{1080, 2520, "English"}));

} // namespace
