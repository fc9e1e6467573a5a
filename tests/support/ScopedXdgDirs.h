// Gives a test its own empty configuration, data and runtime folders, so
// that nothing reads or writes the real home folder.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ScopedEnv.h"

namespace testsupport {

class ScopedXdgDirs {
public:
    // Creates a temporary folder, points XDG_CONFIG_HOME, XDG_DATA_HOME and
    // XDG_RUNTIME_DIR below it and resets the settings store.
    ScopedXdgDirs();
    // Restores the variables, resets the settings store and deletes the folder.
    ~ScopedXdgDirs();
    ScopedXdgDirs(const ScopedXdgDirs&) = delete;
    ScopedXdgDirs& operator=(const ScopedXdgDirs&) = delete;

    const std::string& Root() const { return m_root; }
    std::string ConfigHome() const { return m_root + "/config"; }
    std::string DataHome() const { return m_root + "/data"; }
    std::string RuntimeDir() const { return m_root + "/runtime"; }

private:
    std::string m_root;
    std::unique_ptr<ScopedEnv> m_env[3];
};

}  // namespace testsupport
