// Rankings shared by every server instance: one Redis sorted set per ranking. A member is the
// entry's sequence number, zero-padded, so equal scores order by who reached them first; a hash per
// set maps each player to their member, so a change replaces exactly the player's entry.

#include "server/RankIndex.h"

#include "engine/core/Log.h"

#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <hiredis/hiredis.h>
#include <mutex>
#include <random>

namespace halvex::server {

namespace {

// Counter shared by all servers: the script, Touch and Rebuild increment it, MarkComplete replaces
// it. A missing key is read as version 0.
constexpr const char* kVersionKey = "halvex:version";
// Exists only once MarkComplete has run. It vanishes together with the rankings when Redis loses
// its data, which is how that loss is noticed.
constexpr const char* kCompleteKey = "halvex:complete";
// Upper limit of connections per index, idle and lent together; a ninth caller waits in Take.
constexpr std::size_t kConnections = 8;
// Entries per ZADD or HSET in Rebuild, so one command never grows with the size of the ranking.
constexpr std::size_t kBatch = 1000;
constexpr int kTimeoutMs = 1000;

// Moves one player's entry, ignoring a change older than the stored one; -1 while the index is
// incomplete (Redis lost its data), so a restarted empty server is never taken for the truth.
constexpr const char* kApplyScript = R"lua(
if redis.call('EXISTS', KEYS[4]) == 0 then return -1 end
local cur = redis.call('HGET', KEYS[2], ARGV[1])
if cur and tonumber(cur) >= tonumber(ARGV[3]) then return 0 end
if cur then redis.call('ZREM', KEYS[1], cur) end
redis.call('ZADD', KEYS[1], ARGV[2], ARGV[3])
redis.call('HSET', KEYS[2], ARGV[1], ARGV[3])
redis.call('INCR', KEYS[3])
return 1
)lua";

// Every server sharing the database must build the same names. Chapter 2, level 5 gives
// "halvex:rank:level:2:5"; the world rankings ignore chapter and level.
std::string SetKey(const RankSet& set) {
    switch (set.kind) {
    case RankSet::Kind::Score:
        return "halvex:rank:score";
    case RankSet::Kind::Star:
        return "halvex:rank:star";
    case RankSet::Kind::Racing:
        return "halvex:rank:racing";
    case RankSet::Kind::Level:
        break;
    }
    return "halvex:rank:level:" + std::to_string(set.chapter) + ":" + std::to_string(set.level);
}

// Redis orders members of equal score byte by byte, so without padding "10" would sort before "9".
// Sequence 42 becomes eighteen zeros and "42"; the 20 digits and the terminator fit the 24 bytes.
std::string Member(const RankKey& key) {
    char text[24];
    std::snprintf(text, sizeof text, "%020lld", static_cast<long long>(key.seq));
    return text;
}

// Redis scores are doubles: the racing key (levels first, then total time) is folded into one
// exact integer; totals stay below 2^33 hundredths (about 2.7 years of racing).
std::string Score(const RankSet& set, const RankKey& key) {
    // The other kinds have a secondary key of 0, so their primary key alone is the score.
    double score = key.primary;
    if (set.kind == RankSet::Kind::Racing) {
        // The primary key is minus the level count, so 12 levels in 34567 hundredths give -12 *
        // 2^33 + 34567 = -103079180537. More levels sort first, then the smaller total. Doubles
        // hold integers exactly up to 2^53, which leaves room for 2^20 levels.
        score = key.primary * 8589934592.0 + static_cast<double>(key.secondary);
    }
    char text[40];
    // Writes the shortest text that reads back as the same double, whatever the locale, so no
    // digit of a folded score is lost on the way to Redis.
    const auto result = std::to_chars(text, text + sizeof text, score);
    return std::string(text, result.ptr);
}

struct ReplyFree {
    void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

struct ContextFree {
    void operator()(redisContext* c) const { redisFree(c); }
};
using Context = std::unique_ptr<redisContext, ContextFree>;

// Each public method borrows one connection through Take and sends its commands on it; the lease
// hands it back through Give when the method returns. Any doubt that Redis still matches the
// records sets m_incomplete, which stays set until the owner has rebuilt the sets and called
// MarkComplete.
class RedisRankIndex final : public RankIndex {
public:
    RedisRankIndex(std::string host, int port, int db) : m_host(std::move(host)), m_port(port), m_db(db) {}

