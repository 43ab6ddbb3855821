/*
 * Checks two layers of logging: XDebug, which filters lines by a bit mask of keys and puts the
 * key's name in front, and LogWriteOut, which queues lines from logging threads for a writer. The
 * XDebug tests start from a closed mask, open what they need, write, and compare whole lines
 * gathered by LogCapture. The queue tests build their own LogWriteOut and end by draining it, by
 * releasing it, or both.
 */
#include "LogCapture.h"
#include "game/common/LogHelper.h"
#include "game/common/LogWriteOut.h"
#include "game/common/XDebug.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using halvex_test::LogCapture;
using Texts = std::vector<std::string>;

class XDebugTest : public ::testing::Test {
protected:
    // The mask is static and outlives a test, so it is closed here and again in TearDown; channels
    // left open would let lines through in the next test.
    void SetUp() override { XDebug::SetLogActive(LogHelper::NOLOG); }
    void TearDown() override {
        XDebug::SetLogActive(LogHelper::NOLOG);
        XDebug::SafeReleaseWriteOut();
    }

    static void WriteOnEveryChannel() {
        for (std::uint32_t key : {1u, 2u, 3u, LogHelper::Net, LogHelper::CLIENT_HOT, LogHelper::SYS}) {
            XDebug::Log("info", key);
            XDebug::LogWarning("warning", key);
            XDebug::LogError("error", key);
            XDebug::LogErrorFormat(key, "format {0}", 1);
        }
    }

    // Built with the fixture, before SetUp, so lines written during SetUp are captured too.
    LogCapture log;
};

TEST_F(XDebugTest, MaskZeroWritesNothing) {
    LogHelper::Init();
    // Init opens the channels, so the mask has to be closed after it, not before.
    XDebug::SetLogActive(LogHelper::NOLOG);
    WriteOnEveryChannel();
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_FALSE(XDebug::Active(LogHelper::ALLLOG));
}

TEST_F(XDebugTest, InitNamesTheChannelsAndOpensThemAll) {
    LogHelper::Init();
    XDebug::Log("loaded", LogHelper::SYS);
    XDebug::LogWarning("slow", LogHelper::CLIENT_HOT);
    XDebug::LogError("down", LogHelper::Net);
    XDebug::LogErrorFormat(LogHelper::SYS, "code {0}, {1:D2}", 7, 3);
    XDebug::Log("{0} stays", LogHelper::SYS); // content is text, not a format
    std::vector<LogCapture::Line> expected = {
        {engine::LogLevel::Info, "[sys]loaded"},    {engine::LogLevel::Warning, "[c_hot]slow"},
        {engine::LogLevel::Error, "[net]down"},     {engine::LogLevel::Error, "[sys]code 7, 03"},
        {engine::LogLevel::Info, "[sys]{0} stays"},
    };
    EXPECT_EQ(log.Lines(), expected);
}

TEST_F(XDebugTest, CombinedKeyIsActiveOnEitherBitAndNamedOnlyByItsExactKey) {
    LogHelper::Init();
    const std::uint32_t both = LogHelper::Net | 1u;
    for (std::uint32_t mask : {LogHelper::Net, 1u}) {
        XDebug::SetLogActive(mask);
        EXPECT_TRUE(XDebug::Active(both));
        XDebug::Log("x", both);
    }
    // SYS shares no bit with the combined key, so "y" is dropped and the list below holds just the
    // two lines from the loop.
    XDebug::SetLogActive(LogHelper::SYS);
    XDebug::Log("y", both);
    EXPECT_EQ(log.TakeTexts(), (Texts{"[NoName]x", "[NoName]x"}));

    XDebug::AddKeyInfo(both, "net+1");
    XDebug::SetLogActive(LogHelper::ALLLOG);
    XDebug::Log("z", both);
    XDebug::AddKeyInfo(both, "{0}"); // a name with braces is not read as a hole
    XDebug::LogErrorFormat(both, "v={0}", 5);
    EXPECT_EQ(log.TakeTexts(), (Texts{"[net+1]z", "[{0}]v=5"}));
}

TEST_F(XDebugTest, WriteOutIsReleasedAndForgotten) {
    XDebug::SetWriteOut(std::make_unique<LogWriteOut>());
    LogWriteOut* writeout = XDebug::WriteOut();
    ASSERT_NE(writeout, nullptr);
    EXPECT_TRUE(writeout->IsOpen());
    // The raw pointer from WriteOut is not touched after this call: XDebug was given ownership and
    // lets the object go here.
    LogHelper::OnGameOver();
    EXPECT_EQ(XDebug::WriteOut(), nullptr);
    XDebug::SafeReleaseWriteOut(); // nothing left to release
}

TEST(LogWriteOutTest, QueuesPlatformLinesUntilReleased) {
    LogWriteOut capture;
    // One line comes in through the platform log, the other by a direct call; both land in the
    // same queue in call order.
    engine::Log::Warning("first");
    capture.OnLogMessageThread("second", "at Foo()", engine::LogLevel::Error);
    std::deque<LogWriteOut::LogItem> items = capture.TakeItems();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].messageString, "first");
    EXPECT_EQ(items[0].logType, engine::LogLevel::Warning);
    EXPECT_EQ(items[1].messageString, "second");
    EXPECT_EQ(items[1].stackTrace, "at Foo()");
    EXPECT_LE(items[0].time, items[1].time);
    EXPECT_LE(items[1].time, std::chrono::system_clock::now());

    capture.Release();
    EXPECT_FALSE(capture.IsOpen());
    engine::Log::Info("after release");
    EXPECT_TRUE(capture.TakeItems().empty());
    EXPECT_FALSE(capture.WaitForItems(std::chrono::seconds(5))); // released: returns at once
}

TEST(LogWriteOutTest, LinesFromManyThreadsWakeTheWriter) {
    LogWriteOut capture;
    constexpr int kThreads = 4;
    constexpr int kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&capture, t] {
            for (int i = 0; i < kLines; ++i) {
                capture.OnLogMessageThread(std::to_string(t) + ":" + std::to_string(i), "",
                                           engine::LogLevel::Info);
            }
        });
    }
    std::vector<LogWriteOut::LogItem> all;
    // One wait may cover any number of queued lines, so the loop counts items, not wake-ups, until
    // 4 * 200 = 800 have come.
    while (all.size() < kThreads * kLines) {
        ASSERT_TRUE(capture.WaitForItems(std::chrono::seconds(10)));
        for (auto& item : capture.TakeItems()) {
            all.push_back(std::move(item));
        }
    }
    for (auto& t : threads) {
        t.join();
    }
    // Each thread's lines arrive in the order it wrote them.
    std::vector<int> next(kThreads, 0);
    for (const auto& item : all) {
        int t = std::stoi(item.messageString.substr(0, item.messageString.find(':')));
        int i = std::stoi(item.messageString.substr(item.messageString.find(':') + 1));
        EXPECT_EQ(i, next[t]++);
    }
}

TEST(LogWriteOutTest, ReleaseWakesAWaitingWriter) {
    LogWriteOut capture;
    std::thread writer([&capture] { EXPECT_FALSE(capture.WaitForItems(std::chrono::seconds(30))); });
    // Gives the writer time to enter its wait, so that Release meets a blocked thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    capture.Release();
    writer.join();
}

} // namespace
