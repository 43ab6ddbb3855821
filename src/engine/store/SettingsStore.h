#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

/// The stored settings of the game: one key space of int32, float and string values in a SQLite
/// file. Every set is written through at once in its own transaction, so a value survives the
/// process being killed right after the call returns. Reads come from memory.
/// Main thread only.
class SettingsStore {
public:
    using Value = std::variant<std::int32_t, float, std::string>;

    /// Longest key accepted, in bytes; a set with a longer key is refused (logged).
    static constexpr std::size_t kMaxKeyBytes = 1024;
    /// Longest string value accepted, in bytes; a longer one is refused (logged).
    static constexpr std::size_t kMaxStringBytes = 1024 * 1024;

    /// Opens (or creates) the store at `path`. A file that is corrupt or not a store is logged,
    /// renamed to "<path>.corrupt-<ticks>" and replaced by an empty store. When even that fails
    /// the store lives in memory only (logged as an error); the result is never null.
    static std::unique_ptr<SettingsStore> Open(const std::string& path);
    /// A store that keeps its values in memory only (tests, tools).
    static std::unique_ptr<SettingsStore> InMemory();

    /// The store the game uses (set once at start-up); null until set, and again once it is destroyed.
    static SettingsStore* Shared();
    /// Makes `store` (not owned, may be null) the shared store.
    static void SetShared(SettingsStore* store);

    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    /// The value under `key` when it holds a value of that kind, else `def`.
    std::int32_t GetInt(std::string_view key, std::int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view def = {}) const;
    std::optional<Value> Get(std::string_view key) const;

    /// Stores the value (replacing one of any kind) and makes it durable; false when the write
    /// failed (logged), in which case memory still holds the new value for this run.
    bool SetInt(std::string_view key, std::int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    /// True when a value of any kind is stored under `key`.
    bool HasKey(std::string_view key) const;
    /// Removes `key` (nothing when absent); false when the removal could not be written (logged).
    bool DeleteKey(std::string_view key);
    /// Removes every key; false when the removal could not be written (logged).
    bool DeleteAll();
    /// Every set is already durable; this retries writes that failed earlier and checkpoints the
    /// journal into the main file (safe against power loss from then on). False on a failure (logged).
    bool Save();

    /// Groups the sets and removals made while it lives into one transaction, so a process killed
    /// meanwhile leaves all of them or none on disk (a reward and what it used up, say). Inside
    /// another batch of the same store it joins that one. A null store makes it do nothing.
    class Batch {
    public:
        explicit Batch(SettingsStore* store);
        /// Commits the outermost batch; a failed commit is logged and its keys retried by Save.
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        SettingsStore* m_store;
    };

    /// The number of keys stored.
    std::size_t Count() const { return m_values.size(); }
    /// The file behind the store; empty for an in-memory store.
    const std::string& Path() const { return m_path; }

private:
    enum class AttachResult { Ok, Corrupt, Failed };

    SettingsStore() = default;
    bool Write(std::string_view key, const Value& value);
    /// Writes the row of `key` to the file: `value`, or its removal when null. True without a file.
    bool WriteRow(std::string_view key, const Value* value);
    /// Opens the file, checks it and loads it; on anything but Ok nothing is kept and `reason` says why.
    AttachResult Attach(const std::string& file, std::string& reason);
    void Detach();

    std::string m_path;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_upsert = nullptr;
    sqlite3_stmt* m_delete = nullptr;
    std::map<std::string, Value, std::less<>> m_values;
    // Keys whose last write or removal failed: memory and file may differ until Save() retries them.
    std::set<std::string, std::less<>> m_unsaved;
    int m_batchDepth = 0;
    bool m_inTransaction = false;                   ///< the outermost batch's transaction is open
    std::set<std::string, std::less<>> m_batchKeys; ///< keys written in that transaction
    void BeginBatch();
    void EndBatch();
};

} // namespace engine