    // Call it once before use: the first Take opens a connection and loads the script, so bad
    // addresses show up here and m_applySha is filled before the first Apply.
    bool Connect(std::string& error) {
        Lease lease = Take(&error);
        if (!lease.ctx) {
            return false;
        }
        Reply r = Command(lease, {"PING"});
        if (!r || r->type == REDIS_REPLY_ERROR) {
            error = "redis at " + Where() + " does not answer PING";
            return false;
        }
        return true;
    }

    std::string Name() const override { return "redis " + Where(); }

    // The old key is not needed: the owner hash in Redis knows the player's present member, and
    // the script removes that one.
    bool Apply(const RankSet& set, std::int64_t player, const std::optional<RankKey>&,
               const RankKey& now) override {
        Lease lease = Take();
        if (!lease.ctx) {
            // Without a connection the change never reaches Redis although the records have it, so
            // the rankings need a rebuild.
            Incomplete();
            return false;
        }
        const std::string key = SetKey(set);
        auto apply = [&] {
            // "4" is the number of keys that follow: the sorted set, its owner hash, the version
            // and the complete mark. The rest are the script's ARGV: player, score, member. Their
            // order must match the script.
            return Command(lease, {"EVALSHA", Sha(), "4", key, key + ":owner", kVersionKey, kCompleteKey,
                                   std::to_string(player), Score(set, now), Member(now)});
        };
        Reply r = apply();
        if (r && r->type == REDIS_REPLY_ERROR && std::string_view(r->str, r->len).starts_with("NOSCRIPT")) {
            // A restarted server forgot the script: load it again.
            if (!LoadScript(lease)) {
                return false;
            }
            r = apply();
        }
        if (!r || r->type != REDIS_REPLY_INTEGER) {
            // The change is committed in the records but not here: the index is behind until rebuilt.
            Fail("cannot apply a change" + Because(r));
            Incomplete();
            return false;
        }
        // The script gives -1 when the complete mark is missing. Both 1 (moved) and 0 (the stored
        // entry is as new or newer) count as success, so repeating a change is harmless.
        if (r->integer < 0) {
            Incomplete();
            return false;
        }
        return true;
    }

    bool RankOf(const RankSet& set, const RankKey& key, std::int64_t& rank) override {
        Lease lease = Take();
        if (!lease.ctx) {
            return false;
        }
        // ZRANK finds the entry by member alone, so only the sequence number of the key matters
        // here.
        Reply r = Command(lease, {"ZRANK", SetKey(set), Member(key)});
        if (r && r->type == REDIS_REPLY_INTEGER) {
            // ZRANK counts from 0: the first entry has rank 1.
            rank = r->integer + 1;
            return true;
        }
        if (r && r->type == REDIS_REPLY_NIL) {
            Incomplete(); // an entry of the records is missing: the index lost data
            return false;
        }
        Fail("cannot read a rank" + Because(r));
        return false;
    }

    bool RankAndVersion(const RankSet& set, const RankKey& key, std::int64_t& rank,
                        std::uint64_t& version) override {
        Lease lease = Take();
        if (!lease.ctx) {
            return false;
        }
        std::vector<Reply> replies;
        if (!Pipeline(lease, {{"ZRANK", SetKey(set), Member(key)}, {"GET", kVersionKey}}, &replies)) {
            Fail("cannot read a rank");
            return false;
        }
        // Replies come in the order of the commands. Pipeline returned true, so both exist and
        // neither is an error; only their types are left to check.
        const Reply& r = replies[0];
        const Reply& v = replies[1];
        if (r->type == REDIS_REPLY_NIL) {
            Incomplete();
            return false;
        }
        if (r->type != REDIS_REPLY_INTEGER || (v->type != REDIS_REPLY_STRING && v->type != REDIS_REPLY_NIL)) {
            Fail("cannot read a rank" + Because(r));
            return false;
        }
        rank = r->integer + 1;
        version = 0;
        if (v->type == REDIS_REPLY_STRING) {
            std::from_chars(v->str, v->str + v->len, version);
        }
        return true;
    }

