#pragma once

#include "engine/assets/Assets.h"
#include "engine/assets/TextAsset.h"
#include "engine/core/Log.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace assets_test {

/// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        m_path = std::filesystem::temp_directory_path() /
                 ("halvex-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
        m_path = std::filesystem::canonical(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return m_path; }

    /// Writes `text` to `relative` (creating its folders); returns the full path.
    std::filesystem::path Write(const std::string& relative, std::string_view text) const {
        auto file = m_path / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

private:
    std::filesystem::path m_path;
};

/// An assets root in a temporary folder for one test; the asset state is reset around it.
class AssetRoot : public TempDir {
public:
    AssetRoot() {
        engine::Assets::Reset();
        engine::Assets::SetRoot(path());
    }
    ~AssetRoot() {
        engine::Assets::Reset();
        engine::Assets::SetRoot({});
    }
};

/// Records the platform log lines written while it exists.
class LogLines {
public:
    LogLines() {
        m_id = engine::Log::AddListener([this](engine::LogLevel level, std::string_view text) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back({level, std::string(text)});
        });
    }
    ~LogLines() { engine::Log::RemoveListener(m_id); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    /// The texts at `level`.
    std::vector<std::string> At(engine::LogLevel level) const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> out;
        for (const auto& [l, text] : m_lines) {
            if (l == level) {
                out.push_back(text);
            }
        }
        return out;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::pair<engine::LogLevel, std::string>> m_lines;
    int m_id = 0;
};

/// A text asset that counts how often a file was actually read.
struct CountedText {
    static constexpr std::string_view kAssetKind = "CountedText";
    static std::vector<std::string> AssetExtensions() { return {".txt"}; }
    static std::shared_ptr<CountedText> LoadAsset(const std::filesystem::path& file, std::string& error) {
        auto text = engine::TextAsset::LoadAsset(file, error);
        if (!text) {
            return nullptr;
        }
        ++reads;
        auto c = std::make_shared<CountedText>();
        c->text = text->text();
        return c;
    }
    static inline int reads = 0;
    std::string text;
};

} // namespace assets_test
