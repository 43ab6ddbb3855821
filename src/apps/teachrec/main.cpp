// halvex-teachrec: records the teaching run of every shipped level. Each level is played in the
// headless game by the automatic driver with the free car, its pose sampled every 10 physics
// steps as a racing run is, and written as the record file of the teaching ghost (car 255) to
// <assets>/TeachVideo/{chapter}_{level}.dat. Every level is played in a game of its own, started
// afresh on an empty data directory, so a record depends on its level alone: the same content gives
// the same files, whether the levels are recorded in one process or one process each (--only).

#include "HeadlessGame.h"
#include "RunDrive.h"
#include "game/base/LevelSetting.h"
#include "game/core/GameMain.h"
#include "game/world/RecordCtrl.h"
#include "game/world/RecordFile.h"

#include "engine/assets/Assets.h"
#include "engine/core/StringFormat.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::uint8_t kTeachingGhost = 255;

constexpr const char* kUsage =
    "usage: halvex-teachrec [--assets DIR] [--only CHAPTER_LEVEL | --list]\n"
    "  --assets DIR   assets folder to write TeachVideo/ into (default: the game's)\n"
    "  --only C_L     record one level only, e.g. 0_3\n"
    "  --list         print every shipped level as C_L, one a line, and record nothing\n";

struct Args {
    std::filesystem::path assets;
    std::string only;
    bool list = false;
};

bool Parse(int argc, char** argv, Args& out) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--assets" && i + 1 < argc) {
            out.assets = argv[++i];
        } else if (a == "--only" && i + 1 < argc) {
            out.only = argv[++i];
        } else if (a == "--list") {
            out.list = true;
        } else {
            return false;
        }
    }
    return true;
}

/// The level as --only and --list write it: "C_L".
std::string Name(const halvex::RunId& id) {
    return engine::Format("{0}_{1}", id.units, id.level);
}

} // namespace

int main(int argc, char** argv) {
    Args args;
    if (!Parse(argc, argv, args)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::filesystem::path assets = args.assets.empty() ? engine::Assets::Root() : args.assets;
    if (assets.empty()) {
        std::fputs("halvex-teachrec: no assets folder found\n", stderr);
        return 1;
    }
    const std::filesystem::path data =
        std::filesystem::temp_directory_path() / ("halvex-teachrec-" + std::to_string(::getpid()));
    std::error_code ec;
    std::filesystem::remove_all(data, ec);

    int failed = 0;
    int written = 0;
    {
        halvex::HeadlessGame game;
        halvex::HeadlessGame::Options options;
        options.dataDir = data;
        if (!game.Start(options) || !GameMain::Ins->LevelSetting) {
            std::fputs("halvex-teachrec: the game does not start\n", stderr);
            std::filesystem::remove_all(data, ec);
            return 1;
        }
        const std::vector<halvex::RunId> levels = halvex::ShippedLevels(*GameMain::Ins->LevelSetting);
        if (args.list) {
            for (const halvex::RunId& id : levels) {
                std::printf("%s\n", Name(id).c_str());
            }
            game.Stop();
            std::filesystem::remove_all(data, ec);
            return levels.empty() ? 1 : 0;
        }
        for (const halvex::RunId& id : levels) {
            if (!args.only.empty() && args.only != Name(id)) {
                continue;
            }
            // A new player in a new game: nothing of the levels played before reaches this one.
            game.Stop();
            std::filesystem::remove_all(data, ec);
            if (!game.Start(options)) {
                std::fprintf(stderr, "%s: not recorded: the game does not start\n", id.Text().c_str());
                ++failed;
                continue;
            }
            halvex::DriveOptions drive;
            drive.record = true;
            const halvex::DriveResult r = halvex::DriveRun(game, id, drive);
            if (!r.Finished() || r.frames.empty()) {
                std::fprintf(stderr, "%s: not recorded: %s at x %.1f after %.2f s\n", id.Text().c_str(),
                             r.failure.c_str(), r.carX, r.seconds);
                ++failed;
                continue;
            }
            // The record is what the player's car drove; the teaching ghost replays it.
            const std::filesystem::path file = assets / RecordCtrl::TeachVideoPath(id.units, id.level);
            std::string error;
            if (!RecordFile::Write(file, RecordFile::Encode({kTeachingGhost, r.frames}), error)) {
                std::fprintf(stderr, "%s: %s\n", id.Text().c_str(), error.c_str());
                ++failed;
                continue;
            }
            ++written;
            std::printf("%s: car %d, %.2f s, %zu samples -> %s\n", id.Text().c_str(), r.carId, r.seconds,
                        r.frames.size(), file.string().c_str());
        }
    }
    std::filesystem::remove_all(data, ec);
    std::printf("%d teaching records written, %d failed\n", written, failed);
    return failed == 0 && written > 0 ? 0 : 1;
}