    bool Version(std::uint64_t& version) override {
        Lease lease = Take();
        if (!lease.ctx) {
            return false;
        }
        Reply r = Command(lease, {"GET", kVersionKey});
        // A missing counter is no failure: nothing has written a version yet, or Redis was
        // emptied.
        if (r && r->type == REDIS_REPLY_NIL) {
            version = 0;
            return true;
        }
        if (!r || r->type != REDIS_REPLY_STRING) {
            Fail("cannot read the version" + Because(r));
            return false;
        }
        std::from_chars(r->str, r->str + r->len, version);
        return true;
    }

    bool Touch() override {
        Lease lease = Take();
        // INCR treats a missing key as 0, so this works on an empty server too and leaves 1.
        Reply r = lease.ctx ? Command(lease, {"INCR", kVersionKey}) : Reply();
        if (!r || r->type != REDIS_REPLY_INTEGER) {
            Fail("cannot change the version" + Because(r));
            return false;
        }
        return true;
    }

    bool Holds(const RankSet& set, std::int64_t entries, bool& complete) override {
        Lease lease = Take();
        if (!lease.ctx) {
            return false;
        }
        Reply marked = Command(lease, {"EXISTS", kCompleteKey});
        Reply size = Command(lease, {"ZCARD", SetKey(set)});
        if (!marked || marked->type != REDIS_REPLY_INTEGER || !size || size->type != REDIS_REPLY_INTEGER) {
            Fail("cannot count a ranking" + Because(size));
            return false;
        }
        // The count alone is not enough: a set may have the right size after Redis came back empty
        // and was partly refilled, so the mark must exist as well. Neither tells whether each key
        // is current.
        complete = marked->integer == 1 && size->integer == entries;
        return true;
    }

    // Replaces one set but leaves m_incomplete and the complete mark alone; the caller rebuilds
    // every set it needs and then calls MarkComplete.
    bool Rebuild(const RankSet& set, const std::vector<std::pair<std::int64_t, RankKey>>& entries) override {
        Lease lease = Take();
        if (!lease.ctx) {
            return false;
        }
        // Built under a name of its own, then renamed over the old set in one step, so readers see
        // either the old or the new set, and two instances rebuilding at once do not mix.
        const std::string key = SetKey(set);
        const std::string tmp = key + ":build:" + std::to_string(m_token);
        std::vector<std::vector<std::string>> commands;
        // Clears what an interrupted build under this name may have left, which would otherwise be
        // merged into the new set.
        commands.push_back({"DEL", tmp, tmp + ":owner"});
        // 2500 entries make three pairs of commands, with 1000, 1000 and 500 entries.
        for (std::size_t i = 0; i < entries.size(); i += kBatch) {
            std::vector<std::string> zadd{"ZADD", tmp};
            std::vector<std::string> hset{"HSET", tmp + ":owner"};
            for (std::size_t j = i; j < std::min(entries.size(), i + kBatch); ++j) {
                const std::string member = Member(entries[j].second);
                zadd.push_back(Score(set, entries[j].second));
                zadd.push_back(member);
                hset.push_back(std::to_string(entries[j].first));
                hset.push_back(member);
            }
            commands.push_back(std::move(zadd));
            commands.push_back(std::move(hset));
        }
        // RENAME fails on a key that does not exist, and an empty build creates none, so an empty
        // ranking is deleted instead.
        if (entries.empty()) {
            commands.push_back({"DEL", key, key + ":owner"});
        } else {
            commands.push_back({"RENAME", tmp, key});
            commands.push_back({"RENAME", tmp + ":owner", key + ":owner"});
        }
        // Comes after the renames, so a cache that sees the new version reads the new set.
        commands.push_back({"INCR", kVersionKey});
        if (!Pipeline(lease, commands)) {
            Fail("cannot rebuild " + key);
            return false;
        }
        return true;
    }

