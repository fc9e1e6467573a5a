// The main window's banner: its configuration, the cached picture and its
// refresh over HTTP, the link over it and the About tray's extra text.
#include <algorithm>
#include <new>
#include <unistd.h>

#include <QImage>

#include "app/settings/SettingsTable.h"
#include "app/shell/MainDialog.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/image/image.h"
#include "platform/base/paths.h"
#include "platform/base/resources.h"
#include "platform/base/systime.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/messagebox.h"

namespace {

constexpr UINT kStringBannerCache = 104;
// An info text is a page of notes; anything larger is not one.
constexpr uint64_t kMaxInfoFileBytes = uint64_t(16) << 20;
// The waits after failed fetches of a missing picture.
constexpr int64_t kBannerFirstRetryWait = 3600 * plat::kCountsPerSecond;
constexpr int64_t kBannerLongestRetryWait = 24 * kBannerFirstRetryWait;

DWORD JulianDayNumber(const CTimePoint& t) { return static_cast<DWORD>(TruncToInt(t.GetJulianDay())); }

}  // namespace

std::string CMainDialog::BannerCachePath(bool create)
{
    return plat::UserDataFile(plat::LoadString(kStringBannerCache), create);
}

void CMainDialog::SetUpBanner()
{
    if (!HasBanner(m_bannerConfig))
        return;
    m_nBannerStartDay = JulianDayNumber(CTimePoint::GetCurrentTime());
    // A download cut short by the end of the program leaves its part, and
    // one killed while saving it the part's temporary.
    const std::string cache = BannerCachePath();
    if (!cache.empty()) {
        const std::string part = cache + ".part";
        ::unlink(part.c_str());
        plat::RemoveStaleTemporaries(part);
    }
    ParseBannerConfig();
    RefreshBanner(TRUE);
    ReadInfoFile();

    auto* label = new CLinkLabel;
    label->SetHotArea(TRUE);
    label->SetLink(m_banner.m_strLinkURL);
    label->Create(std::string(), CLinkLabel::kStyleLeft, BannerLinkRect(PlaceBanner(), m_banner.m_rcLink), this,
                  IDC_BANNER_LINK);
    label->SetTipText(nullptr);
    label->ApplyStyle();
    m_pBannerLink = label;
}

void CMainDialog::ParseBannerConfig() { ::ParseBannerConfig(m_bannerConfig, m_banner); }

RECT CMainDialog::PlaceBanner() const
{
    RECT client;
    GetClientRect(&client);
    const SIZE size = m_bannerPicture.IsNull() ? SIZE{} : m_bannerPicture.GetSize();
    return ::PlaceBanner(client, size.cx, size.cy, m_banner.m_nAlignment);
}

void CMainDialog::PlaceBannerLink()
{
    // The hot area follows the picture, wherever a resize or a new picture
    // puts it.
    if (!m_pBannerLink)
        return;
    m_pBannerLink->setGeometry(plat::ToQRect(BannerLinkRect(PlaceBanner(), m_banner.m_rcLink)));
    m_pBannerLink->raise();
}

CBitmap CMainDialog::BitmapOf(const plat::DecodedImage& picture)
{
    CBitmap bitmap;
    if (picture.width <= 0 || picture.height <= 0)
        return bitmap;
    const QImage view(picture.pixels.data(), picture.width, picture.height, static_cast<qsizetype>(picture.Stride()),
                      QImage::Format_RGB32);
    bitmap.Attach(view);
    return bitmap;
}

CBitmap CMainDialog::DecodeBannerFile(const std::string& path)
{
    try {
        return BitmapOf(DecodeBannerPicture(path));
    } catch (const CException&) {
    } catch (const std::bad_alloc&) {
    }
    return CBitmap();
}

void CMainDialog::MarkBannerRefreshed()
{
    m_banner.m_tLastRefresh = CTimePoint::GetCurrentTime();
    appsettings::WriteDword(appsettings::CreateSettingsKey(appsettings::kGeneralKey), appsettings::SettingId::AdUpdate,
                            static_cast<LONG>(JulianDayNumber(m_banner.m_tLastRefresh)));
}

void CMainDialog::StartBannerFetch(BannerFetchJob job, bool dueCheck)
{
    if (!m_bannerFetch)
        m_bannerFetch = std::make_unique<CBannerFetcher>(this);
    m_bannerFetch->Start(std::move(job), [this, dueCheck](BannerFetchResult result) {
        plat::Guarded([&] { OnBannerFetched(std::move(result), dueCheck); });
    });
}

