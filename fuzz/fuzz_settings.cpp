// Feeds arbitrary bytes to the settings store as its file, then saves, reads
// the saved file back and saves again: both saves must give the same text.
// A damaged file is kept aside; that is a pass.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "fuzz/support/FuzzSupport.h"
#include "platform/base/files.h"
#include "platform/base/paths.h"
#include "platform/base/settings.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets one value (which saves the whole file) and gives the saved text.
std::string SaveOnce()
{
    HKEY key = nullptr;
    if (plat::RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\Orvandel\\Chronovista\\Fuzz", 0, nullptr, 0,
                             KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
        __builtin_trap();
    const DWORD one = 1;
    plat::RegSetValueEx(key, "Saved", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    // Every value that was read can be queried back.
    char buffer[64];
    DWORD type = 0, size = sizeof buffer;
    if (plat::RegQueryValueEx(key, "Saved", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        __builtin_trap();
    plat::RegCloseKey(key);
    return ReadAll(plat::SettingsFilePath());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::InitHeadless();
    plat::SetSettingsReportHook([](const std::string&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    plat::ResetSettings();
    const std::string path = plat::SettingsFilePath();
    const std::string folder = path.substr(0, path.rfind('/'));
    plat::MakeDirs(folder, 0700);
    ::unlink((path + ".bad").c_str());
    for (int n = 2; n <= 9; ++n)
        ::unlink((path + ".bad." + std::to_string(n)).c_str());
    plat::AtomicWriteFile(path, data, size);

    const std::string first = SaveOnce();
    plat::ResetSettings();
    const std::string second = SaveOnce();
    if (first != second)
        __builtin_trap();
    return 0;
}
