/*
 * Collects one HTTP response from pieces and turns its body into the final bytes. Header lines and
 * body pieces are added in the order they arrive, each checked against a cap before it is stored;
 * a refusal tells the caller to stop. Finishing the body comes last and looks up the content type
 * in the stored headers, so it has to run before a reset. The body lives in one malloc block that
 * the reader owns and frees.
 */
#include "platform/base/http/response.h"

#include <cstdlib>
#include <cstring>

#include "platform/base/cnum.h"

namespace plat {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string TrimHttpBlanks(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b]))
        ++b;
    while (e > b && IsBlank(s[e - 1]))
        --e;
    return s.substr(b, e - b);
}

bool HttpNameEquals(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    return true;
}

int ParseHttpStatusLine(const std::string& line)
{
    // In "HTTP/1.1 404 Not Found" the first loop stops at the space at 8, the second at 9, and the
    // digits are 9 to 11. A fourth digit, as in "HTTP/1.1 2000", makes the result 0.
    if (line.compare(0, 5, "HTTP/") != 0)
        return 0;
    size_t i = 5;
    while (i < line.size() && line[i] != ' ')
        ++i;
    while (i < line.size() && line[i] == ' ')
        ++i;
    if (i + 3 > line.size() || !IsDigit(line[i]) || !IsDigit(line[i + 1]) || !IsDigit(line[i + 2]))
        return 0;
    if (i + 3 < line.size() && !IsBlank(line[i + 3]))
        return 0;
    return AtoiC(line.substr(i, 3));
}

HttpResponseReader::HttpResponseReader(size_t maxBodyBytes, size_t maxHeaderBytes)
    : m_maxBody(maxBodyBytes), m_maxHeader(maxHeaderBytes)
{
}

HttpResponseReader::~HttpResponseReader() { FreeBody(); }

void HttpResponseReader::FreeBody()
{
    std::free(m_body);
    m_body = nullptr;
    m_bodySize = 0;
    m_bodyCapacity = 0;
}

void HttpResponseReader::Reset()
{
    m_rawHeaders.clear();
    m_status = 0;
    m_headersComplete = false;
    FreeBody();
}

bool HttpResponseReader::AddHeaderLine(const char* data, size_t size)
{
    const std::string line(data, size);
    const int status = ParseHttpStatusLine(line);
    if (status != 0) {
        // Clearing first also means that the header cap counts the latest reply alone, not the
        // interim ones before it.
        m_rawHeaders.clear();
        m_status = status;
        m_headersComplete = false;
    } else if (line == "\r\n" || line == "\n") {
        m_headersComplete = true;
    }
    if (m_rawHeaders.size() + size > m_maxHeader)
        return false;
    m_rawHeaders += line;
    return true;
}

bool HttpResponseReader::AddBody(const char* data, size_t size)
{
    if (size == 0)
        return true;
    // Written as a subtraction so that no sum can overflow; the first test keeps it from going
    // below zero. With a cap of 100 and 60 bytes held, a piece of 50 is refused because 60 > 50.
    if (size > m_maxBody || m_bodySize > m_maxBody - size)
        return false;
    const size_t needed = m_bodySize + size;
    if (needed > m_bodyCapacity) {
        // Whole steps; realloc can move large blocks without copying them.
        const size_t steps = (needed - m_bodyCapacity + kBodyGrowStep - 1) / kBodyGrowStep;
        // With 65536 bytes of room and 135000 needed, two steps are added, giving 196608.
        const size_t capacity = m_bodyCapacity + steps * kBodyGrowStep;
        // The result goes to its own variable because a failed realloc leaves the old block valid,
        // and m_body must still own it.
        void* grown = std::realloc(m_body, capacity);
        if (!grown)
            return false;
        m_body = static_cast<uint8_t*>(grown);
        m_bodyCapacity = capacity;
    }
    std::memcpy(m_body + m_bodySize, data, size);
    m_bodySize = needed;
    return true;
}

std::string HttpResponseReader::HeaderValue(const std::string& name) const
{
    size_t pos = 0;
    while (pos < m_rawHeaders.size()) {
        size_t eol = m_rawHeaders.find('\n', pos);
        if (eol == std::string::npos)
            eol = m_rawHeaders.size();
        const std::string line = m_rawHeaders.substr(pos, eol - pos);
        // Only the first colon splits the line, so a value may contain more of them. The trim also
        // removes the CR left before the line feed.
        const size_t colon = line.find(':');
        if (colon != std::string::npos && HttpNameEquals(TrimHttpBlanks(line.substr(0, colon)), name))
            return TrimHttpBlanks(line.substr(colon + 1));
        pos = eol + 1;
    }
    return {};
}

bool HttpResponseReader::IsImage() const
{
    const std::string type = HeaderValue("Content-Type");
    // A bare "image/" is not enough, and a reply without a content type is handled as text.
    return type.size() > 6 && HttpNameEquals(type.substr(0, 6), "image/");
}

int64_t HttpResponseReader::FinishBody()
{
    // For "ab\0cd\nef" the first line is cut to "ab", losing its line feed too, and "ef" is kept
    // whole: 4 bytes, "abef".
    if (!IsImage()) {
        size_t out = 0;
        size_t in = 0;
        while (in < m_bodySize) {
            size_t end = in + kTextLineBytes < m_bodySize ? in + kTextLineBytes : m_bodySize;
            if (const void* lf = std::memchr(m_body + in, '\n', end - in))
                end = static_cast<size_t>(static_cast<const uint8_t*>(lf) - m_body) + 1;
            size_t keep = end - in;
            if (const void* zero = std::memchr(m_body + in, 0, keep))
                keep = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (m_body + in));
            // The kept bytes move down within the same buffer and may overlap, hence memmove; out
            // never passes in.
            std::memmove(m_body + out, m_body + in, keep);
            out += keep;
            in = end;
        }
        m_bodySize = out;
    }
    // A text body of nothing but zero bytes ends up here as well. Leaving now also avoids a
    // realloc to size 0.
    if (m_bodySize == 0) {
        FreeBody();
        return -1;
    }
    if (m_bodySize < m_bodyCapacity) {
        // If shrinking fails, the larger block is still valid and stays in use.
        if (void* shrunk = std::realloc(m_body, m_bodySize)) {
            m_body = static_cast<uint8_t*>(shrunk);
            m_bodyCapacity = m_bodySize;
        }
    }
    return static_cast<int64_t>(m_bodySize);
}

}  // namespace plat
