/*
 * Holds the player's progress in memory tables and mirrors it to the engine's settings store under
 * text keys. Load shapes the tables by the tuning, fills them from the store and then supplies
 * first-play values; it needs both a complete game controller and an open store. The table
 * accessors call it on demand, so a failed attempt is repeated at the next access. Saving an
 * indexed entry checks the index, then changes the table and the store, or the store alone when
 * isEditor is set. The clearing operations leave tables already loaded as they are, so their
 * effect shows after Unload and a new Load.
 */
#include "game/data/SeveCtrl.h"

#include "game/base/CarSetting.h"
#include "game/base/GameControl.h"
#include "game/base/GameSetting.h"
#include "game/base/LevelSetting.h"
#include "game/base/RunState.h"
#include "game/data/RangeNick.h"

#include "engine/core/Log.h"
#include "engine/core/StringFormat.h"
#include "engine/store/SettingsStore.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace {

// The position of each name is the numeric value of its GameInfo entry, so both must keep the same
// order. The names are also the keys in the store: renaming one makes the value saved under the
// old name unreachable.
constexpr std::array<std::string_view, static_cast<std::size_t>(GameInfo::Count)> kInfoNames = {
    "IsAgainGame", "IsRacingToo",  "IsEndlessToo", "Music",       "Sound",      "Shake",      "Gold",
    "TheKey",      "MaxGrade",     "LastCar",      "LastTheme",   "TaskId",     "TaskCom",    "DrawNum",
    "CurrLenght",  "CurrGradeNum", "IsClosePost",  "IsLevelOpen", "IsShopOpen", "IsRankOpen", "Country",
};
// Indexed by GameInfoStr in the same way, and likewise used as stored keys.
constexpr std::array<std::string_view, static_cast<std::size_t>(GameInfoStr::Count)> kInfoStrNames = {
    "LastKeyTime", "LastGiftTime", "LastDrawTime", "CurrLevel", "MaxLevelPass", "MyNickName",
};
// First play writes this as both the current level and the highest level passed. ClearAllInfo
// writes just the latter.
constexpr std::string_view kFirstLevel = "0_0";

// The state of one run. A fresh object means not loaded: the vectors are empty, while both maps
// already hold an entry for each key.
struct Tables {
    bool loaded = false;
    bool reported = false; ///< the reason loading is not possible has been logged
    std::map<GameInfo, std::int32_t> info;
    std::map<GameInfoStr, std::string> infoStr;
    std::vector<bool> cars;
    bool allLotteryCars = true;
    std::vector<bool> themes;
    bool allThemes = true;
    // Outer index is the unit, inner index the level; rows may differ in length.
    std::vector<std::vector<std::int32_t>> stars;
    // Summed up by GetLevelInfo. SeveLevel changes one entry of `stars` and leaves this sum alone.
    std::int32_t allStar = 0;
    std::vector<std::vector<bool>> videos;
    std::vector<std::vector<bool>> gifts;
    std::vector<std::vector<SeveCtrl::MyRacingData>> racing;
    engine::DateTime lastGift;

    Tables() { ClearMaps(); }
    // Enters each key with zero or an empty text, so a lookup finds an entry even when loading has
    // not been possible.
    void ClearMaps() {
        info.clear();
        infoStr.clear();
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(GameInfo::Count); ++k) {
            info[static_cast<GameInfo>(k)] = 0;
        }
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(GameInfoStr::Count); ++k) {
            infoStr[static_cast<GameInfoStr>(k)] = std::string();
        }
    }
};

/// The tables of the game now running (a part of its RunState).
Tables& T() {
    return RunState::Current().Get<Tables>();
}

/// Logs the reason loading cannot happen, once until the next successful load or Unload.
void ReportOnce(const std::string& why) {
    // Accessors retry loading on every call while it fails; without this flag each of them would
    // log the same error again.
    if (!T().reported) {
        T().reported = true;
        engine::Log::Error("SeveCtrl: the player's values cannot be loaded yet: " + why);
    }
}

// Unlike ReportOnce, this logs at every failed write, because each one is a separate value that
// will not outlast the run.
engine::SettingsStore* Store() {
    engine::SettingsStore* store = engine::SettingsStore::Shared();
    if (!store) {
        engine::Log::Error("SeveCtrl: no stored settings are open; the value is not saved");
    }
    return store;
}