    // Call it only after the sets were rebuilt or found to match: from here on the script accepts
    // changes again and NeedsRebuild turns false.
    bool MarkComplete() override {
        Lease lease = Take();
        // A fresh random version: after a restart of Redis the counter starts again, and a cache of
        // a top list must never take a reused number for its own.
        std::mt19937_64 random(std::random_device{}() ^ m_token);
        // The shift drops one bit, which keeps the number within the signed 64-bit range that INCR
        // can work on.
        const std::string version = std::to_string(random() >> 1);
        Reply v = lease.ctx ? Command(lease, {"SET", kVersionKey, version}) : Reply();
        // The mark is set last and only if the version was stored, so changes are never accepted
        // on top of a stale counter.
        Reply r = v && v->type != REDIS_REPLY_ERROR ? Command(lease, {"SET", kCompleteKey, "1"}) : Reply();
        if (!r || r->type == REDIS_REPLY_ERROR) {
            Fail("cannot mark the rankings complete" + Because(r));
            return false;
        }
        m_incomplete.store(false);
        return true;
    }

    bool NeedsRebuild() const override { return m_incomplete.load(); }

    // True needs both the mark in Redis and no change missed by this process; a server that
    // answers but was emptied counts as unhealthy and asks for a rebuild.
    bool Healthy() override {
        Lease lease = Take();
        Reply r = lease.ctx ? Command(lease, {"EXISTS", kCompleteKey}) : Reply();
        if (r && r->type == REDIS_REPLY_INTEGER && r->integer == 0) {
            Incomplete(); // answering, but emptied: the caller rebuilds
        }
        return r && r->type == REDIS_REPLY_INTEGER && r->integer == 1 && !m_incomplete.load();
    }

private:
    // A borrowed connection. `held` owns it and `ctx` is what commands use; a null `ctx` tells the
    // caller that Take failed. Destruction returns the connection on every path, early returns
    // included.
    struct Lease {
        RedisRankIndex* owner = nullptr;
        Context held;
        redisContext* ctx = nullptr;
        Lease() = default;
        Lease(Lease&&) = default;
        ~Lease() {
            // Empty after a move or a failed Take, when there is nothing to give back.
            if (held) {
                owner->Give(std::move(held));
            }
        }
    };

    std::string Where() const {
        // Database 0 is left out: "cache:6379", but "cache:6379/2" for database 2.
        return m_host + ":" + std::to_string(m_port) + (m_db ? "/" + std::to_string(m_db) : "");
    }

    static std::string Because(const Reply& r) {
        // hiredis returns no reply at all when the connection itself failed or timed out.
        if (!r) {
            return " (no answer)";
        }
        return r->type == REDIS_REPLY_ERROR ? " (" + std::string(r->str, r->len) + ")" : "";
    }

    // Logs once per kind of trouble until the index answers again, not once per request.
    void Fail(const std::string& what) {
        // The exchange lets only one of several threads failing together write the line. Give
        // clears the flag when a connection comes back without an error.
        if (!m_failing.exchange(true)) {
            engine::Log::Error("server ranks (" + Name() + "): " + what);
        }
    }

    void Incomplete() {
        if (!m_incomplete.exchange(true)) {
            engine::Log::Error("server ranks (" + Name() +
                               "): the rankings are behind the records (redis missed a change or lost its "
                               "data); they are rebuilt from the records");
        }
    }

