#include "app/shell/BannerFetcher.h"

#include <unistd.h>

#include <new>
#include <utility>

#include <QMetaObject>
#include <QObject>

#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/http/httpget.h"
#include "timecore/HttpDate.h"

namespace {

// A PNG's size from its header, so that a huge one is never decoded.
bool ReadPngSize(const std::string& bytes, int64_t* width, int64_t* height)
{
    static const char kSignature[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR";
    if (bytes.size() < 24 || bytes.compare(0, 16, std::string(kSignature, 16)) != 0)
        return false;
    const auto be32 = [&](size_t at) {
        return (int64_t{static_cast<uint8_t>(bytes[at])} << 24) | (int64_t{static_cast<uint8_t>(bytes[at + 1])} << 16) |
               (int64_t{static_cast<uint8_t>(bytes[at + 2])} << 8) | int64_t{static_cast<uint8_t>(bytes[at + 3])};
    };
    *width = be32(16);
    *height = be32(20);
    return true;
}

void CheckBannerSize(int64_t width, int64_t height)
{
    if (width > kMaxBannerWidth || height > kMaxBannerHeight)
        throw CImageException("The picture is larger than a banner may be.");
}

}  // namespace

plat::DecodedImage DecodeBannerPicture(const std::string& path)
{
    CFile file;
    if (!file.Open(path, CFile::modeRead))
        throw CFileException(CFileException::fileNotFound, ENOENT, path);
    if (file.GetLength() > plat::kMaxImageInputBytes)
        throw CImageException("The picture file is too large.");
    std::string bytes(static_cast<size_t>(file.GetLength()), '\0');
    bytes.resize(file.Read(bytes.data(), bytes.size()));
    return DecodeBannerBytes(bytes, path);
}

plat::DecodedImage DecodeBannerBytes(const std::string& bytes, const std::string& hint)
{
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    int64_t pngWidth = 0, pngHeight = 0;
    if (ReadPngSize(bytes, &pngWidth, &pngHeight))
        CheckBannerSize(pngWidth, pngHeight);
    int32_t width = 0, height = 0;
    // A JPEG's header gives its size without decoding it; for other kinds
    // the size reader decodes the whole picture, which the decode below
    // does anyway.
    if (bytes.compare(0, 3, "\xFF\xD8\xFF", 3) == 0 && plat::ReadImageSize(data, bytes.size(), &width, &height, hint))
        CheckBannerSize(width, height);
    plat::DecodedImage picture = plat::DecodeImage(data, bytes.size(), hint);
    CheckBannerSize(picture.width, picture.height);
    return picture;
}

BannerFetchResult RunBannerFetch(const BannerFetchJob& job, const std::atomic<bool>* cancel)
{
    BannerFetchResult result;
    CHttpGetter getter;
    getter.SetCancelFlag(cancel);
    if (job.checkDate) {
        int64_t serverTime = 0;
        if (FindLastModified(getter.GetHeaders(job.url), &serverTime) && serverTime <= job.cacheTime)
            return result;
    }
    // The good picture stays until a new one has arrived whole and decodes.
    const std::string part = job.cache + ".part";
    if (getter.GetImageToFile(job.url, part) < 0) {
        result.failed = true;
        return result;
    }
    try {
        result.picture = DecodeBannerPicture(part);
        CFile::Rename(part, job.cache);
        result.fetched = true;
    } catch (const CException&) {
        ::unlink(part.c_str());
        result = BannerFetchResult{};
        result.failed = true;
    } catch (const std::bad_alloc&) {
        ::unlink(part.c_str());
        result = BannerFetchResult{};
        result.failed = true;
    }
    return result;
}

CBannerFetcher::CBannerFetcher(QObject* receiver) : m_receiver(receiver) {}

CBannerFetcher::~CBannerFetcher()
{
    m_cancel = true;
    m_thread.Wait();
}

bool CBannerFetcher::Start(BannerFetchJob job, Done done)
{
    if (m_busy)
        return false;
    // The last fetch has handed its result back; its thread has ended or
    // is about to.
    m_thread.Wait();
    m_busy = true;
    m_thread = plat::StartInBackground([this, job = std::move(job), done = std::move(done)]() mutable {
        BannerFetchResult result = RunBannerFetch(job, &m_cancel);
        QMetaObject::invokeMethod(
            m_receiver,
            [this, done = std::move(done), result = std::move(result)]() mutable {
                m_busy = false;
                done(std::move(result));
            },
            Qt::QueuedConnection);
    });
    // Without a thread to be had there is no fetch this time.
    m_busy = m_thread.Started();
    return m_busy;
}
