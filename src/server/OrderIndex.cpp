/*
 * Keeps ranking keys in sorted blocks and counts the smaller ones through a Fenwick tree over the
 * block sizes. FindBlock picks the block by its last key, so no block may stay empty between
 * calls. A change of size in one block updates the tree by FenwickAdd; a change in the number of
 * blocks rebuilds it.
 */
#include "server/OrderIndex.h"

#include <algorithm>

namespace halvex::server {

std::size_t OrderIndex::FindBlock(const RankKey& key) const {
    const auto it = std::lower_bound(
        m_blocks.begin(), m_blocks.end(), key,
        [](const std::vector<RankKey>& block, const RankKey& k) { return block.back() < k; });
    return static_cast<std::size_t>(it - m_blocks.begin());
}

void OrderIndex::FenwickAdd(std::size_t block, std::int64_t delta) {
    // i & (~i + 1) is the lowest set bit: from 1 the update goes to 2, 4, 8.
    for (std::size_t i = block + 1; i < m_fenwick.size(); i += i & (~i + 1)) {
        m_fenwick[i] += delta;
    }
}

std::size_t OrderIndex::FenwickPrefix(std::size_t blocks) const {
    std::int64_t sum = 0;
    // For 6 blocks this adds entries 6 and 4, which cover blocks 5-6 and 1-4.
    for (std::size_t i = blocks; i > 0; i -= i & (~i + 1)) {
        sum += m_fenwick[i];
    }
    return static_cast<std::size_t>(sum);
}

void OrderIndex::RebuildFenwick() {
    m_fenwick.assign(m_blocks.size() + 1, 0);
    for (std::size_t i = 0; i < m_blocks.size(); ++i) {
        m_fenwick[i + 1] += static_cast<std::int64_t>(m_blocks[i].size());
        // Each entry passes its finished sum to its parent, which makes the rebuild linear.
        const std::size_t parent = (i + 1) + ((i + 1) & (~(i + 1) + 1));
        if (parent < m_fenwick.size()) {
            m_fenwick[parent] += m_fenwick[i + 1];
        }
    }
}

void OrderIndex::Insert(const RankKey& key) {
    ++m_size;
    if (m_blocks.empty()) {
        m_blocks.push_back({key});
        RebuildFenwick();
        return;
    }
    std::size_t b = FindBlock(key);
    if (b == m_blocks.size()) {
        b = m_blocks.size() - 1; // larger than everything: the last block grows
    }
    std::vector<RankKey>& block = m_blocks[b];
    block.insert(std::upper_bound(block.begin(), block.end(), key), key);
    // At 1024 keys the block splits into 512 and 512.
    if (block.size() >= 2 * kBlock) {
        std::vector<RankKey> upper(block.begin() + static_cast<std::ptrdiff_t>(kBlock), block.end());
        block.resize(kBlock);
        m_blocks.insert(m_blocks.begin() + static_cast<std::ptrdiff_t>(b + 1), std::move(upper));
        RebuildFenwick();
    } else {
        FenwickAdd(b, 1);
    }
}

bool OrderIndex::Erase(const RankKey& key) {
    const std::size_t b = FindBlock(key);
    if (b == m_blocks.size()) {
        return false;
    }
    std::vector<RankKey>& block = m_blocks[b];
    const auto it = std::lower_bound(block.begin(), block.end(), key);
    if (it == block.end() || !(*it == key)) {
        return false;
    }
    block.erase(it);
    --m_size;
    // An empty block would break FindBlock, which reads back().
    if (block.empty()) {
        m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(b));
        RebuildFenwick();
    } else {
        FenwickAdd(b, -1);
    }
    return true;
}

std::size_t OrderIndex::CountLess(const RankKey& key) const {
    const std::size_t b = FindBlock(key);
    if (b == m_blocks.size()) {
        // Even the last key is smaller, so all count; an empty index gives 0.
        return m_size;
    }
    const std::vector<RankKey>& block = m_blocks[b];
    return FenwickPrefix(b) +
           static_cast<std::size_t>(std::lower_bound(block.begin(), block.end(), key) - block.begin());
}

void OrderIndex::Append(const RankKey& key) {
    // Blocks are filled to 512 only, leaving room for later inserts before a split.
    if (m_blocks.empty() || m_blocks.back().size() >= kBlock) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(kBlock);
        RebuildFenwick(); // once per block: linear in the blocks, cheap against the keys appended
    }
    m_blocks.back().push_back(key);
    FenwickAdd(m_blocks.size() - 1, 1);
    ++m_size;
}

} // namespace halvex::server
