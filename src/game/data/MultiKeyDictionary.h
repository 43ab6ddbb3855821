#pragma once

#include <map>

namespace OrvelBasic::Common {

/// A map from K1 to maps from K2 to V. Indexing with a K1 creates its inner map on first use.
/// Both key types need operator<.
template <class K1, class K2, class V>
class MultiKeyDictionary {
public:
    using Inner = std::map<K2, V>;

    /// The inner map of `key1`, created empty on first use.
    Inner& operator[](const K1& key1) { return m_map[key1]; }
    /// True when `key1` has an inner map that holds `key2`; creates nothing.
    bool ContainsKey(const K1& key1, const K2& key2) const {
        auto it = m_map.find(key1);
        return it != m_map.end() && it->second.contains(key2);
    }
    /// True when `key1` has an inner map (possibly empty).
    bool ContainsKey(const K1& key1) const { return m_map.contains(key1); }
    /// The value under both keys, or null; creates nothing.
    const V* Find(const K1& key1, const K2& key2) const {
        auto it = m_map.find(key1);
        if (it == m_map.end()) {
            return nullptr;
        }
        auto inner = it->second.find(key2);
        return inner == it->second.end() ? nullptr : &inner->second;
    }
    /// Removes the value under both keys; true when there was one. The inner map stays.
    bool Remove(const K1& key1, const K2& key2) {
        auto it = m_map.find(key1);
        return it != m_map.end() && it->second.erase(key2) > 0;
    }
    /// Removes the inner map of `key1`; true when there was one.
    bool Remove(const K1& key1) { return m_map.erase(key1) > 0; }
    /// Number of inner maps.
    std::size_t Count() const { return m_map.size(); }
    void Clear() { m_map.clear(); }

    auto begin() { return m_map.begin(); }
    auto end() { return m_map.end(); }
    auto begin() const { return m_map.begin(); }
    auto end() const { return m_map.end(); }

private:
    std::map<K1, Inner> m_map;
};

} // namespace OrvelBasic::Common
