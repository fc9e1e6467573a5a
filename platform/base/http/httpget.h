// Fetches one web resource synchronously with a GET of its own request
// headers: the response's raw header text, or its body written to a file.
// Redirections are refused, credentials are never sent, and every transfer
// is bounded in time and size, because the calls block the caller's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

#include "platform/base/http/response.h"
#include "platform/base/wintypes.h"

namespace plat {

struct HttpLimits {
    long connectTimeoutMs = 10000;
    long totalTimeoutMs = 30000;
    size_t maxBodyBytes = size_t(16) << 20;
    // Tests: a PEM file of certificates trusted instead of the system's.
    std::string trustedCertificates;
};

}  // namespace plat

class CHttpGetter {
public:
    static constexpr char kDefaultRequestHeaders[] = "Accept: */*\r\nUser-Agent: HttpGet_DataGatherer\r\n";
    static constexpr char kImageRequestHeaders[] = "Accept: image/*\r\nUser-Agent: HttpGet_DataGatherer\r\n";
    // The agent named when the request headers name none.
    static constexpr char kSessionAgent[] = "HttpGet - Data Gatherer";

    CHttpGetter();
    ~CHttpGetter();
    CHttpGetter(const CHttpGetter&) = delete;
    CHttpGetter& operator=(const CHttpGetter&) = delete;

    // Drops the transfer and what it read.
    void Close();

    // Sends the GET and reads the response. TRUE for a 2xx answer: the
    // header text then holds the raw response headers and the body waits
    // for ReadBody. An address that is not http or https, or that carries a
    // user name, fails before connecting (code 1); a 3xx answer fails with
    // code 2, any other status with code 1; so do the time-outs and a body
    // over the cap.
    BOOL HttpGet(const std::string& url);
    // The body length after HttpGet, or -1 (failed request, empty body).
    int ReadBody();
    // HttpGet and ReadBody; when path is given, the body replaces that file
    // atomically. The length, or -1 with no file written.
    int GetToFile(const std::string& url, const std::string* path);
    // GetToFile asking for an image.
    int GetImageToFile(const std::string& url, const std::string& path);
    // The raw response headers of a GET, without its body; empty on failure.
    const std::string& GetHeaders(const std::string& url);

    // Before a request, the headers to send (CR LF lines); after a
    // successful one, the raw response headers.
    const std::string& HeaderText() const { return m_strHeaders; }

    // The status of the last answer (0 when none came).
    int StatusCode() const { return m_nStatus; }
    // Why the last request failed: the CHttpGetException code (1 or 2), or
    // 0 when it did not fail that way.
    int LastHttpGetError() const { return m_nHttpGetError; }
    // The transfer's own error code for a failure below HTTP (0 for none).
    int LastTransferError() const { return m_nTransferError; }
    const uint8_t* BodyData() const { return m_reader.BodyData(); }
    size_t BodySize() const { return m_reader.BodySize(); }

    // While *flag is true a transfer ends at once as failed (code
    // CURLE_ABORTED_BY_CALLBACK); another thread may set it. nullptr: none.
    void SetCancelFlag(const std::atomic<bool>* flag) { m_cancel = flag; }

    const plat::HttpLimits& Limits() const { return m_limits; }
    // Tests shorten the time-outs and the cap.
    void SetLimits(const plat::HttpLimits& limits);

private:
    BOOL Request(const std::string& url, bool wantBody);

    std::string m_strHeaders = kDefaultRequestHeaders;
    plat::HttpLimits m_limits;
    plat::HttpResponseReader m_reader;
    int m_nStatus = 0;
    int m_nHttpGetError = 0;
    int m_nTransferError = 0;
    bool m_bAnswered = false;
    const std::atomic<bool>* m_cancel = nullptr;
};