/// The tuning the tables are shaped by; null (with the reason in `why`) when it is not set yet.
const GameControl* Tuning(std::string& why) {
    // The loading steps dereference these settings without checking them again, so the controller
    // is returned only when all four are set. On success `why` is left untouched.
    const GameControl* main = GameControl::Current();
    if (!main) {
        why = "there is no game controller (GameMain::Ins)";
    } else if (!main->CarSetting || !main->GameSetting || !main->LevelSetting || !main->RacingSetting) {
        why = "the game controller's CarSetting, GameSetting, LevelSetting and RacingSetting are not all set";
    } else {
        return main;
    }
    return nullptr;
}

// The result of Load is dropped on purpose of the callers' simplicity: after a failure they work
// on the default tables, whose vectors are empty.
void EnsureLoaded() {
    if (!T().loaded) {
        SeveCtrl::Load();
    }
}

std::string Key(std::string_view format, std::int32_t a) {
    return engine::Format(format, a);
}
std::string Key(std::string_view format, std::int32_t a, std::int32_t b) {
    return engine::Format(format, a, b);
}

/// Whether `a` may be written: never when negative (no key has a negative index); with
/// `isEditor` the store needs no table entry; else `a` must lie in a table of `size` entries.
/// Refusals are logged.
bool CheckIndex(std::size_t size, std::int32_t a, bool isEditor, std::string_view what) {
    // With 5 entries, index 4 passes and 5 is refused unless isEditor is set. While loading is not
    // possible the size is 0, so every index without isEditor is refused.
    if (a >= 0 && (isEditor || static_cast<std::size_t>(a) < size)) {
        return true;
    }
    engine::Log::Error(engine::Format("SeveCtrl: {0} {1} does not exist; nothing is saved", what, a));
    return false;
}

/// The same for the entry (a, b) of a two-level table.
template <class V>
bool CheckPair(const V& table, std::int32_t a, std::int32_t b, bool isEditor, std::string_view what) {
    // The order of the tests matters: `a` must be known to lie in the table before row `a` is
    // opened to compare its length with `b`.
    if (a >= 0 && b >= 0 &&
        (isEditor || (static_cast<std::size_t>(a) < table.size() &&
                      static_cast<std::size_t>(b) < table[static_cast<std::size_t>(a)].size()))) {
        return true;
    }
    engine::Log::Error(engine::Format("SeveCtrl: {0} {1}_{2} does not exist; nothing is saved", what, a, b));
    return false;
}

void StoreInt(std::string_view key, std::int32_t value) {
    if (auto* store = Store()) {
        store->SetInt(key, value);
    }
}

void StoreString(std::string_view key, std::string_view value) {
    if (auto* store = Store()) {
        store->SetString(key, value);
    }
}

// A key that was never stored reads as 0, which the tables take as not owned, not seen or no
// stars.
std::int32_t ReadInt(engine::SettingsStore& store, std::string_view key) {
    return store.GetInt(key, 0);
}

std::string NowText() {
    return engine::TicksToText(engine::DateTime::Now().ticks);
}

} // namespace

// Gives an empty name for a value outside the table, Count included. A negative value becomes a
// huge index in the cast and fails the same test. The saving operations treat an empty name as a
// refusal.
std::string_view SeveCtrl::KeyName(GameInfo info) {
    const auto i = static_cast<std::size_t>(info);
    return i < kInfoNames.size() ? kInfoNames[i] : std::string_view();
}

std::string_view SeveCtrl::KeyName(GameInfoStr info) {
    const auto i = static_cast<std::size_t>(info);
    return i < kInfoStrNames.size() ? kInfoStrNames[i] : std::string_view();
}

// Returns true at once when already loaded. Both requirements are checked before anything is
// reset, so a failed call changes nothing but the `reported` flag.
bool SeveCtrl::Load() {
    Tables& t = T();
    if (t.loaded) {
        return true;
    }
    std::string why;
    if (!Tuning(why)) {
        ReportOnce(why);
        return false;
    }
    if (!engine::SettingsStore::Shared()) {
        ReportOnce("no stored settings are open (engine::SettingsStore::Shared())");
        return false;
    }
    // Marked first: the first-play step saves through the public operations, which would
    // otherwise start loading again.
    t = Tables();
    // Must come after the reset above, which would put the flag back to false. That reset also
    // clears `reported`, so a failure after a later Unload is logged again.
    t.loaded = true;
    GetCarInfo();
    GetThemeInfo();
    GetPlayerInfo();
    GetPlayerInfoStr();
    GetLevelInfo();
    GetLookInfo();
    GetGiftInfo();
    // Must run after GetPlayerInfoStr. With the texts still empty it would take a returning player
    // for a new one and overwrite the saved keys, levels and nickname.
    JudgeIsFirstPlay();
    GetRacingRecord();
    return true;
}

