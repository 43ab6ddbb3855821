#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Bounds on JSON read from outside, so a hostile file can exhaust neither memory nor the stack.
struct JsonLimits {
    std::size_t maxBytes = 16u << 20; ///< largest text, in bytes
    int maxDepth = 256;               ///< deepest nesting of arrays and objects
};

/// A parsed JSON file (tuning data, rule files): the value tree, read once and shared.
class JsonAsset {
public:
    static constexpr std::string_view kAssetKind = "Json";
    static std::vector<std::string> AssetExtensions() { return {".json"}; }
    /// Reads and parses the file within the default limits; null with the reason in `error`.
    static std::shared_ptr<JsonAsset> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// Parses `text` within `limits`; nullopt with "<source>: <reason (line, column)>" in `error`.
    static std::optional<nlohmann::json> Parse(std::string_view text, std::string_view source,
                                               const JsonLimits& limits, std::string& error);

    explicit JsonAsset(nlohmann::json value) : m_value(std::move(value)) {}
    const nlohmann::json& value() const { return m_value; }

private:
    nlohmann::json m_value;
};

} // namespace engine
