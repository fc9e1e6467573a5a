/*
 * Runs one blocking GET through libcurl and keeps the answer in a response reader. A request
 * checks the address first, then sets up a handle whose callbacks feed header lines and body
 * pieces to the reader, and judges the outcome by transfer result and status together. Failures
 * met on the way are thrown as exceptions and turned into stored error codes at the end of the
 * request. The header text is both input and output: a successful request replaces what was sent
 * with what came back. Finishing the body and writing it to a file come after that, and only for a
 * request that succeeded.
 */
#include "platform/base/http/httpget.h"

#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/http/CurlRuntime.h"

namespace {

void InitCurlOnce()
{
    // Getters on several threads share this flag, so the library's global set-up runs once and the
    // others wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter {
    void operator()(CURL* h) const { curl_easy_cleanup(h); }
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
template <class T>
using CurlPtr = std::unique_ptr<T, CurlDeleter>;

// What the transfer callbacks share with the request.
struct Transfer {
    plat::HttpResponseReader* reader;
    bool wantBody;
    bool stoppedAtBody = false;
};

// Returning fewer bytes than were offered makes libcurl end the transfer with CURLE_WRITE_ERROR;
// that is how the reader's header cap stops a reply.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    return t->reader->AddHeaderLine(data, n) ? n : 0;
}

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (!t->wantBody) {
        // The headers are all we asked for: stop before the body.
        t->stoppedAtBody = true;
        // This ends the transfer with the same error as a refused piece, so the flag set above is
        // what lets Request tell the two apart.
        return 0;
    }
    return t->reader->AddBody(data, n) ? n : 0;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    const auto* cancel = static_cast<const std::atomic<bool>*>(user);
    return cancel && cancel->load() ? 1 : 0;
}

bool StartsWithNoCase(const std::string& s, const char* prefix)
{
    const std::string p(prefix);
    return s.size() >= p.size() && plat::HttpNameEquals(s.substr(0, p.size()), p);
}

// Only plain web addresses, and never one that carries credentials.
CurlPtr<CURLU> ParseAddress(const std::string& url)
{
    CurlPtr<CURLU> u(curl_url());
    if (!u || curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        throw CHttpGetException(1, "The address cannot be read.");
    // libcurl allocates the text, so it is copied and then freed with curl_free. A part the
    // address lacks comes back as an empty string.
    auto part = [&](CURLUPart which) {
        char* text = nullptr;
        std::string value;
        if (curl_url_get(u.get(), which, &text, 0) == CURLUE_OK && text)
            value = text;
        curl_free(text);
        return value;
    };
    const std::string scheme = part(CURLUPART_SCHEME);
    if (scheme != "http" && scheme != "https")
        throw CHttpGetException(1, "Only http and https addresses are fetched.");
    if (part(CURLUPART_HOST).empty())
        throw CHttpGetException(1, "The address names no server.");
    if (!part(CURLUPART_USER).empty() || !part(CURLUPART_PASSWORD).empty())
        throw CHttpGetException(1, "Addresses with credentials are refused.");
    return u;
}

void Append(CurlPtr<curl_slist>& list, const std::string& line)
{
    // The append returns the head of the list, usually the pointer already held. The old pointer
    // is therefore released before reset, which would otherwise free the list it is about to hold.
    // On failure the old list is untouched and still owned.
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
        throw CMemoryException();
    (void)list.release();
    list.reset(grown);
}

// The request header text as one header per line, with the cache bypass.
CurlPtr<curl_slist> RequestHeaders(const std::string& text, bool* namesAgent)
{
    CurlPtr<curl_slist> list;
    *namesAgent = false;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string::npos)
            eol = text.size();
        std::string line = text.substr(pos, eol - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty()) {
            *namesAgent = *namesAgent || StartsWithNoCase(line, "User-Agent:");
            Append(list, line);
        }
        pos = eol + 1;
    }
    Append(list, "Cache-Control: no-cache");
    Append(list, "Pragma: no-cache");
    return list;
}

}  // namespace

// The reader takes its cap from m_limits, so m_limits has to stay declared before m_reader in the
// class.
CHttpGetter::CHttpGetter() : m_reader(m_limits.maxBodyBytes) {}

CHttpGetter::~CHttpGetter() { Close(); }

void CHttpGetter::Close()
{
    // The status, the error codes and the header text are left alone, so they can still be read
    // after closing.
    m_reader.Reset();
    m_bAnswered = false;
}

void CHttpGetter::SetLimits(const plat::HttpLimits& limits)
{
    Close();
    m_limits = limits;
    m_reader.SetMaxBodyBytes(limits.maxBodyBytes);
}

BOOL CHttpGetter::HttpGet(const std::string& url) { return Request(url, true); }

