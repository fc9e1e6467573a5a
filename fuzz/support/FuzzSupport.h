// Set-up shared by the fuzz targets: a pinned time zone and numeric locale,
// and user folders in a private temporary folder, so that a target never
// reads or writes the real home folder.
#pragma once

#include <algorithm>
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/base/files.h"

namespace fuzzsupport {

// The temporary folder that stands for the home folder; made once.
inline const std::string& ScratchDir()
{
    // Never destroyed: the exit handler that removes the folder runs after
    // every static object is gone.
    static const std::string* const dir = [] {
        // Memory-backed where there is one: every save syncs its file.
        const char* tmp = std::getenv("TMPDIR");
        const bool shm = ::access("/dev/shm", W_OK) == 0;
        auto* made = new std::string(std::string(tmp && *tmp ? tmp : shm ? "/dev/shm" : "/tmp") + "/cv-fuzz-XXXXXX");
        if (!::mkdtemp(&(*made)[0]))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return made;
    }();
    return *dir;
}

// Writes an input as the two files that a two-file reader opens: the first
// two bytes (little-endian) give how many of the rest form the first file,
// the others are the second. False for an input too short to say.
inline bool WriteTwoFiles(const uint8_t* data, size_t size, const std::string& first, const std::string& second)
{
    if (size < 2)
        return false;
    const size_t firstBytes = std::min<size_t>(size - 2, size_t(data[0]) | size_t(data[1]) << 8);
    plat::AtomicWriteFile(first, data + 2, firstBytes);
    plat::AtomicWriteFile(second, data + 2 + firstBytes, size - 2 - firstBytes);
    return true;
}

inline void InitHeadless()
{
    const std::string& dir = ScratchDir();
    ::setenv("TZ", "UTC", 1);
    ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    ::setenv("HOME", dir.c_str(), 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    std::setlocale(LC_NUMERIC, "C");
}

}  // namespace fuzzsupport
