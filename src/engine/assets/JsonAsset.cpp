/*
 * Turns JSON text into a value tree, with cheap bounds checked before the costly parse. LoadAsset
 * reads the file through TextAsset and hands the text to Parse, which tests the size, then the
 * nesting, and only then runs the JSON library. Failures come back as null or nullopt with the
 * reason in the error string.
 */
#include "engine/assets/JsonAsset.h"

#include "engine/assets/TextAsset.h"

#include <algorithm>

namespace engine {

namespace {

/// Deepest nesting of '[' and '{' outside strings; stops counting once past `limit`.
int NestingDepth(std::string_view text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so an escaped quote does not end the string and let
                // its brackets be counted.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // For [{"a":[1]}] the depth climbs 1, 2, 3, and 3 is returned.
            deepest = std::max(deepest, ++depth);
            if (deepest > limit) {
                return deepest;
            }
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::optional<nlohmann::json> JsonAsset::Parse(std::string_view text, std::string_view source,
                                               const JsonLimits& limits, std::string& error) {
    std::string where(source);
    if (text.size() > limits.maxBytes) {
        error = where + ": " + std::to_string(text.size()) + " bytes, more than the limit of " +
                std::to_string(limits.maxBytes);
        return std::nullopt;
    }
    // A depth equal to the limit passes: with 256, the scan gives up at the 257th level. It keeps
    // only counters, so deep input costs it no stack.
    if (NestingDepth(text, limits.maxDepth) > limits.maxDepth) {
        error = where + ": nested deeper than " + std::to_string(limits.maxDepth) + " levels";
        return std::nullopt;
    }
    try {
        return nlohmann::json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        // Drop the library's "[json.exception.parse_error.101] " prefix.
        std::string what = e.what();
        // Both tests must hold, so a message in another form is kept whole.
        if (auto close = what.find("] "); what.starts_with("[json.exception") && close != std::string::npos) {
            what.erase(0, close + 2);
        }
        error = where + ": malformed JSON: " + what;
        return std::nullopt;
    }
}

std::shared_ptr<JsonAsset> JsonAsset::LoadAsset(const std::filesystem::path& file, std::string& error) {
    JsonLimits limits;
    std::string text;
    if (!TextAsset::ReadFile(file, limits.maxBytes, text, error)) {
        return nullptr;
    }
    auto value = Parse(text, file.string(), limits, error);
    if (!value) {
        return nullptr;
    }
    return std::make_shared<JsonAsset>(std::move(*value));
}

} // namespace engine
