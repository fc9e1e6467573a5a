#include "platform/ui/fontsetup.h"

#include <system_error>

#include <fontconfig/fontconfig.h>

namespace plat {

FontSetupAhead::FontSetupAhead()
{
    try {
        m_thread = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
    }
}

FontSetupAhead::~FontSetupAhead() { Wait(); }

void FontSetupAhead::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

}  // namespace plat
