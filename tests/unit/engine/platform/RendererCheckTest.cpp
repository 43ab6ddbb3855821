// The renderer check keeps one verdict per graphics setup and never takes a stale or damaged file
// for an answer.
#include "engine/platform/RendererCheck.h"

#include "support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using engine::GlKind;
using engine::RendererCheck;

// Turns 80 into ":80", the form DISPLAY takes for a local X server.
std::string DisplayName(int n) {
    std::string name = ":";
    name += std::to_string(n);
    return name;
}

// Gives each test an empty verdict directory and an environment with no display and no forcing
// variable. The ScopedEnv members are built before SetUp and destroyed after TearDown, so a test's
// own ScopedEnv nests inside them.
class RendererCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's directory.
        dir =
            std::filesystem::temp_directory_path() / ("halvex_renderer_check_" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    // No display: a probe finds nothing, so only a kept verdict can answer.
    ScopedEnv noX{"DISPLAY", nullptr};
    ScopedEnv noWayland{"WAYLAND_DISPLAY", nullptr};
    ScopedEnv noDriver{"SDL_VIDEODRIVER", nullptr};
    // An inherited value would let Find answer from the environment, as the last test shows, and
    // hide what the kept file holds.
    ScopedEnv noForce{"LIBGL_ALWAYS_SOFTWARE", nullptr};
};

TEST_F(RendererCheckTest, EachSetupKeepsItsOwnVerdict) {
    {
        const ScopedEnv display("DISPLAY", ":71");
        // The check is a temporary, so the verdict can reach the later checks only through the
        // directory.
        RendererCheck(dir).Remember({GlKind::Gpu, "Radeon"});
    }
    {
        const ScopedEnv display("DISPLAY", ":72");
        RendererCheck(dir).Remember({GlKind::Software, "llvmpipe"});
    }
    struct Case {
        const char* display;
        GlKind kind;
        const char* renderer;
    };
    for (const Case& c : {Case{":71", GlKind::Gpu, "Radeon"}, Case{":72", GlKind::Software, "llvmpipe"}}) {
        const ScopedEnv display("DISPLAY", c.display);
        RendererCheck check(dir);
        const engine::GlVerdict v = check.Find();
        EXPECT_EQ(v.kind, c.kind) << c.display;
        EXPECT_EQ(v.renderer, c.renderer) << c.display;
        EXPECT_EQ(check.Source(), "kept");
    }
}

TEST_F(RendererCheckTest, OnlyTheNewestSetupsAreKept) {
    for (int i = 0; i < 12; ++i) {
        const ScopedEnv display("DISPLAY", DisplayName(80 + i).c_str());
        RendererCheck(dir).Remember({GlKind::Software, "llvmpipe"});
    }
    // Twelve setups, ":80" to ":91", were remembered and the eight newest survive. The indices
    // take both ends and the two sides of the limit: 3 (":83") is gone, 4 (":84") is kept.
    for (int i : {0, 3, 4, 11}) {
        const ScopedEnv display("DISPLAY", DisplayName(80 + i).c_str());
        EXPECT_EQ(RendererCheck(dir).Find().kind, i >= 4 ? GlKind::Software : GlKind::Unknown) << i;
    }
}

TEST_F(RendererCheckTest, DamagedOrForeignFilesAreNoAnswer) {
    {
        const ScopedEnv display("DISPLAY", ":73");
        RendererCheck(dir).Remember({GlKind::Gpu, "Radeon"});
    }
    std::ifstream in(dir / "renderer-check");
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Only the first line is replaced; the rest stays as Remember wrote it, so the header alone
    // must cause the refusal.
    std::string olderVersion = "halvex renderer check 1\n";
    olderVersion.append(good, good.find('\n') + 1);
    const std::string texts[] = {good.substr(0, good.size() / 2), "garbage\n", olderVersion,
                                 std::string(100000, 'x')};
    for (const std::string& text : texts) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before Find reads it.
        std::ofstream(dir / "renderer-check", std::ios::trunc) << text;
        const ScopedEnv display("DISPLAY", ":73");
        EXPECT_EQ(RendererCheck(dir).Find().kind, GlKind::Unknown) << text.substr(0, 40);
    }
}

TEST_F(RendererCheckTest, AskingForSoftwareGlNeedsNoProbe) {
    const ScopedEnv force("LIBGL_ALWAYS_SOFTWARE", "1");
    RendererCheck check(dir);
    EXPECT_EQ(check.Find().kind, GlKind::Software);
    EXPECT_EQ(check.Source(), "environment");
    EXPECT_FALSE(std::filesystem::exists(dir / "renderer-check")) << "nothing to keep";
}

} // namespace
