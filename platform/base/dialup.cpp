/*
 * Reports success for each dial-up call and hands callers one shared, replaceable object.
 */
#include "platform/base/dialup.h"

#include <utility>

namespace plat {

BOOL DialUp::InternetGetConnectedState(DWORD* flags, DWORD)
{
    if (flags)
        *flags = INTERNET_CONNECTION_LAN;
    return TRUE;
}

BOOL DialUp::InternetAutodial(DWORD, void*) { return TRUE; }

BOOL DialUp::InternetAutodialHangup(DWORD) { return TRUE; }

namespace {
// Created on first use, so it exists even for callers running during static initialisation.
std::shared_ptr<DialUp>& Current()
{
    static std::shared_ptr<DialUp> current = std::make_shared<DialUp>();
    return current;
}
}  // namespace

// The reference owns nothing: it lasts only while some shared_ptr keeps the object.
DialUp& CurrentDialUp() { return *Current(); }

std::shared_ptr<DialUp> SetDialUp(std::shared_ptr<DialUp> dialUp)
{
    if (!dialUp)
        dialUp = std::make_shared<DialUp>();
    return std::exchange(Current(), std::move(dialUp));
}

}  // namespace plat
