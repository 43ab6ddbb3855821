#pragma once

#include <any>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

/// Hash of text keys that accepts std::string_view, so lookups need no temporary std::string.
struct EventStringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const noexcept {
        return std::hash<std::string_view>{}(text);
    }
};

/// The payload of a bus event: named values of any type. Keys are compared exactly
/// (case-sensitive). A receiver reads a value with exactly the type the sender stored.
/// Text given as a literal or a view is stored as std::string, so it reads back as std::string.
class EventMessageArgs {
public:
    using MessageMap = std::unordered_map<std::string, std::any, EventStringHash, std::equal_to<>>;

    /// The values; shared with every object that took them through CopyMessage, null after Dispose.
    std::shared_ptr<MessageMap> messages;

    /// Creates an empty map.
    EventMessageArgs();

    /// Stores `value` under `key`, replacing an existing one. After Dispose this starts a new map.
    /// A null pointer to text, or nullptr, is stored as an empty value: present, but of no type.
    template <class T>
    void AddOrReplaceMessage(std::string_view key, T&& value) {
        using V = std::decay_t<T>;
        if constexpr (std::is_same_v<V, std::any>) {
            Store(key, std::any(std::forward<T>(value)));
        } else if constexpr (std::is_same_v<V, std::nullptr_t>) {
            Store(key, std::any());
        } else if constexpr (std::is_same_v<V, const char*> || std::is_same_v<V, char*>) {
            Store(key, Text(value));
        } else if constexpr (std::is_convertible_v<V, std::string_view> && !std::is_same_v<V, std::string>) {
            Store(key, std::any(std::string(std::string_view(value))));
        } else {
            Store(key, std::any(std::forward<T>(value)));
        }
    }

    /// The value under `key`, or null when absent (or when this object holds no map).
    const std::any* GetMessage(std::string_view key) const;

    /// The value under `key` when it holds exactly a T; null when absent or of another type.
    template <class T>
    const T* GetMessage(std::string_view key) const {
        const std::any* value = GetMessage(key);
        return value ? std::any_cast<T>(value) : nullptr;
    }

    /// True when `key` is present.
    bool CheckMessage(std::string_view key) const;
    /// Removes `key` when present; nothing otherwise.
    void RemoveMessage(std::string_view key);
    /// Makes this object share `msg`'s map (the same map, not a copy: changes through either are seen by
    /// both).
    void CopyMessage(const EventMessageArgs& msg);
    /// Clears the map (for every object sharing it) and drops this object's reference to it.
    void Dispose();

private:
    static std::any Text(const char* text) { return text ? std::any(std::string(text)) : std::any(); }
    void Store(std::string_view key, std::any value);
};
