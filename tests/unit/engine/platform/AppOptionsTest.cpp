/*
 * Feeds command lines to the option parser and checks both outcomes: accepted flags land in the
 * AppOptions struct, refused ones return false with one exact message. Split turns a plain line
 * into the argument list that the parser takes, so each test reads like a typed command.
 * Program-specific flags are passed in as a table and come back in a map beside the built-in
 * fields. The last two tests check how the default data folder is chosen from environment
 * variables.
 */
#include "engine/platform/AppOptions.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using engine::AppOptions;
using engine::ParseAppOptions;

// Cuts at spaces only, with no quoting, so an argument cannot contain a space. The views point
// into the caller's text, which must outlive them; here that text is always a string literal.
std::vector<std::string_view> Split(std::string_view line) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        std::size_t j = line.find(' ', i);
        if (j == std::string_view::npos) {
            j = line.size();
        }
        // Skips the empty pieces that leading or doubled spaces would give: "a  b" yields two
        // arguments, not three.
        if (j > i) {
            out.push_back(line.substr(i, j - i));
        }
        i = j + 1;
    }
    return out;
}

TEST(AppOptions, DefaultsAreAWindowOfUprightPhoneShape) {
    AppOptions o;
    std::string error;
    ASSERT_TRUE(ParseAppOptions(std::span<const std::string_view>{}, o, error)) << error;
    EXPECT_FALSE(o.headless);
    EXPECT_EQ(o.frames, 0);
    EXPECT_EQ(o.windowWidth, 540);
    EXPECT_EQ(o.windowHeight, 960);
    EXPECT_FALSE(o.seed.has_value());
    EXPECT_DOUBLE_EQ(o.fixedDt, 1.0 / 60.0);
}

TEST(AppOptions, GoodFlagsInBothSpellings) {
    AppOptions o;
    std::string error;
    // Mixes "--flag value" with "--flag=value". The -7 after --seed must be taken as its value
    // although it starts with a dash.
    auto args = Split("--headless --frames 120 --screenshot=/tmp/a.png --window 720x1280 --data-dir /tmp/d "
                      "--fixed-dt=0.02 --seed -7 --frame-log=/tmp/f.txt --renderer software");
    ASSERT_TRUE(ParseAppOptions(args, o, error)) << error;
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_EQ(o.screenshot, "/tmp/a.png");
    EXPECT_EQ(o.windowWidth, 720);
    EXPECT_EQ(o.windowHeight, 1280);
    EXPECT_EQ(o.dataDir, "/tmp/d");
    EXPECT_DOUBLE_EQ(o.fixedDt, 0.02);
    EXPECT_TRUE(o.fixedDtSet);
    EXPECT_EQ(o.seed, -7);
    EXPECT_EQ(o.frameLog, "/tmp/f.txt");
    EXPECT_EQ(o.renderer, engine::RendererChoice::Software);
}

TEST(AppOptions, ProgramFlagsAndHelp) {
    // The bool says whether the flag takes a value: --script swallows "run.txt", while --mute
    // leaves the next argument alone and still gets an entry in the map.
    const engine::ExtraFlag extras[] = {{"--script", true, "input script"}, {"--mute", false, "no sound"}};
    AppOptions o;
    std::string error;
    ASSERT_TRUE(ParseAppOptions(Split("--script run.txt --mute --help"), o, error, extras)) << error;
    EXPECT_EQ(o.extra.at("--script"), "run.txt");
    EXPECT_EQ(o.extra.at("--mute"), "");
    // Asking for help is a successful parse, and the flags before it are still recorded.
    EXPECT_TRUE(o.help);
    std::string usage = engine::AppUsage("halvex", extras);
    for (const char* flag : {"--headless", "--frames", "--screenshot", "--window", "--data-dir", "--fixed-dt",
                             "--seed", "--frame-log", "--script", "--mute", "--help"}) {
        EXPECT_NE(usage.find(flag), std::string::npos) << flag;
    }
}

struct BadCase {
    const char* args;
    const char* error;
};

class BadFlags : public ::testing::TestWithParam<BadCase> {};

