// The layers of src/, read from the #include lines: each folder may include only the layers below
// it, and inside the game the bottom (bus, event keys, tuning records) stays below the subsystems and
// the controller, and the folders the controller uses below the world and the screens never include it
// (which keeps the controller out of any include circle with them). A failure names the file, the
// include and the rule it breaks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kSrc = fs::path(HALVEX_SOURCE_DIR) / "src";

/// One #include line: the file it is in and what it names, both relative to src/ for our own
/// headers (a quoted name found beside the including file is resolved there first, as the
/// compiler does).
struct Include {
    std::string file;
    std::string target;
    bool quoted = false;
};

/// The top folder of a path relative to src/: its layer.
std::string LayerOf(std::string_view path) {
    return std::string(path.substr(0, path.find('/')));
}

/// A standard library header: a bare lower-case name without extension or folder (<vector>,
/// <cstdint>); platform and third-party headers all have one (<unistd.h>, <SDL.h>, <boost/...>).
bool IsStandardHeader(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

/// The platform's own headers (window, input, drawing, sound, physics), which only the engine and
/// the programs include.
bool IsPlatformHeader(std::string_view name) {
    return name.starts_with("SDL") || name.starts_with("box2d/");
}

/// The bottom of the game (game/base): the event bus, its keys and arguments, and the tuning
/// records, used by the subsystems and the controller above them.
bool InGameBottom(std::string_view path) {
    return path.starts_with("game/base/");
}

/// The game's folders below the controller that it uses and that never reach back up: the stores
/// and rules, the network, the screen manager and widgets, the ads, the shared tools. Only the
/// world and the screens, which the controller drives and which drive it, include game/core.
bool BelowTheController(std::string_view path) {
    for (std::string_view folder : {"game/common/", "game/data/", "game/net/", "game/ui/", "game/ads/"}) {
        if (path.starts_with(folder)) {
            return true;
        }
    }
    return false;
}

/// Why `include` runs against the layers, or empty when it does not.
std::string Breach(const Include& include) {
    const std::string from = LayerOf(include.file);
    if (from == "apps") {
        return {}; // the programs put everything together
    }
    if (!include.quoted) {
        if (from == "protocol" && !IsStandardHeader(include.target)) {
            return "the protocol knows only the standard library";
        }
        if (from != "engine" && IsPlatformHeader(include.target)) {
            return "only the engine reaches the platform";
        }
        return {};
    }
    const std::string to = LayerOf(include.target);
    static const std::map<std::string, std::set<std::string>, std::less<>> kMayUse = {
        {"engine", {"engine"}},
        {"protocol", {"protocol"}},
        {"sdk", {"sdk", "engine"}},
        {"server", {"server", "protocol", "engine"}},
        {"game", {"game", "engine", "protocol", "sdk"}},
    };
    const auto allowed = kMayUse.find(from);
    if (allowed == kMayUse.end()) {
        return "src/" + from + " is no layer: add it to the rules";
    }
    if (!allowed->second.contains(to)) {
        return from + " may not include " + to;
    }
    if (InGameBottom(include.file) && to == "game" && !InGameBottom(include.target)) {
        return "the game's bottom (bus, keys, tuning) includes nothing above it";
    }
    if (BelowTheController(include.file) && include.target.starts_with("game/core/")) {
        return "common, data, net, ui and ads lie below the controller and include nothing of game/core: "
               "they reach it through game/base (GameControl, the bus, the run state)";
    }
    return {};
}

/// Every #include of every source file under src/.
std::vector<Include> ReadIncludes() {
    static const std::regex kLine(R"(^\s*#\s*include\s*([<"])([^">]+)[">])");
    std::vector<Include> includes;
    for (const auto& entry : fs::recursive_directory_iterator(kSrc)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
            continue;
        }
        const std::string file = entry.path().lexically_relative(kSrc).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        std::smatch m;
        while (std::getline(in, line)) {
            if (!std::regex_search(line, m, kLine)) {
                continue;
            }
            Include include{file, m[2].str(), m[1].str() == "\""};
            if (include.quoted && fs::exists(entry.path().parent_path() / include.target)) {
                include.target =
                    (entry.path().parent_path() / include.target).lexically_relative(kSrc).generic_string();
            }
            includes.push_back(std::move(include));
        }
    }
    return includes;
}

TEST(Layers, TheRulesCatchWhatTheyAreFor) {
    struct Case {
        Include include;
        bool breaks;
    };
    const Case cases[] = {
        {{"engine/core/Log.cpp", "game/core/GameMain.h", true}, true},
        {{"engine/render/Font.cpp", "SDL_ttf.h", false}, false},
        {{"protocol/Nrbf.cpp", "vector", false}, false},
        {{"protocol/Nrbf.cpp", "engine/core/Log.h", true}, true},
        {{"protocol/Nrbf.cpp", "nlohmann/json.hpp", false}, true},
        {{"protocol/Nrbf.cpp", "unistd.h", false}, true},
        {{"server/GameService.cpp", "protocol/MessageId.h", true}, false},
        {{"server/GameService.cpp", "game/data/GameConst.h", true}, true},
        {{"sdk/AdNetwork.cpp", "game/ads/ADMgr.h", true}, true},
        {{"game/net/NetMgr.cpp", "server/GameServer.h", true}, true},
        {{"game/net/NetMgr.cpp", "protocol/ByteMap.h", true}, false},
        {{"game/world/MapCtrl.cpp", "SDL.h", false}, true},
        {{"game/world/MapCtrl.cpp", "box2d/box2d.h", false}, true},
        {{"game/world/MapCtrl.cpp", "game/core/GameMain.h", true}, false},
        {{"game/base/EventManager.h", "game/base/EventHandler.h", true}, false},
        {{"game/base/EventManager.cpp", "game/core/GameMain.h", true}, true},
        {{"game/base/CarSetting.cpp", "game/world/PlayerCtrl.h", true}, true},
        {{"game/core/GameMain.cpp", "game/world/PlayerCtrl.h", true}, false},
        {{"game/core/GameMain.cpp", "game/data/SeveCtrl.h", true}, false},
        {{"game/data/SeveCtrl.cpp", "game/core/GameMain.h", true}, true},
        {{"game/data/TaskCtrl.cpp", "game/base/GameControl.h", true}, false},
        {{"game/net/RacNetCtrl.cpp", "game/core/GameMain.h", true}, true},
        {{"game/ui/UIMgr.cpp", "game/core/GameComponents.h", true}, true},
        {{"game/ads/ADCenter.cpp", "game/core/GameMain.h", true}, true},
        {{"game/common/AudioMgr.cpp", "game/core/GameMain.h", true}, true},
        {{"game/screens/UI_Award.cpp", "game/core/GameMain.h", true}, false},
        {{"apps/game/GameApp.cpp", "server/GameServer.h", true}, false},
        {{"apps/game/GameApp.cpp", "SDL.h", false}, false},
        {{"tools/Thing.cpp", "vector", true}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!Breach(c.include).empty(), c.breaks) << c.include.file << " -> " << c.include.target;
    }
}

TEST(Layers, NoIncludeRunsAgainstTheLayers) {
    const std::vector<Include> includes = ReadIncludes();
    // A wrong folder would pass vacuously.
    ASSERT_FALSE(includes.empty()) << "no sources under " << kSrc;
    for (const Include& include : includes) {
        const std::string why = Breach(include);
        EXPECT_TRUE(why.empty()) << "src/" << include.file << " includes " << include.target << ": " << why;
    }
}

} // namespace
