/*
 * Checks the frame timing log at two levels: the summary computed from hand-made times, and the
 * text file and printed summary of a real headless run. Times are in microseconds, given as
 * update, physics, draw and present.
 */
#include "engine/platform/FrameLog.h"

#include "engine/platform/App.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace engine;

std::filesystem::path TempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("halvex_framelog_" + std::to_string(::getpid()) + name);
}

TEST(FrameLog, SummaryGivesMedianP99AndMaxOfEachPart) {
    FrameLog log;
    // Frames of 1..100 ms drawing, 2 ms update, no physics, one slow present.
    for (int i = 1; i <= 100; ++i) {
        // Drawing takes i ms, so each rank is its own value: the 50th is 50000 and the 99th is
        // 99000. Only frame 100 has a slow present, which leaves that part's p99 at 100 and shows
        // in the maximum alone.
        log.Add(i, {2000, 0, i * 1000.0, i == 100 ? 50000.0 : 100.0});
    }
    EXPECT_EQ(log.Count(), 100);
    std::string s = log.Summary();
    EXPECT_NE(s.find("over 100 frames"), std::string::npos) << s;
    // 10 us buckets: the median drawing is the 50th frame, p99 the 99th, the max exact.
    EXPECT_NE(s.find("draw     median    50000  p99    99000  max   100000"), std::string::npos) << s;
    EXPECT_NE(s.find("update   median     2000  p99     2000  max     2000"), std::string::npos) << s;
    EXPECT_NE(s.find("physics  median        0  p99        0  max        0"), std::string::npos) << s;
    EXPECT_NE(s.find("present  median      100  p99      100  max    50000"), std::string::npos) << s;
}

TEST(FrameLog, AHeadlessRunWritesOneLinePerFrameAndAnUnwritableLogStopsTheStart) {
    const auto dir = TempPath("_run");
    std::filesystem::remove_all(dir);
    AppOptions options;
    options.headless = true;
    options.frames = 4;
    options.windowWidth = 90;
    options.windowHeight = 160;
    options.dataDir = dir / "data";
    options.frameLog = dir / "frames.txt";
    // The log's folder must exist before Init, which refuses to start when the log cannot be
    // opened, as the end of this test shows.
    std::filesystem::create_directories(dir);
    {
        // The scope destroys the app before its log file is read back.
        App app(options);
        ASSERT_TRUE(app.Init());
        // Capturing starts after Init, so the summary must come from Run.
        testing::internal::CaptureStdout();
        EXPECT_EQ(app.Run(), 0);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("frame times over 4 frames"), std::string::npos) << out;
    }
    std::ifstream in(options.frameLog);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 5u); // a header and four frames
    // Starts at 1 to skip the header, which also makes the index equal to the expected frame
    // number.
    for (int i = 1; i <= 4; ++i) {
        std::istringstream fields(lines[static_cast<std::size_t>(i)]);
        long frame = 0;
        // Starting at -1 keeps a column that was never read from passing as a valid time of zero.
        double update = -1, physics = -1, draw = -1, present = -1;
        fields >> frame >> update >> physics >> draw >> present;
        EXPECT_TRUE(fields) << lines[static_cast<std::size_t>(i)];
        EXPECT_EQ(frame, i);
        EXPECT_GE(std::min({update, physics, draw, present}), 0.0);
    }

    options.frameLog = dir / "missing-folder" / "frames.txt";
    App refused(options);
    EXPECT_FALSE(refused.Init());
    std::filesystem::remove_all(dir);
}

} // namespace