    // Lends an idle connection or opens one, blocking while all are lent. A method holding a lease
    // must pass it on to helpers instead of calling Take again: with every connection held that
    // way, all would wait forever.
    Lease Take(std::string* error = nullptr) {
        Lease lease;
        lease.owner = this;
        {
            std::unique_lock lock(m_mutex);
            m_ready.wait(lock, [&] { return !m_pool.empty() || m_open < kConnections; });
            if (!m_pool.empty()) {
                lease.held = std::move(m_pool.back());
                m_pool.pop_back();
            } else {
                // The slot is reserved under the lock but the connection is opened outside it, so
                // a slow connect neither blocks the other threads nor lets them exceed the limit.
                ++m_open;
            }
        }
        if (!lease.held) {
            // Splits milliseconds into seconds and microseconds: 1000 gives 1 and 0, 1500 would
            // give 1 and 500000. The same limit serves connecting and, below, each command.
            const timeval tv{kTimeoutMs / 1000, (kTimeoutMs % 1000) * 1000};
            lease.held.reset(redisConnectWithTimeout(m_host.c_str(), m_port, tv));
            std::string why;
            if (!lease.held || lease.held->err) {
                why = lease.held ? lease.held->errstr : "out of memory";
            } else {
                redisSetTimeout(lease.held.get(), tv);
                // Lent early because Command and LoadScript work on `ctx`; it is cleared again
                // below, so that it is set only on a lease that succeeded.
                lease.ctx = lease.held.get();
                if (m_db != 0) {
                    // The database is a property of the connection, so each new one must select it
                    // before any other command.
                    Reply r = Command(lease, {"SELECT", std::to_string(m_db)});
                    if (!r || r->type == REDIS_REPLY_ERROR) {
                        why = "SELECT " + std::to_string(m_db) + " refused";
                    }
                }
                if (why.empty() && !LoadScript(lease)) {
                    why = "cannot load the update script";
                }
                lease.ctx = nullptr;
            }
            if (!why.empty()) {
                // Emptied here so that the lease's destructor does not pass the failed connection
                // to Give, which would count the slot down a second time.
                lease.held.reset();
                if (error) {
                    *error = "cannot reach redis at " + Where() + ": " + why;
                } else {
                    Fail("cannot connect: " + why);
                }
                std::lock_guard lock(m_mutex);
                --m_open;
                // The freed slot may let a waiting thread try a connection of its own.
                m_ready.notify_one();
                return lease;
            }
        }
        lease.ctx = lease.held.get();
        return lease;
    }

    void Give(Context ctx) {
        std::lock_guard lock(m_mutex);
        // hiredis keeps `err` set after a failed or timed-out read or write, and a late answer
        // could still arrive on such a connection, so it must not be used again.
        if (ctx->err) {
            --m_open; // broken: the next lease connects afresh
        } else {
            m_pool.push_back(std::move(ctx));
            m_failing.store(false);
        }
        m_ready.notify_one();
    }

    // Sends one command and waits for its answer; null when the connection failed. Lengths go
    // along with the pointers, so arguments may hold any bytes, and no quoting is needed.
    Reply Command(Lease& lease, const std::vector<std::string>& args) {
        std::vector<const char*> argv;
        std::vector<std::size_t> lengths;
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lengths.push_back(a.size());
        }
        return Reply(static_cast<redisReply*>(
            redisCommandArgv(lease.ctx, static_cast<int>(argv.size()), argv.data(), lengths.data())));
    }

