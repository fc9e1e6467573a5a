/*
 * Runs one exchange and, only when it succeeds, fills the optional offset and moves the held
 * instant to t4 plus that offset.
 */
#include "timecore/SiteTime.h"
#include "timecore/Sntp.h"

int CSiteTime::QueryTimeServer(const std::string& server, int64_t* offset, int attempts, int timeoutMs)
{
    SntpStamps s;
    const int code = ExchangeSntp(server, attempts, timeoutMs, &s);
    if (code != SNTP_SUCCESS)
        return code;
    const int64_t measured = SntpClockOffset(s);
    if (offset)
        *offset = measured;
    m_Time = CTimePoint(s.t4 + measured);
    return SNTP_SUCCESS;
}
