#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace halvex::server {

/// The sort key of one ranking entry; smaller is better. `primary` and `secondary` carry the ranked
/// values (negated where higher is better), `seq` the moment the value was reached, which also
/// makes every key unique.
struct RankKey {
    double primary = 0.0;
    std::int64_t secondary = 0;
    std::int64_t seq = 0;

    friend bool operator<(const RankKey& a, const RankKey& b) {
        if (a.primary != b.primary) {
            return a.primary < b.primary;
        }
        if (a.secondary != b.secondary) {
            return a.secondary < b.secondary;
        }
        return a.seq < b.seq;
    }
    friend bool operator==(const RankKey& a, const RankKey& b) = default;
};

/// An ordered multiset of keys that answers "how many keys are smaller" in O(log n): sorted blocks
/// of a few hundred keys with a Fenwick tree over the block sizes. Inserting or erasing moves at
/// most one block. Not thread-safe: the owner locks.
class OrderIndex {
public:
    /// Adds `key`.
    void Insert(const RankKey& key);
    /// Removes one key equal to `key`; false when there is none.
    bool Erase(const RankKey& key);
    /// The number of keys smaller than `key` (so a present key's rank is CountLess + 1).
    std::size_t CountLess(const RankKey& key) const;
    /// Appends a key not smaller than every key present (fast bulk loading in sorted order).
    void Append(const RankKey& key);
    /// The number of keys.
    std::size_t Size() const { return m_size; }

private:
    static constexpr std::size_t kBlock = 512;

    /// The first block whose last key is not smaller than `key`, or the number of blocks.
    std::size_t FindBlock(const RankKey& key) const;
    void FenwickAdd(std::size_t block, std::int64_t delta);
    std::size_t FenwickPrefix(std::size_t blocks) const;
    void RebuildFenwick();

    std::vector<std::vector<RankKey>> m_blocks;
    std::vector<std::int64_t> m_fenwick; // 1-based over m_blocks
    std::size_t m_size = 0;
};

} // namespace halvex::server
