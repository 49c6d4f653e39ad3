// A directory of its own for each test, removed afterwards, so that tests run in parallel.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace storage_test {

// Must be called while a test runs, because the folder is named after the current test and there
// is none outside it.
inline std::filesystem::path MakeTestDir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    // Parameterised and typed tests have a slash in their names, which would otherwise split the
    // folder name into nested folders.
    for (char& each : name) {
        if (each == '/' || each == '\\') {
            each = '_';
        }
    }
#if defined(_WIN32)
    const std::string pid = "w";
#else
    const std::string pid = std::to_string(::getpid());
#endif
    auto dir = std::filesystem::temp_directory_path() / ("pelorin-storage-" + pid + "-" + name);
    // Starts empty even when an earlier process with the same id left its folder behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

inline void RemoveTestDir(const std::filesystem::path& dir) {
    std::error_code ignored;
    // Give back write permission first, in case a test took it away.
    std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    // Only the direct entries get their permissions back, not those deeper down.
    for (const auto& entry : std::filesystem::directory_iterator(dir, ignored)) {
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    }
    std::filesystem::remove_all(dir, ignored);
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps CR LF as given; text mode on Windows would add another CR.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace storage_test
