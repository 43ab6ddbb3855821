#pragma once

#include "server/OrderIndex.h"
#include "server/Storage.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace halvex::server {

/// One ranking: a world ranking (Score, Star, Racing over all levels) or one racing level's times.
struct RankSet {
    enum class Kind : std::int32_t { Score = 1, Star = 2, Racing = 3, Level = 4 };
    Kind kind = Kind::Score;
    std::int32_t chapter = 0; ///< Level only, from 1
    std::int32_t level = 0;   ///< Level only, from 1

    static RankSet World(RankType type) { return {static_cast<Kind>(type), 0, 0}; }
    static RankSet Of(std::int32_t chapter, std::int32_t level) { return {Kind::Level, chapter, level}; }
    friend bool operator<(const RankSet& a, const RankSet& b) {
        return std::tie(a.kind, a.chapter, a.level) < std::tie(b.kind, b.chapter, b.level);
    }
};

/// The sort keys of the stored entries (smaller ranks first; seq breaks ties by who was first).
inline RankKey BestKey(double value, std::int64_t seq) {
    return {-value, 0, seq};
}
inline RankKey RacingKey(std::int64_t levels, std::int64_t total, std::int64_t seq) {
    return {-static_cast<double>(levels), total, seq};
}
inline RankKey RunKey(std::int64_t time, std::int64_t seq) {
    return {static_cast<double>(time), 0, seq};
}

/// Where the order of the ranked entries is kept beside the records: in this process (one server
/// instance) or shared by every instance (Redis). Each entry is one player's key in one set; the
/// records in the database stay the truth, so an index can always be rebuilt from them. Every call
/// is safe from any thread; false means the index could not be reached (logged).
class RankIndex {
public:
    virtual ~RankIndex() = default;

    /// A short name for logs and the health check ("memory", "redis HOST:PORT").
    virtual std::string Name() const = 0;
    /// Moves `player`'s entry of `set` from `old` (none for a first entry) to `now`. Applying the
    /// same change twice changes nothing; a shared index also ignores a change older (by seq) than
    /// the player's entry, as instances may deliver one player's changes out of order.
    virtual bool Apply(const RankSet& set, std::int64_t player, const std::optional<RankKey>& old,
                       const RankKey& now) = 0;
    /// The rank of an entry present in `set`: 1 + the number of entries ordered before it.
    virtual bool RankOf(const RankSet& set, const RankKey& key, std::int64_t& rank) = 0;
    /// RankOf and Version together (one round trip to a shared index).
    virtual bool RankAndVersion(const RankSet& set, const RankKey& key, std::int64_t& rank,
                                std::uint64_t& version) {
        return RankOf(set, key, rank) && Version(version);
    }
    /// A number that changes whenever an entry or a ranked player's name or country changes
    /// (caches of top lists compare it).
    virtual bool Version(std::uint64_t& version) = 0;
    /// Changes the version without changing an entry (a nickname or country was written).
    virtual bool Touch() = 0;
    /// Whether the index holds exactly `entries` entries of `set` (a cheap check that it is not
    /// behind the records).
    virtual bool Holds(const RankSet& set, std::int64_t entries, bool& complete) = 0;
    /// Replaces everything of `set` by `entries` (player, key), sorted by key.
    virtual bool Rebuild(const RankSet& set,
                         const std::vector<std::pair<std::int64_t, RankKey>>& entries) = 0;
    /// Records that every set now matches the records. A shared index that lost its contents (a
    /// restarted Redis) forgets this and refuses changes until rebuilt.
    virtual bool MarkComplete() = 0;
    /// Whether the index is behind the records (it missed a change or lost its contents) and must
    /// be rebuilt before it is trusted again.
    virtual bool NeedsRebuild() const = 0;
    /// A cheap end-to-end check.
    virtual bool Healthy() = 0;
};

/// The in-process index: order statistics in memory (one server instance per database).
class MemoryRankIndex final : public RankIndex {
public:
    std::string Name() const override { return "memory"; }
    bool Apply(const RankSet& set, std::int64_t player, const std::optional<RankKey>& old,
               const RankKey& now) override;
    bool RankOf(const RankSet& set, const RankKey& key, std::int64_t& rank) override;
    bool Version(std::uint64_t& version) override;
    bool Touch() override;
    bool Holds(const RankSet& set, std::int64_t entries, bool& complete) override;
    bool Rebuild(const RankSet& set, const std::vector<std::pair<std::int64_t, RankKey>>& entries) override;
    bool MarkComplete() override { return true; }
    bool NeedsRebuild() const override { return false; }
    bool Healthy() override { return true; }

private:
    std::shared_mutex m_mutex;
    std::map<RankSet, OrderIndex> m_sets;
    std::atomic<std::uint64_t> m_version{0};
};

/// Connects to the Redis server of `url` ("redis://HOST:PORT[/DB]"); null with `error` set when the
/// address is malformed or the server does not answer.
std::unique_ptr<RankIndex> OpenRedisRankIndex(const std::string& url, std::string& error);

} // namespace halvex::server
