// One HTTP response as the transfer hands it over: header lines and body
// pieces, both held under a cap. It knows nothing of sockets, so every
// byte a server can send reaches it the same way in tests and fuzzing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class HttpResponseReader {
public:
    // Header text beyond this is no response we want.
    static constexpr size_t kDefaultMaxHeaderBytes = size_t(64) << 10;
    // The body buffer grows in these steps and is shrunk once at the end.
    static constexpr size_t kBodyGrowStep = 65536;
    // In text mode a body is read in lines of at most this many bytes.
    static constexpr size_t kTextLineBytes = 1023;

    explicit HttpResponseReader(size_t maxBodyBytes, size_t maxHeaderBytes = kDefaultMaxHeaderBytes);
    ~HttpResponseReader();
    HttpResponseReader(const HttpResponseReader&) = delete;
    HttpResponseReader& operator=(const HttpResponseReader&) = delete;

    // Forgets everything read so far.
    void Reset();
    void SetMaxBodyBytes(size_t maxBodyBytes) { m_maxBody = maxBodyBytes; }

    // One header line with its line end, as received. A status line starts
    // the header text afresh: an interim reply (100 Continue) may come
    // first. False when the text would pass its cap.
    bool AddHeaderLine(const char* data, size_t size);
    // A piece of the body. False when the body would pass its cap or the
    // buffer cannot grow.
    bool AddBody(const char* data, size_t size);

    // The blank line after the headers was read.
    bool HeadersComplete() const { return m_headersComplete; }
    // The code of the last status line; 0 before one was read or when it
    // has none.
    int Status() const { return m_status; }
    const std::string& RawHeaders() const { return m_rawHeaders; }
    // The value of the first header of that name (the name compared without
    // case), blanks trimmed; empty when there is none.
    std::string HeaderValue(const std::string& name) const;
    // The body is an image ("Content-Type: image/..."), read as bytes.
    bool IsImage() const;

    // Ends the body: an image stays as received; any other type is read as
    // text, where every line (up to a line feed, or kTextLineBytes long)
    // ends at its first zero byte. Then the buffer is shrunk to the length.
    // The length, or -1 for an empty body.
    int64_t FinishBody();
    const uint8_t* BodyData() const { return m_body; }
    size_t BodySize() const { return m_bodySize; }
    // Room the body buffer holds now (its growth is part of the contract).
    size_t BodyCapacity() const { return m_bodyCapacity; }

private:
    void FreeBody();

    size_t m_maxBody;
    size_t m_maxHeader;
    std::string m_rawHeaders;
    int m_status = 0;
    bool m_headersComplete = false;
    uint8_t* m_body = nullptr;
    size_t m_bodySize = 0;
    size_t m_bodyCapacity = 0;
};

// The code of a status line ("HTTP/1.1 404 Not Found", "HTTP/2 200"); 0
// when the line is none.
int ParseHttpStatusLine(const std::string& line);
// Header names and media types compare without ASCII case.
bool HttpNameEquals(const std::string& a, const std::string& b);
// A header field with the blanks and line ends around it removed.
std::string TrimHttpBlanks(const std::string& s);

}  // namespace plat
