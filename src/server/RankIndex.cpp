/*
 * Keeps each ranking as an ordered structure in memory, with one mutex over the whole map: changes
 * take it exclusively, rank and size lookups share it. The version is an atomic raised only after
 * the lock is released, so whoever reads a new version also finds the change behind it already in
 * place.
 */
#include "server/RankIndex.h"

#include <mutex>

namespace halvex::server {

bool MemoryRankIndex::Apply(const RankSet& set, std::int64_t, const std::optional<RankKey>& old,
                            const RankKey& now) {
    {
        std::unique_lock lock(m_mutex);
        OrderIndex& order = m_sets[set];
        if (old) {
            order.Erase(*old);
        }
        order.Erase(now); // applied twice: still one entry
        order.Insert(now);
    }
    return Touch();
}

bool MemoryRankIndex::RankOf(const RankSet& set, const RankKey& key, std::int64_t& rank) {
    std::shared_lock lock(m_mutex);
    const auto it = m_sets.find(set);
    // A set without entries has no place in the map and ranks everything 1; three smaller keys
    // give 4.
    rank = it == m_sets.end() ? 1 : static_cast<std::int64_t>(it->second.CountLess(key)) + 1;
    return true;
}

bool MemoryRankIndex::Version(std::uint64_t& version) {
    version = m_version.load(std::memory_order_acquire);
    return true;
}

bool MemoryRankIndex::Touch() {
    m_version.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool MemoryRankIndex::Holds(const RankSet& set, std::int64_t entries, bool& complete) {
    std::shared_lock lock(m_mutex);
    const auto it = m_sets.find(set);
    const std::size_t size = it == m_sets.end() ? 0 : it->second.Size();
    complete = static_cast<std::int64_t>(size) == entries;
    return true;
}

bool MemoryRankIndex::Rebuild(const RankSet& set,
                              const std::vector<std::pair<std::int64_t, RankKey>>& entries) {
    // Filled before taking the lock, so lookups wait only for the move.
    OrderIndex order;
    for (const auto& entry : entries) {
        order.Append(entry.second);
    }
    {
        std::unique_lock lock(m_mutex);
        m_sets[set] = std::move(order);
    }
    return Touch();
}

} // namespace halvex::server
