// Temporary files and directories for the tests, on every platform.
#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

// A new empty directory under the system's temporary directory, its name starting with
// prefix. Empty when none could be made.
inline std::string MakeTempDirectory(const std::string& prefix) {
    std::random_device random;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; attempt++) {
        std::filesystem::path candidate = base / (prefix + std::to_string(random()));
        std::error_code error;
        if (std::filesystem::create_directory(candidate, error)) return candidate.string();
    }
    return std::string();
}

// A new file under the system's temporary directory holding bytes. Its path, or empty.
inline std::string WriteTempFile(const std::string& prefix, const std::string& bytes) {
    std::random_device random;
    std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; attempt++) {
        std::filesystem::path candidate = base / (prefix + std::to_string(random()));
        if (std::filesystem::exists(candidate)) continue;
        std::ofstream out(candidate, std::ios::binary);
        out << bytes;
        if (out.good()) return candidate.string();
    }
    return std::string();
}