    // Sends every command, then reads every reply; false when one cannot be sent or read or is an
    // error. The replies are kept when `replies` is given.
    bool Pipeline(Lease& lease, const std::vector<std::vector<std::string>>& commands,
                  std::vector<Reply>* replies = nullptr) {
        for (const auto& args : commands) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lengths;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lengths.push_back(a.size());
            }
            // Only appends to the output buffer of the connection; the first redisGetReply below
            // writes it out.
            if (redisAppendCommandArgv(lease.ctx, static_cast<int>(argv.size()), argv.data(),
                                       lengths.data()) != REDIS_OK) {
                return false;
            }
        }
        bool ok = true;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            void* raw = nullptr;
            if (redisGetReply(lease.ctx, &raw) != REDIS_OK) {
                // Replies may be left unread here, but the failure has set `err` on the
                // connection, so Give drops it.
                return false;
            }
            Reply r(static_cast<redisReply*>(raw));
            // An error reply does not end the loop: the remaining replies must be read, or the
            // next borrower would take them for its own. Later commands run in Redis even if an
            // earlier one failed.
            ok = ok && r && r->type != REDIS_REPLY_ERROR;
            if (replies) {
                replies->push_back(std::move(r));
            }
        }
        return ok;
    }

    // Returns a copy, since another thread may be storing the hash while opening a connection.
    std::string Sha() {
        std::lock_guard lock(m_shaMutex);
        return m_applySha;
    }

    bool LoadScript(Lease& lease) {
        // Redis answers with the hash of the script, which EVALSHA then uses in place of the text.
        // Loading it again gives the same hash.
        Reply r = Command(lease, {"SCRIPT", "LOAD", kApplyScript});
        if (!r || r->type != REDIS_REPLY_STRING) {
            return false;
        }
        std::lock_guard lock(m_shaMutex);
        m_applySha.assign(r->str, r->len);
        return true;
    }

    const std::string m_host;
    const int m_port;
    const int m_db;
    // Tells this process's build keys from those of other servers and helps to seed the random
    // version.
    const std::uint64_t m_token =
        std::random_device{}() ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    // Guards m_pool and m_open; it is not held during network traffic.
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Context> m_pool;
    // Counts lent and idle connections alike: 5 lent and 3 in the pool make 8, the limit.
    std::size_t m_open = 0;
    std::mutex m_shaMutex;
    std::string m_applySha;
    std::atomic<bool> m_failing{false};
    // Known to this process alone; other servers learn of lost data through the missing mark in
    // Redis.
    std::atomic<bool> m_incomplete{false};
};

// "redis://HOST[:PORT][/DB]"
bool ParseRedisUrl(const std::string& url, std::string& host, int& port, int& db) {
    constexpr std::string_view kScheme = "redis://";
    if (!url.starts_with(kScheme)) {
        return false;
    }
    std::string rest = url.substr(kScheme.size());
    db = 0;
    if (const auto slash = rest.find('/'); slash != std::string::npos) {
        const std::string dbText = rest.substr(slash + 1);
        rest.resize(slash);
        if (!dbText.empty()) {
            const auto r = std::from_chars(dbText.data(), dbText.data() + dbText.size(), db);
            // from_chars stops at the first character that is no digit, so the end must be checked
            // as well: "2x" would otherwise pass as 2. The range is that of the 16 databases Redis
            // has by default.
            if (r.ec != std::errc() || r.ptr != dbText.data() + dbText.size() || db < 0 || db > 15) {
                return false;
            }
        }
    }
    port = 6379;
    if (const auto colon = rest.rfind(':'); colon != std::string::npos) {
        const std::string portText = rest.substr(colon + 1);
        rest.resize(colon);
        const auto r = std::from_chars(portText.data(), portText.data() + portText.size(), port);
        if (r.ec != std::errc() || r.ptr != portText.data() + portText.size() || port < 1 || port > 65535) {
            return false;
        }
    }
    host = rest;
    // An '@' would mean a user name or password in the address, which is refused because no
    // command here sends one.
    return !host.empty() && host.find('@') == std::string::npos;
}

} // namespace

std::unique_ptr<RankIndex> OpenRedisRankIndex(const std::string& url, std::string& error) {
    std::string host;
    int port = 0;
    int db = 0;
    if (!ParseRedisUrl(url, host, port, db)) {
        error = "the ranks address must be redis://HOST[:PORT][/DB], not \"" + url + "\"";
        return nullptr;
    }
    auto index = std::make_unique<RedisRankIndex>(host, port, db);
    if (!index->Connect(error)) {
        return nullptr;
    }
    // Connected, but not checked against the records: m_incomplete starts false, so the caller
    // must ask Holds for each set before relying on the ranks.
    return index;
}

} // namespace halvex::server
