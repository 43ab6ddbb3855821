/*
 * Turns records into JSON bytes and received bytes into a checked JSON object. Writing runs the
 * record's own WriteJson and then Dump; reading stops at the first failed check with its reason in
 * error.
 */
#include "game/net/JsonMessage.h"

#include "engine/assets/JsonAsset.h"

namespace OrvelBasic::Common {

Bytes JsonMessage::GetBytes() const {
    // The ordered type keeps insertion order, so members appear as Fields lists them.
    nlohmann::ordered_json j;
    WriteJson(j);
    return Dump(j);
}

Bytes JsonMessage::Dump(const nlohmann::ordered_json& j) {
    // Replacing bad UTF-8 keeps dump() from throwing on a nickname typed with a broken keyboard.
    const std::string text = j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    return Bytes(text.begin(), text.end());
}

std::optional<nlohmann::json> JsonMessage::ParseObject(std::span<const std::uint8_t> data,
                                                       std::string& error) {
    engine::JsonLimits limits;
    limits.maxBytes = kMaxJsonBytes;
    limits.maxDepth = kMaxJsonDepth;
    std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    auto json = engine::JsonAsset::Parse(text, "reply", limits, error);
    if (!json) {
        return std::nullopt;
    }
    // An array or a bare number is valid JSON too, but JsonReader looks members up by name.
    if (!json->is_object()) {
        error = "reply is not a JSON object";
        return std::nullopt;
    }
    return json;
}

} // namespace OrvelBasic::Common