BOOL CHttpGetter::Request(const std::string& url, bool wantBody)
{
    Close();
    m_nStatus = 0;
    m_nHttpGetError = 0;
    m_nTransferError = 0;
    try {
        // The address, the handle and the header list are freed in reverse order on every way out,
        // exceptions included. The address is declared before the handle so that it outlives it:
        // libcurl keeps using it during the transfer.
        CurlPtr<CURLU> address = ParseAddress(url);
        InitCurlOnce();
        CurlPtr<CURL> h(curl_easy_init());
        if (!h)
            throw CMemoryException();
        bool namesAgent = false;
        CurlPtr<curl_slist> headers = RequestHeaders(m_strHeaders, &namesAgent);
        Transfer transfer{&m_reader, wantBody};

        CURL* c = h.get();
        plat::CurlSetOption(c, CURLOPT_CURLU, address.get());
        plat::CurlSetOption(c, CURLOPT_PROTOCOLS_STR, "http,https");
        plat::CurlSetOption(c, CURLOPT_HTTPGET, 1L);
        plat::CurlSetOption(c, CURLOPT_FOLLOWLOCATION, 0L);
        plat::CurlSetOption(c, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_NONE));
        plat::CurlSetOption(c, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_IGNORED));
        plat::CurlSetOption(c, CURLOPT_HTTPHEADER, headers.get());
        if (!namesAgent)
            plat::CurlSetOption(c, CURLOPT_USERAGENT, kSessionAgent);
        // Without this, libcurl may use signals for name-lookup time-outs, which does not suit a
        // program with several threads.
        plat::CurlSetOption(c, CURLOPT_NOSIGNAL, 1L);
        plat::CurlSetOption(c, CURLOPT_CONNECTTIMEOUT_MS, m_limits.connectTimeoutMs);
        plat::CurlSetOption(c, CURLOPT_TIMEOUT_MS, m_limits.totalTimeoutMs);
        // Lets libcurl refuse a body whose announced length is over the cap; AddBody applies the
        // same cap to the bytes that really arrive.
        plat::CurlSetOption(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_limits.maxBodyBytes));
        if (!m_limits.trustedCertificates.empty())
            plat::CurlSetOption(c, CURLOPT_CAINFO, m_limits.trustedCertificates.c_str());
        // Keeps a proxy's reply to CONNECT away from OnHeader, where its status line would be
        // taken for the server's.
        plat::CurlSetOption(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        plat::CurlSetOption(c, CURLOPT_HEADERFUNCTION, &OnHeader);
        plat::CurlSetOption(c, CURLOPT_HEADERDATA, &transfer);
        plat::CurlSetOption(c, CURLOPT_WRITEFUNCTION, &OnBody);
        plat::CurlSetOption(c, CURLOPT_WRITEDATA, &transfer);
        if (m_cancel) {
            // libcurl calls the progress function only when progress is switched on. The flag is
            // read during the whole transfer and must outlive it.
            plat::CurlSetOption(c, CURLOPT_NOPROGRESS, 0L);
            plat::CurlSetOption(c, CURLOPT_XFERINFOFUNCTION, &OnProgress);
            plat::CurlSetOption(c, CURLOPT_XFERINFODATA, m_cancel);
        }

        const CURLcode rc = curl_easy_perform(c);
        // A write error counts as success only if OnBody stopped on purpose after the complete
        // headers. A reader that refused a line or a piece gives the same code but leaves
        // stoppedAtBody false.
        const bool headersOnlyDone = rc == CURLE_WRITE_ERROR && transfer.stoppedAtBody && m_reader.HeadersComplete();
        // Stored before the checks below throw, so StatusCode also tells the status of a failed
        // request.
        m_nStatus = m_reader.Status();
        if (rc != CURLE_OK && !headersOnlyDone)
            throw CInternetException(static_cast<int>(rc), curl_easy_strerror(rc));
        if (m_nStatus >= 300 && m_nStatus < 400)
            throw CHttpGetException(2, "Redirections are not followed.");
        // A status of 0, when no status line was recognised, ends here too.
        if (m_nStatus < 200 || m_nStatus >= 300)
            throw CHttpGetException(1, "The server answered with an error.");
        m_strHeaders = m_reader.RawHeaders();
        m_bAnswered = true;
        return TRUE;
    } catch (const CHttpGetException& e) {
        m_nHttpGetError = e.m_nCode;
    } catch (const CInternetException& e) {
        m_nTransferError = e.m_dwError;
    } catch (const CMemoryException&) {
        m_nTransferError = CURLE_OUT_OF_MEMORY;
    } catch (const std::bad_alloc&) {
        m_nTransferError = CURLE_OUT_OF_MEMORY;
    }
    // Nothing of a failed reply is kept. m_bAnswered is still false from the Close at the start,
    // so ReadBody gives -1.
    m_reader.Reset();
    return FALSE;
}

int CHttpGetter::ReadBody()
{
    if (!m_bAnswered)
        return -1;
    const int64_t n = m_reader.FinishBody();
    return n < 0 ? -1 : static_cast<int>(n);
}

int CHttpGetter::GetToFile(const std::string& url, const std::string* path)
{
    if (!HttpGet(url))
        return -1;
    const int n = ReadBody();
    if (n < 0)
        return -1;
    // The file is touched only once the whole body is in and not empty, so a failed request leaves
    // an existing file as it was.
    if (path) {
        try {
            plat::AtomicWriteFile(*path, m_reader.BodyData(), m_reader.BodySize());
        } catch (const CFileException&) {
            return -1;
        }
    }
    return n;
}

int CHttpGetter::GetImageToFile(const std::string& url, const std::string& path)
{
    m_strHeaders = kImageRequestHeaders;
    return GetToFile(url, &path);
}

const std::string& CHttpGetter::GetHeaders(const std::string& url)
{
    // No header lines of the caller's are sent, so the request names kSessionAgent. The text stays
    // empty unless Request fills it, and it is a copy that survives the Close below.
    m_strHeaders.clear();
    if (Request(url, false))
        Close();
    return m_strHeaders;
}