bool SeveCtrl::IsLoaded() {
    return T().loaded;
}

// Puts back fresh tables; the next accessor loads again from the store. Changes made in memory
// alone are lost, and references to single entries taken earlier no longer hold.
void SeveCtrl::Unload() {
    T() = Tables();
}

// --- Tables ------------------------------------------------------------------------------------

std::map<GameInfo, std::int32_t>& SeveCtrl::PlayerInfo() {
    // Changes made through the returned reference stay in memory; SeveInfo is what also writes
    // them to the store. The other accessors that return references work alike.
    EnsureLoaded();
    return T().info;
}

std::map<GameInfoStr, std::string>& SeveCtrl::PlayerInfoStr() {
    EnsureLoaded();
    return T().infoStr;
}

std::vector<bool>& SeveCtrl::PlayerCar() {
    EnsureLoaded();
    return T().cars;
}

bool SeveCtrl::IsHaveAllLotteryCars() {
    EnsureLoaded();
    // A stored answer, refreshed by GetCarInfo and SeveCar. Changing PlayerCar directly does not
    // update it, and it is true while the tables are not loaded.
    return T().allLotteryCars;
}

std::vector<bool>& SeveCtrl::Theme() {
    EnsureLoaded();
    return T().themes;
}

bool SeveCtrl::IsHaveAllTheme() {
    EnsureLoaded();
    return T().allThemes;
}

std::vector<std::vector<std::int32_t>>& SeveCtrl::LevelStarInfo() {
    EnsureLoaded();
    return T().stars;
}

std::int32_t& SeveCtrl::AllStar() {
    EnsureLoaded();
    return T().allStar;
}

std::vector<std::vector<bool>>& SeveCtrl::LookVideos() {
    EnsureLoaded();
    return T().videos;
}

std::vector<std::vector<bool>>& SeveCtrl::GiftInfo() {
    EnsureLoaded();
    return T().gifts;
}

std::vector<std::vector<SeveCtrl::MyRacingData>>& SeveCtrl::RacingRecord() {
    EnsureLoaded();
    return T().racing;
}

engine::DateTime& SeveCtrl::LastGetGiftTime() {
    EnsureLoaded();
    return T().lastGift;
}

// --- Writing operations --------------------------------------------------------------------------

void SeveCtrl::SeveInfo(GameInfo info, std::int32_t a, bool isEditor) {
    const std::string_view name = KeyName(info);
    if (name.empty()) {
        engine::Log::Error(engine::Format("SeveCtrl: {0} is not an integer key; nothing is saved", info));
        return;
    }
    // Loading comes first because a later Load replaces the whole table. If loading is not
    // possible yet, the change below lasts just until a successful Load reads the store.
    EnsureLoaded();
    if (!isEditor) {
        T().info[info] = a;
    }
    StoreInt(name, a);
}

void SeveCtrl::SeveInfoStr(GameInfoStr info, const std::string& str, bool isEditor) {
    const std::string_view name = KeyName(info);
    if (name.empty()) {
        engine::Log::Error(engine::Format("SeveCtrl: {0} is not a text key; nothing is saved", info));
        return;
    }
    EnsureLoaded();
    if (!isEditor) {
        T().infoStr[info] = str;
    }
    StoreString(name, str);
}

void SeveCtrl::SeveCar(std::int32_t a, bool isEditor) {
    // Before loading the table has no entries, so the index check below would refuse every car
    // without isEditor.
    EnsureLoaded();
    if (!CheckIndex(T().cars.size(), a, isEditor, "car")) {
        return;
    }
    StoreInt(Key(carName, a), 1);
    if (!isEditor) {
        T().cars[static_cast<std::size_t>(a)] = true;
        // Reads the ownership table, so it must follow the assignment above.
        JudgeHaveAllCars();
    }
}

