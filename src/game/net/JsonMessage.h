#pragma once

#include "game/net/IMessage.h"
#include "game/net/JsonFields.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace OrvelBasic::Common {

/// The base of every JSON message record. A record lists its public fields with a static
/// Fields(record, visitor) in declaration order (see JsonFields.h) and forwards WriteJson to
/// WriteFields; its JSON holds every field under its exact name, in that order.
class JsonMessage : public IMessage {
public:
    /// Largest JSON text Deserialize reads, in bytes, and deepest nesting.
    static constexpr std::size_t kMaxJsonBytes = 1u << 20;
    static constexpr int kMaxJsonDepth = 32;

    /// Serialize(this).
    void ToData(Bytes& d) const override { d = GetBytes(); }
    /// Nothing: replies are read with Deserialize.
    void FromData(std::span<const std::uint8_t> d) override { (void)d; }
    /// The UTF-8 bytes of the record's JSON text.
    Bytes GetBytes() const;
    /// The record's members in declaration order, into `out` (made an object).
    virtual void WriteJson(nlohmann::ordered_json& out) const = 0;

    /// The UTF-8 bytes of the JSON text of `obj` (invalid UTF-8 in strings becomes U+FFFD).
    template <JsonRecord T>
    static Bytes Serialize(const T& obj) {
        nlohmann::ordered_json j;
        WriteFields(obj, j);
        return Dump(j);
    }
    /// `obj`'s JSON object.
    template <JsonRecord T>
    static void WriteFields(const T& obj, nlohmann::ordered_json& out) {
        out = nlohmann::ordered_json::object();
        JsonWriter w{out};
        T::Fields(obj, w);
    }
    /// A new T read from the UTF-8 JSON text `data`, members matched by name: missing ones keep
    /// their defaults, unknown ones are ignored. Nullopt for no data, and nullopt with the reason
    /// in `error` when the text is over the size limit, is not a JSON object or a member has the
    /// wrong type.
    template <JsonRecord T>
    static std::optional<T> Deserialize(const Bytes* data, std::string& error) {
        if (!data) {
            error = "no data";
            return std::nullopt;
        }
        auto json = ParseObject(*data, error);
        if (!json) {
            return std::nullopt;
        }
        T obj{};
        JsonReader r{*json, {}, {}};
        T::Fields(obj, r);
        if (r.Failed()) {
            error = r.error;
            return std::nullopt;
        }
        return obj;
    }

    /// The text of `j` as UTF-8 bytes.
    static Bytes Dump(const nlohmann::ordered_json& j);
    /// `data` parsed as a JSON object within the limits; nullopt with the reason otherwise.
    static std::optional<nlohmann::json> ParseObject(std::span<const std::uint8_t> data, std::string& error);

protected:
    JsonMessage() = default;
    JsonMessage(const JsonMessage&) = default;
    JsonMessage& operator=(const JsonMessage&) = default;
};

/// The override every record writes: `HALVEX_JSON_MESSAGE(GameRank)` in its body.
#define HALVEX_JSON_MESSAGE(T)                                                                               \
    void WriteJson(nlohmann::ordered_json& out) const override {                                             \
        ::OrvelBasic::Common::JsonMessage::WriteFields(*this, out);                                          \
    }

} // namespace OrvelBasic::Common
