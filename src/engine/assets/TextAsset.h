#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// The raw contents of a text or data file (.txt, .json, .xml, .bytes, .csv): what a configuration
/// loader or a record reader parses itself.
class TextAsset {
public:
    static constexpr std::string_view kAssetKind = "TextAsset";
    /// Largest file read, in bytes.
    static constexpr std::size_t kMaxBytes = 64u << 20;

    /// The extensions tried, in order, for a path without one.
    static std::vector<std::string> AssetExtensions() { return {".txt", ".json", ".xml", ".bytes", ".csv"}; }
    /// Reads the whole file; null with the reason in `error` (missing, unreadable, too large).
    static std::shared_ptr<TextAsset> LoadAsset(const std::filesystem::path& file, std::string& error);

    /// Reads at most `maxBytes` of `file` into `out`; false with the reason in `error` when the
    /// file cannot be read or is larger.
    static bool ReadFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                         std::string& error);

    TextAsset(std::string name, std::string bytes) : m_name(std::move(name)), m_bytes(std::move(bytes)) {}

    /// The file name without its extension.
    const std::string& name() const { return m_name; }
    /// The contents as text (no conversion is made; files are UTF-8).
    const std::string& text() const { return m_bytes; }
    /// The contents as bytes.
    std::string_view bytes() const { return m_bytes; }

private:
    std::string m_name;
    std::string m_bytes;
};

} // namespace engine