void SeveCtrl::SeveTheme(std::int32_t a, bool isEditor) {
    EnsureLoaded();
    if (!CheckIndex(T().themes.size(), a, isEditor, "theme")) {
        return;
    }
    StoreInt(Key(themeName, a), 1);
    if (!isEditor) {
        T().themes[static_cast<std::size_t>(a)] = true;
        JudgeHaveAllTheme();
    }
}

// Stores `c` as given, even when it is lower than the count already held; keeping the best result
// is up to the caller.
void SeveCtrl::SeveLevel(std::int32_t a, std::int32_t b, std::int32_t c, bool isEditor) {
    EnsureLoaded();
    if (!CheckPair(T().stars, a, b, isEditor, "level")) {
        return;
    }
    if (!isEditor) {
        T().stars[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = c;
    }
    StoreInt(Key(levelStar, a, b), c);
}

void SeveCtrl::SeveLookVideo(std::int32_t units, std::int32_t level, bool isEditor) {
    EnsureLoaded();
    if (!CheckPair(T().videos, units, level, isEditor, "level")) {
        return;
    }
    if (!isEditor) {
        T().videos[static_cast<std::size_t>(units)][static_cast<std::size_t>(level)] = true;
    }
    // The loading step tests for exactly 1; any other stored number reads as not seen.
    StoreInt(Key(lookVideo, units, level), 1);
}

void SeveCtrl::SeveGift(std::int32_t a, std::int32_t b, bool isEditor) {
    EnsureLoaded();
    // The rows here are as long as the unit's gift list, not its level list, so `b` counts gifts.
    if (!CheckPair(T().gifts, a, b, isEditor, "gift")) {
        return;
    }
    if (!isEditor) {
        T().gifts[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = true;
    }
    StoreInt(Key(levelGift, a, b), 1);
}

// Rebuilds the queue front to back from numbered keys. The length is stored apart, in CurrLenght:
// a value of 3 reads entries 0, 1 and 2, while zero or a negative value gives an empty queue.
// Without a store the queue keeps its length and holds zeros.
std::deque<std::int32_t> SeveCtrl::CreateTaskGrade() {
    std::deque<std::int32_t> queue;
    std::int32_t n = PlayerInfo()[GameInfo::CurrLenght];
    // The length comes straight from the store, so a damaged value could otherwise cause a huge
    // number of reads and a queue to match.
    if (n > kMaxTaskWindow) {
        engine::Log::Warning(
            engine::Format("SeveCtrl: stored task window length {0} cut to {1}", n, kMaxTaskWindow));
        n = kMaxTaskWindow;
    }
    engine::SettingsStore* store = engine::SettingsStore::Shared();
    for (std::int32_t i = 0; i < n; ++i) {
        queue.push_back(store ? ReadInt(*store, Key(taskInfo, i)) : 0);
    }
    return queue;
}

// Writes the entries but not their number. The caller must save CurrLenght as well, or
// CreateTaskGrade will read back a different length. Stored entries beyond the end of `q` keep
// their old values.
void SeveCtrl::SeveTaskGrade(const std::deque<std::int32_t>& q) {
    std::int32_t i = 0;
    for (std::int32_t v : q) {
        StoreInt(Key(taskInfo, i++), v);
    }
}

// Overwrites with 0 instead of deleting, which reads back the same as a missing key. CurrLenght is
// not changed, and a length of zero or less does nothing.
void SeveCtrl::ClearTaskGrade(std::int32_t length) {
    for (std::int32_t i = 0; i < length; ++i) {
        StoreInt(Key(taskInfo, i), 0);
    }
}

void SeveCtrl::SeveRacingRecord(std::int32_t units, std::int32_t level, std::int32_t rank, std::int32_t carId,
                                std::int64_t time, bool isEditor) {
    EnsureLoaded();
    if (!CheckPair(T().racing, units, level, isEditor, "racing level")) {
        return;
    }
    // The new result replaces the old one without comparing times, so the caller decides whether
    // it is worth keeping.
    if (!isEditor) {
        MyRacingData& d = T().racing[static_cast<std::size_t>(units)][static_cast<std::size_t>(level)];
        d.Pass = true;
        d.Rank = rank;
        d.Time = time;
        // The car of the time goes with it, so memory and store agree before the next start.
        d.CarID = carId;
    }
    StoreInt(Key(racingPass, units, level), 1);
    StoreInt(Key(racingRank, units, level), rank);
    StoreInt(Key(racingCarId, units, level), carId);
    // The time is 64 bits wide while StoreInt takes 32, so it is kept as text, which
    // GetRacingRecord parses back.
    StoreString(Key(racingTime, units, level), engine::TicksToText(time));
}

// Changes the rank alone; the pass mark, time and car of the record stay as they were.
void SeveCtrl::SeveRacingRecord(std::int32_t units, std::int32_t level, std::int32_t rank, bool isEditor) {
    EnsureLoaded();
    if (!CheckPair(T().racing, units, level, isEditor, "racing level")) {
        return;
    }
    if (!isEditor) {
        T().racing[static_cast<std::size_t>(units)][static_cast<std::size_t>(level)].Rank = rank;
    }
    StoreInt(Key(racingRank, units, level), rank);
}

void SeveCtrl::JudgeHaveAllCars() {
    Tables& t = T();
    // Starts from true and falls to false at the first lottery car not owned. With no lottery
    // cars, or no tuning to look them up in, the answer therefore stays true.
    t.allLotteryCars = true;
    std::string why;
    const GameControl* main = Tuning(why);
    if (!main) {
        return;
    }
    const auto& players = main->CarSetting->Players;
    for (std::size_t i = 0; i < players.size(); ++i) {
        // Cars obtained in other ways are skipped. If cars 1 and 2 are lottery cars and the table
        // holds true, true, false, the loop stops at 2. A car beyond the end of the table counts
        // as not owned.
        if (players[i].ObType == ObtainType::Lottery && !(i < t.cars.size() && t.cars[i])) {
            t.allLotteryCars = false;
            return;
        }
    }
}

void SeveCtrl::JudgeHaveAllTheme() {
    Tables& t = T();
    // Every theme counts here, however it is obtained, and an empty table gives true.
    t.allThemes = std::all_of(t.themes.begin(), t.themes.end(), [](bool owned) { return owned; });
}

// --- Development reset -----------------------------------------------------------------------------

void SeveCtrl::ClearAllInfo() {
    // Empties the whole store, including keys that do not belong to the tables here.
    if (auto* store = Store()) {
        store->DeleteAll();
    }
    // If the tables are not loaded yet, this call can load them from the emptied store, and that
    // writes the first-play values. The calls below come later, so their key count, key time and
    // level are the ones that remain.
    SeveCar(0, true);
    SeveTheme(0, true);
    SeveInfo(GameInfo::TheKey, kResetKeys, true);
    SeveInfoStr(GameInfoStr::LastKeyTime, NowText(), true);
    SeveInfoStr(GameInfoStr::MaxLevelPass, std::string(kFirstLevel), true);
}

void SeveCtrl::ClearAllCarInfo() {
    // The count comes from the loaded table, so nothing is cleared while loading is not possible.
    const auto n = static_cast<std::int32_t>(PlayerCar().size());
    // Starts at 1 because car 0 belongs to every player; GetCarInfo marks it as owned whatever the
    // store holds.
    for (std::int32_t i = 1; i < n; ++i) {
        StoreInt(Key(carName, i), 0);
    }
    engine::Log::Info("成功");
}

void SeveCtrl::ClearAllThemeInfo() {
    const auto n = static_cast<std::int32_t>(Theme().size());
    // Theme 0 is left out for the same reason as car 0.
    for (std::int32_t i = 1; i < n; ++i) {
        StoreInt(Key(themeName, i), 0);
    }
}

void SeveCtrl::ClearAllLeveStar() {
    // Walks the loaded table, so it resets the levels the present tuning knows. Neither that table
    // nor AllStar changes.
    const auto& stars = LevelStarInfo();
    for (std::size_t u = 0; u < stars.size(); ++u) {
        for (std::size_t l = 0; l < stars[u].size(); ++l) {
            StoreInt(Key(levelStar, static_cast<std::int32_t>(u), static_cast<std::int32_t>(l)), 0);
        }
    }
}

void SeveCtrl::ClearAllGift() {
    const auto& gifts = GiftInfo();
    for (std::size_t u = 0; u < gifts.size(); ++u) {
        // Bounded by the row of each unit, since units may have different numbers of gifts.
        for (std::size_t g = 0; g < gifts[u].size(); ++g) {
            StoreInt(Key(levelGift, static_cast<std::int32_t>(u), static_cast<std::int32_t>(g)), 0);
        }
    }
}

// --- Loading steps -------------------------------------------------------------------------------

namespace {

/// What every loading step needs: the tuning and the store; null pair members are logged.
struct Source {
    const GameControl* main = nullptr;
    engine::SettingsStore* store = nullptr;
    // A step may go on only with both pointers set; each one returns early otherwise, leaving its
    // table untouched.
    explicit operator bool() const { return main && store; }
};

Source Sources() {
    std::string why;
    // Asks for the store directly instead of through Store(), so that its absence is reported once
    // and not at every step.
    Source s{Tuning(why), engine::SettingsStore::Shared()};
    if (!s.main) {
        ReportOnce(why);
    } else if (!s.store) {
        ReportOnce("no stored settings are open (engine::SettingsStore::Shared())");
    }
    return s;
}

} // namespace

void SeveCtrl::GetCarInfo() {
    Source s = Sources();
    if (!s) {
        return;
    }
    Tables& t = T();
    const auto n = s.main->CarSetting->Players.size();
    // The tuning fixes the size, so a stored car with an index past the end of Players is ignored.
    t.cars.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        t.cars[i] = ReadInt(*s.store, Key(carName, static_cast<std::int32_t>(i))) == 1;
    }
    // The starting car is every player's, stored or not: without it random choice could never
    // pick it and the last lottery car would never count as the last.
    if (n > 0) {
        t.cars[0] = true;
    }
    // Comes after car 0 is marked, or a starting car of the lottery kind would count as missing.
    JudgeHaveAllCars();
}

void SeveCtrl::GetThemeInfo() {
    Source s = Sources();
    if (!s) {
        return;
    }
    Tables& t = T();
    // There is one theme for each MapColor entry.
    const auto n = s.main->GameSetting->MapColor.size();
    t.themes.assign(n, false);
    for (std::size_t i = 0; i < n; ++i) {
        t.themes[i] = ReadInt(*s.store, Key(themeName, static_cast<std::int32_t>(i))) == 1;
    }
    if (n > 0) {
        t.themes[0] = true; // the starting theme, like the starting car
    }
    JudgeHaveAllTheme();
}

void SeveCtrl::GetPlayerInfo() {
    Source s = Sources();
    if (!s) {
        return;
    }
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(GameInfo::Count); ++k) {
        const auto info = static_cast<GameInfo>(k);
        T().info[info] = ReadInt(*s.store, KeyName(info));
    }
}

