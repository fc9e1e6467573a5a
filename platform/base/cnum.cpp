/*
 * Formats and parses numbers by the rules of the C locale, so the decimal separator is a point
 * whatever locale the program runs in. The functions that call the C library hold a ScopedCLocale,
 * which switches the calling thread alone and restores its former locale on return.
 */
#include "platform/base/cnum.h"

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace plat {
namespace {

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches this thread to the C locale for the scope.
class ScopedCLocale {
public:
    ScopedCLocale() : m_old(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(m_old); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_old;
};

}  // namespace

std::string VFormatC(const char* fmt, va_list args)
{
    ScopedCLocale c;
    va_list copy;
    // The first pass uses up the copy, leaving args unread for the second.
    va_copy(copy, args);
    char small[256];
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    if (n < 0)
        return {};
    // n excludes the terminating null: 255 characters fit, 256 need the second pass.
    if (static_cast<size_t>(n) < sizeof small)
        return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), fmt, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

std::string FormatC(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string s = VFormatC(fmt, args);
    va_end(args);
    return s;
}

int AtoiC(const std::string& text)
{
    ScopedCLocale c;
    errno = 0;
    // Out-of-range text saturates here, then clamps below: "3000000000" gives INT_MAX. Text
    // without a number gives 0.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double StrtodC(const std::string& text, size_t* used)
{
    ScopedCLocale c;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // "1.5mm" gives 3; 0 means no number was found.
    if (used)
        *used = static_cast<size_t>(end - text.c_str());
    return v;
}

double AtofC(const std::string& text) { return StrtodC(text, nullptr); }

int ScanC(const char* text, const char* fmt, ...)
{
    ScopedCLocale c;
    va_list args;
    va_start(args, fmt);
    // Counts the fields stored, or EOF when text ends before the first.
    const int n = std::vsscanf(text, fmt, args);
    va_end(args);
    return n;
}

}  // namespace plat
