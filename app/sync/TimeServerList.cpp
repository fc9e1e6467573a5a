/*
 * Turns Windows-1252 text of alternating host and location lines into UTF-8 entries, taking the
 * text from the caller or from the program's resources.
 */
#include "app/sync/TimeServerList.h"

#include <string_view>

#include "platform/base/codepage.h"
#include "platform/base/resources.h"

namespace {

// Leaves pos behind the line feed, or at the end of the text, so the caller's loop always
// advances. For "a\r\nb" from 0 it returns "a" and sets pos to 3.
std::string_view NextLine(std::string_view text, size_t* pos)
{
    const size_t start = *pos;
    size_t end = text.find('\n', start);
    *pos = end == std::string_view::npos ? text.size() : end + 1;
    if (end == std::string_view::npos)
        end = text.size();
    if (end > start && text[end - 1] == '\r')
        --end;
    return text.substr(start, end - start);
}

}  // namespace

std::vector<TimeServerEntry> ParseTimeServerList(const uint8_t* text, size_t size)
{
    std::vector<TimeServerEntry> entries;
    if (!text)
        return entries;
    const std::string_view all(reinterpret_cast<const char*>(text), size);
    size_t pos = 0;
    while (pos < all.size()) {
        TimeServerEntry e;
        // Blank lines are not skipped: they count as a host or a location.
        e.host = plat::Cp1252ToUtf8(NextLine(all, &pos));
        if (pos < all.size())
            e.location = plat::Cp1252ToUtf8(NextLine(all, &pos));
        entries.push_back(std::move(e));
    }
    return entries;
}

std::vector<TimeServerEntry> LoadTimeServerList()
{
    const plat::ResourceSpan r = plat::FindResource("TZDB", IDR_TIME_SERVERS);
    return ParseTimeServerList(r.data, r.size);
}