void SeveCtrl::GetPlayerInfoStr() {
    Source s = Sources();
    if (!s) {
        return;
    }
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(GameInfoStr::Count); ++k) {
        const auto info = static_cast<GameInfoStr>(k);
        // JudgeIsFirstPlay takes an empty text as a value never stored, so the texts are kept here
        // exactly as read.
        T().infoStr[info] = s.store->GetString(KeyName(info));
    }
}

void SeveCtrl::GetLevelInfo() {
    Source s = Sources();
    if (!s) {
        return;
    }
    Tables& t = T();
    const auto& units = s.main->LevelSetting->Units;
    // Rows are emptied first because the loop appends to them; together with the reset sum, this
    // lets the step run again without doubling anything. Two units with stars 3, 2 and 1 give rows
    // of two and one entries and a sum of 6.
    t.stars.assign(units.size(), {});
    t.allStar = 0;
    for (std::size_t u = 0; u < units.size(); ++u) {
        for (std::size_t l = 0; l < units[u].Levels.size(); ++l) {
            const std::int32_t stars =
                ReadInt(*s.store, Key(levelStar, static_cast<std::int32_t>(u), static_cast<std::int32_t>(l)));
            t.stars[u].push_back(stars);
            t.allStar += stars;
        }
    }
}

void SeveCtrl::GetLookInfo() {
    Source s = Sources();
    if (!s) {
        return;
    }
    Tables& t = T();
    const auto& units = s.main->LevelSetting->Units;
    // Shaped like the star table, one entry for each level, so the same unit and level pair is
    // valid in both.
    t.videos.assign(units.size(), {});
    for (std::size_t u = 0; u < units.size(); ++u) {
        for (std::size_t l = 0; l < units[u].Levels.size(); ++l) {
            t.videos[u].push_back(ReadInt(*s.store, Key(lookVideo, static_cast<std::int32_t>(u),
                                                        static_cast<std::int32_t>(l))) == 1);
        }
    }
}