// Runs once per row of the table below. The message is compared whole, so rewording an error in
// the parser means changing its row too.
TEST_P(BadFlags, AreRefusedWithAClearMessage) {
    AppOptions o;
    o.frames = 99; // untouched on failure
    std::string error;
    EXPECT_FALSE(ParseAppOptions(Split(GetParam().args), o, error)) << GetParam().args;
    EXPECT_EQ(error, GetParam().error);
    EXPECT_EQ(o.frames, 99);
}

// Rows that look alike fail for different reasons: 10x20 is upright but below 64 pixels, while
// 960x540 is within the size limits but wider than high. A nan is false in every ordered
// comparison, so a check for "too small or too large" alone would let it through. The last row
// holds flags that are fine one by one and fail only in combination.
INSTANTIATE_TEST_SUITE_P(
    Table, BadFlags,
    ::testing::Values(
        BadCase{"--fly", "unknown flag \"--fly\" (see --help)"},
        BadCase{"level1", "unexpected argument \"level1\" (flags start with --; see --help)"},
        BadCase{"--frames", "--frames needs a value"},
        BadCase{"--frames 0", "--frames needs a whole number of frames from 1 to 1000000000, not \"0\""},
        BadCase{"--frames 12x", "--frames needs a whole number of frames from 1 to 1000000000, not \"12x\""},
        BadCase{"--frames -3", "--frames needs a whole number of frames from 1 to 1000000000, not \"-3\""},
        BadCase{"--frames 99999999999",
                "--frames needs a whole number of frames from 1 to 1000000000, not \"99999999999\""},
        BadCase{"--window 540", "--window needs WIDTHxHEIGHT in pixels, e.g. 540x960, not \"540\""},
        BadCase{"--window 540x", "--window needs WIDTHxHEIGHT in pixels, e.g. 540x960, not \"540x\""},
        BadCase{"--window 10x20", "--window sizes must be from 64 to 8192 pixels, not \"10x20\""},
        BadCase{"--window 960x540", "--window must be upright (width at most height), not \"960x540\""},
        BadCase{"--fixed-dt 0", "--fixed-dt needs seconds per frame above 0 and at most 1, not \"0\""},
        BadCase{"--fixed-dt nan", "--fixed-dt needs seconds per frame above 0 and at most 1, not \"nan\""},
        BadCase{"--fixed-dt 2", "--fixed-dt needs seconds per frame above 0 and at most 1, not \"2\""},
        BadCase{"--seed 3000000000",
                "--seed needs a whole number from -2147483648 to 2147483647, not \"3000000000\""},
        BadCase{"--headless=yes", "--headless takes no value"},
        BadCase{"--frame-log=", "--frame-log needs a file name"},
        BadCase{"--screenshot=", "--screenshot needs a file name"},
        BadCase{"--data-dir=", "--data-dir needs a folder"},
        BadCase{"--renderer opengl", "--renderer needs auto, gpu or software, not \"opengl\""},
        BadCase{"--headless --screenshot a.png",
                "--screenshot needs --frames (the picture is taken after the last frame)"}));

TEST(AppOptions, DataDirFollowsXdgDataHome) {
    // HALVEX_DATA_DIR takes precedence over XDG_DATA_HOME, so a value from the developer's own
    // shell must not reach this test.
    const ScopedEnv own("HALVEX_DATA_DIR", nullptr);
    const ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-test");
    EXPECT_EQ(engine::DefaultDataDir(), std::filesystem::path("/tmp/xdg-test/halvex"));
    // The final 1 overwrites the value set above; with 0 the absolute path would stay in place.
    setenv("XDG_DATA_HOME", "relative/dir", 1); // not absolute: ignored
    EXPECT_NE(engine::DefaultDataDir(), std::filesystem::path("relative/dir/halvex"));
}

TEST(AppOptions, HalvexDataDirWinsOverXdgDataHome) {
    const ScopedEnv xdg("XDG_DATA_HOME", "/tmp/xdg-test");
    const ScopedEnv own("HALVEX_DATA_DIR", "/tmp/halvex-own");
    // This folder is used as given, whereas the XDG folder gets "halvex" appended.
    EXPECT_EQ(engine::DefaultDataDir(), std::filesystem::path("/tmp/halvex-own"));
}

} // namespace
