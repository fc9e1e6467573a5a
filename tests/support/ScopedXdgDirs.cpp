/*
 * Makes a fresh folder, points the XDG variables into it and resets the settings store after each
 * change of the environment, on the way in and on the way out.
 */
#include "tests/support/ScopedXdgDirs.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <vector>

#include "platform/base/settings.h"

namespace testsupport {

namespace {

std::string MakeTempRoot()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/chronovista-test-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so it needs a writable, null-terminated copy.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!::mkdtemp(buffer.data()))
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    return buffer.data();
}

}  // namespace

ScopedXdgDirs::ScopedXdgDirs() : m_root(MakeTempRoot())
{
    ::mkdir(RuntimeDir().c_str(), 0700);
    m_env[0] = std::make_unique<ScopedEnv>("XDG_CONFIG_HOME", ConfigHome().c_str());
    m_env[1] = std::make_unique<ScopedEnv>("XDG_DATA_HOME", DataHome().c_str());
    m_env[2] = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", RuntimeDir().c_str());
    plat::ResetSettings();
}

ScopedXdgDirs::~ScopedXdgDirs()
{
    // The variables go back before the reset, so settings loaded afterwards come from the restored
    // folders.
    for (auto& env : m_env)
        env.reset();
    plat::ResetSettings();
    // With an error code, a failed deletion does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_root, ignored);
}

}  // namespace testsupport