void SeveCtrl::GetGiftInfo() {
    Source s = Sources();
    if (!s) {
        return;
    }
    Tables& t = T();
    const auto& units = s.main->LevelSetting->Units;
    t.gifts.assign(units.size(), {});
    for (std::size_t u = 0; u < units.size(); ++u) {
        // The row length follows Gifts, which need not match the number of levels in the unit.
        for (std::size_t g = 0; g < units[u].Gifts.size(); ++g) {
            t.gifts[u].push_back(ReadInt(*s.store, Key(levelGift, static_cast<std::int32_t>(u),
                                                       static_cast<std::int32_t>(g))) == 1);
        }
    }
}

// Tests each text on its own instead of using one first-play mark, so a player who lacks just a
// nickname gets that and keeps the rest. `str` refers to the live table, and the saves below
// update it together with the store.
void SeveCtrl::JudgeIsFirstPlay() {
    auto& str = PlayerInfoStr();
    if (str[GameInfoStr::LastKeyTime].empty()) {
        SeveInfoStr(GameInfoStr::LastKeyTime, NowText());
        // Tied to the empty key time: once that time is stored, later loads no longer grant these
        // keys.
        SeveInfo(GameInfo::TheKey, kFirstPlayKeys);
    }
    if (str[GameInfoStr::LastGiftTime].empty()) {
        T().lastGift = engine::DateTime::Now();
    }
    if (str[GameInfoStr::MaxLevelPass].empty()) {
        SeveInfoStr(GameInfoStr::MaxLevelPass, std::string(kFirstLevel));
    }
    if (str[GameInfoStr::CurrLevel].empty()) {
        SeveInfoStr(GameInfoStr::CurrLevel, std::string(kFirstLevel));
    }
    if (str[GameInfoStr::MyNickName].empty()) {
        const std::string nick = RangeNick::RangeANick(2, 8);
        // Saved before it is sent, so the player has a name even when sending fails. A failure is
        // logged and does not stop loading.
        SeveInfoStr(GameInfoStr::MyNickName, nick);
        GameControl* game = GameControl::Current();
        if (!game || !game->SendNickname(nick)) {
            engine::Log::Warning("SeveCtrl: no ranking client; the first nickname is not sent to the server");
        }
    }
    if (str[GameInfoStr::LastDrawTime].empty()) {
        // The draw count starts again together with its time, so the two describe the same period.
        SeveInfo(GameInfo::DrawNum, 0);
        SeveInfoStr(GameInfoStr::LastDrawTime, NowText());
    }
}

