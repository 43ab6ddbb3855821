/*
 * Keeps key-value pairs in one ordered map, where a key holds a single value of one of three
 * types. The typed setters funnel into one private routine that counts and stores, and the getters
 * read back without touching the counters. Saving only bumps a counter, since a value is readable
 * as soon as it is set.
 */
#pragma once

#include "game/data/StorageBase.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace halvex_test {

/// A storage backend in memory that counts what reaches it, so tests can see every write.
class MemoryStorage : public OrvelBasic::Common::StorageBase {
public:
    using Value = std::variant<std::int32_t, float, std::string>;

    void SetInt(std::string_view key, std::int32_t v) override { Set(key, v); }
    void SetFloat(std::string_view key, float v) override { Set(key, v); }
    void SetSrting(std::string_view key, std::string_view v) override { Set(key, std::string(v)); }
    std::int32_t GetInt(std::string_view key, std::int32_t def) const override { return Get(key, def); }
    float GetFloat(std::string_view key, float def) const override { return Get(key, def); }
    std::optional<std::string> GetSrting(std::string_view key,
                                         const std::optional<std::string>& def) const override {
        auto it = values.find(key);
        if (it != values.end()) {
            if (const auto* text = std::get_if<std::string>(&it->second)) {
                return *text;
            }
        }
        return def;
    }
    void Delete(std::string_view key) override {
        // Counted before the lookup, so deleting an absent key still adds one.
        ++deletes;
        auto it = values.find(key);
        if (it != values.end()) {
            values.erase(it);
        }
    }
    void Save() override { ++saves; }

    bool Has(std::string_view key) const { return values.find(key) != values.end(); }

    // The transparent comparator lets find take a string_view without building a std::string.
    std::map<std::string, Value, std::less<>> values;
    int writes = 0;
    int deletes = 0;
    int saves = 0;

private:
    void Set(std::string_view key, Value v) {
        // Counts calls, not changes: storing 5 twice under one key gives writes == 2 and one
        // entry.
        ++writes;
        auto it = values.find(key);
        if (it != values.end()) {
            it->second = std::move(v);
        } else {
            values.emplace(std::string(key), std::move(v));
        }
    }

    template <class T>
    T Get(std::string_view key, T def) const {
        auto it = values.find(key);
        if (it != values.end()) {
            // The stored type must match exactly; after SetInt("a", 1), GetFloat("a", 7.0f)
            // returns 7.0f, not 1.0f.
            if (const auto* v = std::get_if<T>(&it->second)) {
                return *v;
            }
        }
        return def;
    }
};

} // namespace halvex_test
