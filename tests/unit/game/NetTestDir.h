#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

namespace halvex_test {

/// An empty folder under the system's temporary folder, unique to this process and `name`, so
/// test programs running side by side never share one.
inline std::filesystem::path FreshTempDir(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / ("halvex_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace halvex_test