void SeveCtrl::GetRacingRecord() {
    Source s = Sources();
    if (!s) {
        return;
    }
    Tables& t = T();
    const auto& racing = s.main->RacingSetting->Racing;
    // Shaped by RacingSetting and not by LevelSetting, so racing indices are separate from those
    // of the star table.
    t.racing.assign(racing.size(), {});
    // Dereferenced without a check, so kNoRacingTime must remain a text that ParseTicks accepts.
    const std::int64_t none = *engine::ParseTicks(kNoRacingTime);
    for (std::size_t u = 0; u < racing.size(); ++u) {
        for (std::size_t l = 0; l < racing[u].Levels.size(); ++l) {
            const auto a = static_cast<std::int32_t>(u);
            const auto b = static_cast<std::int32_t>(l);
            MyRacingData d;
            // Only numbers are ever stored there; anything else counts as no time.
            d.Time =
                engine::ParseTicks(s.store->GetString(Key(racingTime, a, b), kNoRacingTime)).value_or(none);
            // A level never raced reads as not passed, with rank 0, car 0 and the no-time value.
            // Car 0 is also a real car, so Pass is what tells whether CarID means anything.
            d.Pass = ReadInt(*s.store, Key(racingPass, a, b)) == 1;
            d.Rank = ReadInt(*s.store, Key(racingRank, a, b));
            d.CarID = ReadInt(*s.store, Key(racingCarId, a, b));
            t.racing[u].push_back(d);
        }
    }
}
