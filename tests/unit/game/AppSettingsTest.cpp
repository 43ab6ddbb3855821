/*
 * Checks how AppSettings::Load settles each value from four places in turn: flag, environment
 * variable, settings.json, built-in default. A value that fails its check gives way to the next
 * place. The fixture supplies a temporary folder for the file and a map in place of the process
 * environment; both must be filled before Load() is called, and Get and SourceOf then report the
 * value and its origin. Applying the window size and the value checks have tests of their own.
 */
#include "engine/platform/AppSettings.h"

#include "LogCapture.h"
#include "NetTestDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using engine::AppOptions;
using engine::AppSettings;
using Source = AppSettings::Source;

namespace {

class AppSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the folder name, so tests of this fixture do not share a
        // settings.json.
        dir = halvex_test::FreshTempDir(std::string("settings_") +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the text is on disk before
    // Load() reads it. A second call replaces the earlier text.
    void File(const std::string& text) { std::ofstream(dir / "settings.json") << text; }
    AppSettings Load(const std::vector<std::string_view>& args = {}) {
        AppOptions options;
        std::string error;
        // The parser is given the settings' own flags so that it accepts "--server" and the like.
        // A parse error fails the test but loading still goes on.
        EXPECT_TRUE(engine::ParseAppOptions(args, options, error, AppSettings::Flags())) << error;
        return AppSettings::Load(options, dir, AppSettings::StandardKeys(),
                                 [this](std::string_view name) -> std::optional<std::string> {
                                     auto it = env.find(std::string(name));
                                     if (it == env.end()) {
                                         // No value means the variable is not set, which is
                                         // different from a variable set to an empty string.
                                         return std::nullopt;
                                     }
                                     return it->second;
                                 });
    }

    std::filesystem::path dir;
    std::map<std::string, std::string> env;
};

TEST_F(AppSettingsTest, FlagThenEnvironmentThenFileThenDefault) {
    File(
        R"({"server":"http://file:1","analytics":"http://file:2","language":"English","window":"600x1000"})");
    env = {{"HALVEX_SERVER", "http://env:1"}, {"HALVEX_ANALYTICS", "http://env:2"}};
    auto s = Load({"--server", "http://flag:1"});
    EXPECT_EQ(s.Get("server"), "http://flag:1");
    EXPECT_EQ(s.SourceOf("server"), Source::Flag);
    EXPECT_EQ(s.Get("analytics"), "http://env:2");
    EXPECT_EQ(s.SourceOf("analytics"), Source::Environment);
    EXPECT_EQ(s.Get("language"), "English");
    EXPECT_EQ(s.SourceOf("language"), Source::File);
    EXPECT_EQ(s.Get("window"), "600x1000");

    std::filesystem::remove(dir / "settings.json");
    env.clear();
    auto d = Load();
    EXPECT_EQ(d.Get("server"), ""); // the embedded server
    EXPECT_EQ(d.SourceOf("server"), Source::Default);
    EXPECT_EQ(d.Get("window"), "540x960");
    EXPECT_EQ(d.Get("unknown"), "");
}

TEST_F(AppSettingsTest, InvalidValuesFallThroughToTheNextPlaceWithAWarning) {
    // The server's flag and variable both fail, so the file's address wins. The window's variable
    // is valid and outranks the file. The language is a number where text is expected, so the
    // default "" remains.
    File(R"({"server":"http://file:1","window":"1000x600","language":7})");
    env = {{"HALVEX_SERVER", "ftp://nope"}, {"HALVEX_WINDOW", "720x1280"}, {"HALVEX_ANALYTICS", ""}};
    halvex_test::LogCapture log;
    auto s = Load({"--server", "not a url"});
    EXPECT_EQ(s.Get("server"), "http://file:1");
    EXPECT_EQ(s.Get("window"), "720x1280");
    EXPECT_EQ(s.Get("language"), "");
    EXPECT_EQ(s.SourceOf("analytics"), Source::Default); // an empty variable counts as unset
    EXPECT_GE(log.Lines().size(), 3u);                   // the flag, the variable, the file's language
}

TEST_F(AppSettingsTest, AMalformedFileIsIgnored) {
    // The first text is cut off; the other two are valid JSON, but their top level is an array or
    // a string instead of an object.
    for (const char* text : {"{", "[1]", "\"x\""}) {
        File(text);
        halvex_test::LogCapture log;
        auto s = Load();
        EXPECT_EQ(s.SourceOf("server"), Source::Default) << text;
        EXPECT_FALSE(log.Lines().empty()) << text;
    }
}

TEST_F(AppSettingsTest, WindowFromTheFileAppliesUnlessTheFlagSetIt) {
    File(R"({"window":"720x1280"})");
    AppOptions options;
    auto s = Load();
    ASSERT_TRUE(s.ApplyWindow(options));
    EXPECT_EQ(options.windowWidth, 720);
    EXPECT_EQ(options.windowHeight, 1280);

    auto flagged = Load({"--window", "600x900"});
    EXPECT_EQ(flagged.Get("window"), "600x900");
    AppOptions fromFlag;
    // Load() keeps its parsed options to itself, so the size that "--window 600x900" stands for is
    // entered by hand. The file still says 720x1280, and a width of 600 shows that it was not
    // applied.
    fromFlag.windowWidth = 600;
    fromFlag.windowHeight = 900;
    ASSERT_TRUE(flagged.ApplyWindow(fromFlag));
    EXPECT_EQ(fromFlag.windowWidth, 600);
}

TEST(AppSettingsChecks, Values) {
    std::string why;
    // An empty address passes because it is the default value of "server".
    EXPECT_TRUE(AppSettings::ValidateUrl("", why));
    EXPECT_TRUE(AppSettings::ValidateUrl("https://a.example/x", why));
    for (const char* bad : {"http://", "http:///x", "file:///etc/passwd", "http://a b", "http://a\n"}) {
        EXPECT_FALSE(AppSettings::ValidateUrl(bad, why)) << bad;
    }
    EXPECT_TRUE(AppSettings::ValidateWindow("64x64", why));
    // In turn: too narrow by one, too high, wider than high, and three texts that are not two
    // whole numbers. The accepted 64x64 shows that a square is allowed.
    for (const char* bad : {"63x100", "100x8193", "900x600", "x", "100x", "10.5x20"}) {
        EXPECT_FALSE(AppSettings::ValidateWindow(bad, why)) << bad;
    }
}

} // namespace
