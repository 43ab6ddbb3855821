#pragma once

#include "protocol/Tumbrax.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvex::server {

/// The world rankings. Values 1..3 are the numbers on the wire.
enum class RankType : std::int32_t { Score = 1, Star = 2, Racing = 3 };

/// A player's stored identity; a player exists once any message named its machine id.
struct PlayerInfo {
    std::string machine;
    std::string nickName;
    std::int32_t countryId = 0;
};

/// One row of a world ranking. `value` is the best score, the star total, or for Racing the total
/// of the best times in hundredths of a second; `levels` is the number of racing levels finished.
struct RankRow {
    std::int64_t rank = 0; ///< from 1
    std::string machine;
    std::string nickName;
    std::int32_t countryId = 0;
    double value = 0.0;
    std::int64_t levels = 0;
};

/// The top of a world ranking and the asking player's own row (rank 0 when the player has no entry).
struct RankPage {
    std::vector<RankRow> top;
    RankRow self;
};

/// One row of a racing level's ranking: best time in hundredths of a second.
struct LevelRow {
    std::int64_t rank = 0; ///< from 1
    std::string machine;
    std::string nickName;
    std::int64_t time = 0;
    std::int32_t carId = 0;
};

/// The top of a racing level's ranking and the asking player's own row (rank 0 when absent).
struct LevelPage {
    std::vector<LevelRow> top;
    LevelRow self;
};

/// A stored racing run: the best of one player in one level.
struct RaceRun {
    std::string machine;
    std::int32_t chapter = 0; ///< from 1
    std::int32_t level = 0;   ///< from 1
    std::int32_t carId = 0;
    std::int64_t time = 0; ///< hundredths of a second
    std::vector<Tumbrax::AFrameDate> frames;
};

/// An opponent run picked for a player, with its rank in the level.
struct OpponentRun {
    RaceRun run;
    std::int64_t rank = 0;
};

/// One stored analytics record, in arrival order.
struct AnalyticsRecord {
    std::int64_t seq = 0;        ///< increasing from 1
    std::int64_t receivedMs = 0; ///< arrival, milliseconds since the Unix epoch
    std::string body;            ///< the JSON text as received (after the byte table)
};

/// A player with best values, for bulk imports (operator migrations, benchmarks).
struct PlayerImport {
    std::string machine;
    std::string nickName;
    std::int32_t countryId = 0;
    std::optional<double> score; ///< best endless score
    std::optional<double> stars; ///< star total
};

/// Where the server keeps players, rankings, runs and analytics. Ranks are 1 + the number of
/// entries ordered before the player's: higher scores and star totals first; racing levels by
/// lower best time; the ranking over all racing levels by more levels finished, then lower total
/// time; equal values by who reached them first. Every call is safe from any thread. A false
/// return means the storage failed (logged); nothing was changed then.
class Storage {
public:
    virtual ~Storage() = default;

    /// The player of `machine`, or nullopt when unknown (`ok` false on a storage failure).
    virtual std::optional<PlayerInfo> FindPlayer(std::string_view machine, bool& ok) = 0;
    /// Sets the nickname (creating the player when new).
    virtual bool SetNickName(std::string_view machine, std::string_view nickName) = 0;
    /// Sets the country number (creating the player when new).
    virtual bool SetCountry(std::string_view machine, std::int32_t countryId) = 0;

    /// Records `value` for Score or Star when it beats the stored best (higher); `best` receives
    /// the best after the call. A non-empty `nickName` also becomes the player's nickname.
    virtual bool SubmitBest(RankType type, std::string_view machine, std::string_view nickName, double value,
                            double& best) = 0;
    /// The first `count` rows of a world ranking and the player's own row.
    virtual bool Ranking(RankType type, std::string_view machine, std::size_t count, RankPage& page) = 0;
    /// The player's rank in a world ranking, 0 when the player has no entry.
    virtual bool RankOf(RankType type, std::string_view machine, std::int64_t& rank) = 0;

    /// Keeps `run` when the player has no run of that level or `run` is faster; `improved` tells
    /// whether it was kept.
    virtual bool SubmitRun(const RaceRun& run, bool& improved) = 0;
    /// The first `count` rows of a racing level's ranking and the player's own row.
    virtual bool LevelRanking(std::int32_t chapter, std::int32_t level, std::string_view machine,
                              std::size_t count, LevelPage& page) = 0;
    /// Another player's run of the level for `machine` to race: the slowest run faster than the
    /// player's best; without one (no best, or the player is fastest) the fastest other run.
    /// `found` is false when no other player has a run of the level.
    virtual bool FindOpponent(std::int32_t chapter, std::int32_t level, std::string_view machine,
                              OpponentRun& opponent, bool& found) = 0;

    /// Appends an analytics record (arrival order is kept).
    virtual bool AppendAnalytics(std::string_view body, std::int64_t receivedMs) = 0;
    /// Up to `limit` records with seq greater than `afterSeq`, in order.
    virtual bool ReadAnalytics(std::int64_t afterSeq, std::size_t limit,
                               std::vector<AnalyticsRecord>& out) = 0;

    /// Adds players with their best values in one transaction; players already stored are skipped.
    virtual bool Import(std::span<const PlayerImport> players) = 0;
    /// A cheap end-to-end check of the storage (the health check).
    virtual bool Healthy() = 0;
    /// Each backend the storage uses ("sqlite file", "postgresql", "ranks in redis ...") and whether
    /// it answers now; the health check lists them.
    virtual std::vector<std::pair<std::string, bool>> Backends() { return {{"storage", Healthy()}}; }
    /// Makes everything durable in the main file (checkpoint); called on shutdown.
    virtual bool Flush() = 0;
};

/// Opens (creating when missing) the SQLite storage at `path`; an empty path keeps everything in
/// memory. Null with `error` set when the file cannot be opened or is not a storage of ours.
/// `journalPages` > 0 checkpoints the write-ahead journal every that many pages and cuts it back to
/// that size (for a file copied whole after each change, as a web page stores it); 0 keeps SQLite's.
std::unique_ptr<Storage> OpenSqliteStorage(const std::string& path, std::string& error, int journalPages = 0);

/// Where a server keeps its records and its rankings.
struct StorageConfig {
    std::string db;    ///< a SQLite path, empty for memory, or "postgresql://..." / "postgres://..."
    std::string ranks; ///< empty: ranks in this process; "redis://HOST:PORT": shared (PostgreSQL only)
    bool rebuildRanks = false;   ///< rebuild the shared ranks from the records at start
    std::size_t connections = 8; ///< PostgreSQL: the most connections open at once
};

/// Whether `db` names a PostgreSQL database rather than a SQLite file.
bool IsPostgresUrl(const std::string& db);
/// Opens the storage `config` names; null with `error` set on failure. `description` receives a
/// line for the start-up log naming the backends in use.
std::unique_ptr<Storage> OpenStorage(const StorageConfig& config, std::string& error,
                                     std::string& description);

} // namespace halvex::server
