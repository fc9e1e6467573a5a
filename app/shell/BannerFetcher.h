// The banner's network work on a thread of its own: the check of the
// server's date, the download into the cache and the decode of what came.
// The result is handed back on the window's thread, so the window never
// waits for a slow or silent server; a fetch still running when the window
// goes is cancelled.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/base/background.h"
#include "platform/base/image/image.h"

class QObject;

// No banner needs more: a larger picture is refused and the old one kept.
constexpr int kMaxBannerWidth = 2048;
constexpr int kMaxBannerHeight = 512;

// A banner picture decoded, refusing one over the size bound before it is
// decoded where its header tells (PNG, JPEG). hint: the file's name.
// Throws CImageException.
plat::DecodedImage DecodeBannerBytes(const std::string& bytes, const std::string& hint);
// The same for a file; also throws CFileException.
plat::DecodedImage DecodeBannerPicture(const std::string& path);

struct BannerFetchJob {
    std::string url;
    std::string cache;
    // Download only when the server's "Last-Modified:" is later than
    // cacheTime (a 100-ns count), or when it gives none.
    bool checkDate = false;
    int64_t cacheTime = 0;
};

struct BannerFetchResult {
    bool fetched = false;  // a new picture that decodes replaced the cache
    bool failed = false;   // the download or its picture failed
    plat::DecodedImage picture;  // when fetched
};

// The job itself, on the calling thread; cancel ends it early as failed.
BannerFetchResult RunBannerFetch(const BannerFetchJob& job, const std::atomic<bool>* cancel);

class CBannerFetcher {
public:
    using Done = std::function<void(BannerFetchResult)>;

    // done runs on receiver's thread; it is dropped with the receiver.
    explicit CBannerFetcher(QObject* receiver);
    ~CBannerFetcher();  // cancels a running fetch and waits for its thread
    CBannerFetcher(const CBannerFetcher&) = delete;
    CBannerFetcher& operator=(const CBannerFetcher&) = delete;

    // From Start until done has run.
    bool Busy() const { return m_busy; }
    // False, doing nothing, while busy or without a thread to be had.
    bool Start(BannerFetchJob job, Done done);

private:
    QObject* m_receiver;
    plat::BackgroundTask m_thread;
    std::atomic<bool> m_cancel{false};
    bool m_busy = false;
};
