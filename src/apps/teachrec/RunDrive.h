#pragma once

#include "game/core/GameMain.h"
#include "protocol/Tumbrax.h"

#include <cstdint>
#include <string>
#include <vector>

struct LevelSetting;
struct RacingSetting;

namespace halvex {

class HeadlessGame;

/// One level or racing level: chapter and level indexes from 0.
struct RunId {
    GameMain::GameMode mode = GameMain::GameMode::Level;
    std::int32_t units = 0;
    std::int32_t level = 0;

    /// "level 0_3", "racing 1_2".
    std::string Text() const;
};

/// Every level of every chapter of `levels`, chapter by chapter, in order.
std::vector<RunId> ShippedLevels(const LevelSetting& levels);
/// Every racing level of every chapter of `racing`, in order.
std::vector<RunId> ShippedRaces(const RacingSetting& racing);

struct DriveOptions {
    float maxSeconds = 120;  ///< game seconds a run may take before it counts as not finished
    float stuckSeconds = 20; ///< game seconds without 1 unit of progress along x: stuck
    bool record = false;     ///< keep the car's pose record up to the finish (DriveResult::frames)
};

struct DriveResult {
    bool success = false;           ///< "SUCCESS" was posted
    bool gameOver = false;          ///< "GAMEOVER" was posted
    std::int32_t carId = -1;        ///< the car number driven; -1 when no car was made
    std::int32_t steps = 0;         ///< physics steps from the start to the end of the run
    float seconds = 0;              ///< game time of those steps
    float carX = 0;                 ///< the car's last x
    std::int32_t tutorialSteps = 0; ///< "TEACHING" posts
    std::int32_t pausesClosed = 0;  ///< tutorial pauses closed with the tutorial's close button
    std::int32_t stars = 0;         ///< stars taken on the way ("LIGHTSTAR" posts)
    std::string failure;            ///< why the run did not end with a finish; empty when it did
    /// With DriveOptions::record: the run's poses converted by GameMain::GetArray at the moment
    /// of the finish, one per 10 physics steps from the first.
    std::vector<Tumbrax::AFrameDate> frames;

    /// The finish was reached and the car did not crash.
    bool Finished() const { return success && !gameOver; }
};

/// Plays run `id` in `game` with a fresh automatic driver, as a player starting it from its
/// selection screen: the previous run's track and car are removed first (as the play screens
/// do), then "GAMESTAR" is posted with the run's mode, chapter and level, and frames run until
/// "SUCCESS" or "GAMEOVER", the time limit or no progress. A tutorial step that pauses the game is
/// closed with the tutorial's own close operation (Teaching::Click), as its button does.
DriveResult DriveRun(HeadlessGame& game, const RunId& id, const DriveOptions& options = {});

} // namespace halvex
