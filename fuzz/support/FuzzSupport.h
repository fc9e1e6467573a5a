// Set-up shared by the fuzz targets: a pinned time zone and numeric locale,
// and user folders in a private temporary folder, so that a target never
// reads or writes the real home folder.
#pragma once

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzzsupport {

// The temporary folder that stands for the home folder; made once.
inline const std::string& ScratchDir()
{
    static const std::string dir = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cv-fuzz-XXXXXX";
        if (!::mkdtemp(&pattern[0]))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return pattern;
    }();
    return dir;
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
