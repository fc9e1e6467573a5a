// The dial-up connection calls of the program, over a system that has no
// dial-up networking: the computer counts as connected through its LAN,
// dialling succeeds without doing anything, and so does hanging up. Tests
// put their own object in place of the system's.
#pragma once

#include <memory>

#include "platform/base/wintypes.h"

constexpr DWORD INTERNET_CONNECTION_MODEM = 0x01;
constexpr DWORD INTERNET_CONNECTION_LAN = 0x02;
constexpr DWORD INTERNET_CONNECTION_PROXY = 0x04;
constexpr DWORD INTERNET_AUTODIAL_FORCE_ONLINE = 1;

namespace plat {

class DialUp {
public:
    virtual ~DialUp() = default;
    // Non-zero when a connection is configured and up; flags tell how.
    virtual BOOL InternetGetConnectedState(DWORD* flags, DWORD reserved);
    // Non-zero when connected afterwards.
    virtual BOOL InternetAutodial(DWORD flags, void* window);
    // Non-zero when the connection was ended.
    virtual BOOL InternetAutodialHangup(DWORD reserved);
};

// The one in use; there always is one.
DialUp& CurrentDialUp();
// Installs another (nullptr puts the system's back); gives the previous one.
std::shared_ptr<DialUp> SetDialUp(std::shared_ptr<DialUp> dialUp);

}  // namespace plat