void CMainDialog::OnBannerFetched(BannerFetchResult result, bool dueCheck)
{
    // Once the program has ended, what comes late changes nothing.
    if (m_ended)
        return;
    const int64_t now = plat::NowUtc();
    if (result.failed) {
        m_bannerRetryWait = m_bannerRetryWait <= 0 ? kBannerFirstRetryWait
                                                   : std::min(2 * m_bannerRetryWait, kBannerLongestRetryWait);
        m_bannerRetryAt = now + m_bannerRetryWait;
        // A missing picture that failed to come is no refresh yet.
        if (!dueCheck)
            return;
    } else {
        m_bannerRetryWait = 0;
        m_bannerRetryAt = 0;
    }
    // A failed check or download of a due refresh still counts as one.
    MarkBannerRefreshed();
    if (result.fetched) {
        CBitmap fresh = BitmapOf(result.picture);
        if (!fresh.IsNull())
            m_bannerPicture = fresh;
    }
    OnSize(0, -1, -1);  // the picture may have come, or changed its height
}

void CMainDialog::RefreshBanner(BOOL atStartUp)
{
    // One fetch at a time; the window never waits for it.
    if (BannerFetchRunning())
        return;
    // Checked without making the folders: only a fetch needs them.
    const std::string cache = BannerCachePath(false);
    if (cache.empty())
        return;  // no folder of this user's own to keep it in
    CFileStatus status;
    const bool exists = CFile::GetStatus(cache, status);
    // A cache that did not decode at the start is fetched like a missing one.
    if (!exists || (!atStartUp && m_bannerPicture.IsNull())) {
        const int64_t now = plat::NowUtc();
        // After a failure, not again before the wait is over (unless the
        // clock was put back past it).
        const bool waiting = now < m_bannerRetryAt && m_bannerRetryAt - now <= m_bannerRetryWait;
        if (m_banner.m_strUpdateURL.empty() || waiting || BannerCachePath().empty())
            return;
        StartBannerFetch({m_banner.m_strUpdateURL, cache, false, 0}, false);
        return;
    }
    if (!atStartUp) {
        const CRegistryKey general = appsettings::OpenSettingsKey(appsettings::kGeneralKey);
        appsettings::SettingsContext context;
        context.programStartDay = m_nBannerStartDay;
        if (const auto day = appsettings::ReadDword(general, appsettings::SettingId::AdUpdate, context))
            m_banner.m_tLastRefresh.SetJulianDay(*day);
        const double today = CTimePoint::GetCurrentTime().GetJulianDay();
        if (m_banner.m_tLastRefresh.GetJulianDay() + m_banner.m_nUpdateFreq > today)
            return;
        // The cache's modification time is that of its last download.
        const int64_t fileTime = plat::kCountAtUnixEpoch + status.m_ctime * plat::kCountsPerSecond;
        StartBannerFetch({m_banner.m_strUpdateURL, cache, true, fileTime}, true);
        return;
    }

    // At start-up an existing cache is shown at once, without the network.
    MarkBannerRefreshed();
    CBitmap fresh = DecodeBannerFile(cache);
    if (!fresh.IsNull())
        m_bannerPicture = fresh;
}

void CMainDialog::ReadInfoFile()
{
    const std::string& name = m_banner.m_strInfoFile;
    if (name.empty() || !m_control)
        return;
    const std::string path = name[0] == '/' ? name : plat::UserDataFile(name);
    if (path.empty())
        return;
    try {
        CFile file;
        if (!file.Open(path, CFile::modeRead) || file.GetLength() > kMaxInfoFileBytes)
            return;
        std::string text(static_cast<size_t>(file.GetLength()), '\0');
        text.resize(file.Read(text.data(), text.size()));
        // A zero byte ends the text.
        text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
        m_control->SetAboutInfo(text, m_banner.m_strInfoButtonLabel, m_banner.m_strInfoDialogTitle);
    } catch (const CFileException&) {
        // An unreadable file counts as one that did not open.
    } catch (const std::bad_alloc&) {
        AfxMessageBox("Windows is low on memory. Please close one or more applications.", MB_OK);
    }
}
