#pragma once

#include "engine/core/DateTime.h"

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class SettingsStore;
}

/// The player's integer values, each stored as an int32 under its enumerator's name.
enum class GameInfo : std::int32_t {
    IsAgainGame = 0,
    IsRacingToo = 1,
    IsEndlessToo = 2,
    Music = 3,
    Sound = 4,
    Shake = 5,
    Gold = 6,
    TheKey = 7,
    MaxGrade = 8,
    LastCar = 9,
    LastTheme = 10,
    TaskId = 11,
    TaskCom = 12,
    DrawNum = 13,
    CurrLenght = 14,
    CurrGradeNum = 15,
    IsClosePost = 16,
    IsLevelOpen = 17,
    IsShopOpen = 18,
    IsRankOpen = 19,
    Country = 20,
    Count = 21, ///< the number of keys, not a key
};

/// The player's text values, each stored as a string under its enumerator's name.
enum class GameInfoStr : std::int32_t {
    LastKeyTime = 0,  ///< ticks text of the moment key regeneration counts from
    LastGiftTime = 1, ///< ticks text of the gift's remaining wait at the last quit
    LastDrawTime = 2, ///< ticks text of the first play
    CurrLevel = 3,    ///< "{chapter}_{level}" last started
    MaxLevelPass = 4, ///< "{chapter}_{level}" of the first level not passed yet
    MyNickName = 5,
    Count = 6, ///< the number of keys, not a key
};

/// Every value the player keeps between launches, held in tables of the run state and written through to
/// the stored settings (engine::SettingsStore::Shared()) at each change.
///
/// First use: the tables are loaded from the store the first time any table or operation is
/// used (or by an explicit Load()). Loading needs the game controller (GameControl) with its
/// CarSetting, GameSetting, LevelSetting and RacingSetting set (the tables are sized by them),
/// and the shared store; its ranking client, when set, receives a first play's nickname. Until
/// that is possible, every use logs (once) and works on empty tables; the next use tries again.
///
/// Writing operations take `isEditor`: false (what the game passes) updates the table and the
/// store; true writes the store only, so the table sees the value after the next start.
/// Index arguments outside the tables are refused (logged) with nothing written.
/// Main thread only.
class SeveCtrl {
public:
    SeveCtrl() = delete;

    /// One racing level's result.
    struct MyRacingData {
        bool Pass = false;
        std::int32_t Rank = 0;
        std::int64_t Time = 0; ///< hundredths of a second
        std::int32_t CarID = 0;
        bool operator==(const MyRacingData&) const = default;
    };

    /// Key formats with the indices from 0: "{0}" a car, theme or task window entry, "{0}_{1}" a
    /// chapter and a level (or a gift).
    static constexpr std::string_view carName = "Player{0}";
    static constexpr std::string_view themeName = "TheMe{0}";
    static constexpr std::string_view levelStar = "{0}_{1}";
    static constexpr std::string_view lookVideo = "LookVideo{0}_{1}";
    static constexpr std::string_view levelGift = "Gift{0}_{1}";
    static constexpr std::string_view taskInfo = "TaskInfo{0}";
    static constexpr std::string_view racingPass = "racingPass{0}_{1}";
    static constexpr std::string_view racingRank = "racingRank{0}_{1}";
    static constexpr std::string_view racingTime = "racingTime{0}_{1}";
    static constexpr std::string_view racingCarId = "racingCarId{0}_{1}";
    /// The time of a racing level never finished, so any finished run beats it.
    static constexpr std::string_view kNoRacingTime = "9999999999";
    /// Keys given at the very first play, and after the development reset.
    static constexpr std::int32_t kFirstPlayKeys = 20;
    static constexpr std::int32_t kResetKeys = 5;
    /// Longest rolling task window read back from the store (a damaged length is bounded by it).
    static constexpr std::int32_t kMaxTaskWindow = 10000;

    /// The stored key of an integer / text value: the enumerator's name ("Gold", "MyNickName").
    static std::string_view KeyName(GameInfo info);
    static std::string_view KeyName(GameInfoStr info);

    // --- First use ---------------------------------------------------------------------------

    /// Loads every table from the shared store now (a no-op once loaded); false, logged, when the
    /// game controller's tuning or the store is missing.
    static bool Load();
    /// True once the tables are loaded.
    static bool IsLoaded();
    /// Forgets the tables, so the next use loads again (tests, another data directory).
    static void Unload();

    // --- Tables (each use loads first) -------------------------------------------------------

