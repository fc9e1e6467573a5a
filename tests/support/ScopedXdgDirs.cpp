#include "tests/support/ScopedXdgDirs.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "platform/base/settings.h"

namespace testsupport {

namespace {

const char* const kNames[3] = {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};

std::string MakeTempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/chronovista-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return buffer.data();
}

}  // namespace

ScopedXdgDirs::ScopedXdgDirs() : m_root(MakeTempRoot())
{
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(kNames[i]);
        m_saved[i] = Saved{kNames[i], value != nullptr, value ? value : ""};
    }
    ::mkdir(RuntimeDir().c_str(), 0700);
    ::setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), 1);
    ::setenv("XDG_DATA_HOME", DataHome().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", RuntimeDir().c_str(), 1);
    plat::ResetSettings();
}

ScopedXdgDirs::~ScopedXdgDirs()
{
    for (const Saved& saved : m_saved) {
        if (saved.present)
            ::setenv(saved.name, saved.value.c_str(), 1);
        else
            ::unsetenv(saved.name);
    }
    plat::ResetSettings();
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

}  // namespace testsupport
