/*
 * Reads a whole file into a string and wraps it as an asset named after the file's stem. LoadAsset
 * hands its error string straight to ReadFile, so the message reaches the caller unchanged.
 * ReadFile measures before it allocates, which turns an oversized file away without opening it.
 */
#include "engine/assets/TextAsset.h"

#include <fstream>
#include <system_error>

namespace engine {

bool TextAsset::ReadFile(const std::filesystem::path& file, std::size_t maxBytes, std::string& out,
                         std::string& error) {
    std::error_code ec;
    auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = file.string() + ": cannot be read (" + ec.message() + ")";
        return false;
    }
    if (size > maxBytes) {
        error = file.string() + ": " + std::to_string(size) + " bytes, more than the limit of " +
                std::to_string(maxBytes);
        return false;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot be opened";
        return false;
    }
    // read fills storage that already exists, so the string gets its length first; if 100 bytes
    // were measured and 60 arrive, gcount cuts it to 60.
    out.assign(static_cast<std::size_t>(size), '\0');
    in.read(out.data(), static_cast<std::streamsize>(size));
    // The file may have changed size since it was measured: keep what was read, within the limit.
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        error = file.string() + ": read error";
        return false;
    }
    return true;
}

std::shared_ptr<TextAsset> TextAsset::LoadAsset(const std::filesystem::path& file, std::string& error) {
    std::string bytes;
    if (!ReadFile(file, kMaxBytes, bytes, error)) {
        return nullptr;
    }
    return std::make_shared<TextAsset>(file.stem().string(), std::move(bytes));
}

} // namespace engine