    /// All 21 integer values.
    static std::map<GameInfo, std::int32_t>& PlayerInfo();
    /// All 6 text values.
    static std::map<GameInfoStr, std::string>& PlayerInfoStr();
    /// Owned cars, one per car of CarSetting.Players; car 0, the starting car, is always owned.
    static std::vector<bool>& PlayerCar();
    /// Every car obtained by Lottery is owned (true when there is none).
    static bool IsHaveAllLotteryCars();
    /// Owned colour themes, one per colour of GameSetting.MapColor; theme 0 is always owned.
    static std::vector<bool>& Theme();
    /// Every theme is owned.
    static bool IsHaveAllTheme();
    /// Stars (0..3) per chapter and level of LevelSetting.
    static std::vector<std::vector<std::int32_t>>& LevelStarInfo();
    /// The sum of the stars at load; each booking of new level stars adds them (LevelStars::Book).
    static std::int32_t& AllStar();
    /// Teaching video watched, per chapter and level.
    static std::vector<std::vector<bool>>& LookVideos();
    /// Star gift opened, per chapter and gift of the chapter.
    static std::vector<std::vector<bool>>& GiftInfo();
    /// Results per racing chapter and level of RacingSetting.
    static std::vector<std::vector<MyRacingData>>& RacingRecord();
    /// When the timed gift clock last started (memory only).
    static engine::DateTime& LastGetGiftTime();

    // --- Writing operations ------------------------------------------------------------------

    /// PlayerInfo[info] = a; stores a under info's name (always, also when unchanged).
    static void SeveInfo(GameInfo info, std::int32_t a, bool isEditor = false);
    /// PlayerInfoStr[info] = str; stores str under info's name.
    static void SeveInfoStr(GameInfoStr info, const std::string& str, bool isEditor = false);
    /// Car `a` owned: stores 1 under its key, marks it and recomputes IsHaveAllLotteryCars.
    static void SeveCar(std::int32_t a, bool isEditor = false);
    /// Theme `a` owned: stores 1 under its key, marks it and recomputes IsHaveAllTheme.
    static void SeveTheme(std::int32_t a, bool isEditor = false);
    /// Level `b` of chapter `a` has `c` stars (AllStar is not changed).
    static void SeveLevel(std::int32_t a, std::int32_t b, std::int32_t c, bool isEditor = false);
    /// The teaching video of the level has been watched.
    static void SeveLookVideo(std::int32_t units, std::int32_t level, bool isEditor = false);
    /// Star gift `b` of chapter `a` has been opened.
    static void SeveGift(std::int32_t a, std::int32_t b, bool isEditor = false);
    /// The stored rolling task window: the first PlayerInfo[CurrLenght] entries (missing ones 0),
    /// oldest first.
    static std::deque<std::int32_t> CreateTaskGrade();
    /// Stores the window's entries, oldest first, under the taskInfo keys 0, 1, 2, ...
    static void SeveTaskGrade(const std::deque<std::int32_t>& q);
    /// Stores 0 under the taskInfo keys 0 .. length - 1.
    static void ClearTaskGrade(std::int32_t length);
    /// A finished racing level: Pass, Rank, Time and CarID in memory and in the store.
    static void SeveRacingRecord(std::int32_t units, std::int32_t level, std::int32_t rank,
                                 std::int32_t carId, std::int64_t time, bool isEditor = false);
    /// The server's rank of the player in a racing level.
    static void SeveRacingRecord(std::int32_t units, std::int32_t level, std::int32_t rank,
                                 bool isEditor = false);
    /// Recomputes IsHaveAllLotteryCars / IsHaveAllTheme from the tables.
    static void JudgeHaveAllCars();
    static void JudgeHaveAllTheme();

    // --- Development reset (for testers; the game never calls these) ------------------------

    /// Deletes every stored setting, then stores car 0 and theme 0 owned, 5 keys, LastKeyTime now
    /// and MaxLevelPass "0_0" (store only: the tables change at the next start).
    static void ClearAllInfo();
    /// Stores 0 under every car key from car 1 on and logs "成功"; the tables are untouched.
    static void ClearAllCarInfo();
    /// Stores 0 under every theme key from theme 1 on; the tables are untouched.
    static void ClearAllThemeInfo();
    /// Stores 0 under every level star key of the tables' shape; the tables are untouched.
    static void ClearAllLeveStar();
    /// Stores 0 under every chapter gift key of the tables' shape; the tables are untouched.
    static void ClearAllGift();

    // --- Loading steps (run once, in this order, by the first use) --------------------------

    static void GetCarInfo();
    static void GetThemeInfo();
    static void GetPlayerInfo();
    static void GetPlayerInfoStr();
    static void GetLevelInfo();
    static void GetLookInfo();
    static void GetGiftInfo();
    /// The first-play defaults, each only while its text is empty: keys and their clock, the gift
    /// clock (memory), both level texts "0_0", a random nickname (saved and sent to the ranking
    /// server), the draw count and the first-play moment.
    static void JudgeIsFirstPlay();
    static void GetRacingRecord();
};
