// The main window's banner: its configuration, the cached picture and its
// refresh over HTTP, the link over it and the About tray's extra text.
#include <new>
#include <unistd.h>

#include <QImage>

#include "app/settings/SettingsTable.h"
#include "app/shell/MainDialog.h"
#include "platform/base/exceptions.h"
#include "platform/base/files.h"
#include "platform/base/http/httpget.h"
#include "platform/base/image/image.h"
#include "platform/base/paths.h"
#include "platform/base/resources.h"
#include "platform/base/systime.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/convert.h"
#include "platform/ui/messagebox.h"
#include "timecore/HttpDate.h"

namespace {

constexpr UINT kStringBannerCache = 104;
// An info text is a page of notes; anything larger is not one.
constexpr uint64_t kMaxInfoFileBytes = uint64_t(16) << 20;

DWORD JulianDayNumber(const CTimePoint& t) { return static_cast<DWORD>(TruncToInt(t.GetJulianDay())); }

}  // namespace

std::string CMainDialog::BannerCachePath() { return plat::UserDataDir() + "/" + plat::LoadString(kStringBannerCache); }

void CMainDialog::SetUpBanner()
{
    if (!HasBanner(m_bannerConfig))
        return;
    m_nBannerStartDay = JulianDayNumber(CTimePoint::GetCurrentTime());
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

CBitmap CMainDialog::DecodeBannerFile(const std::string& path)
{
    CBitmap bitmap;
    try {
        const plat::DecodedImage decoded = plat::DecodeImageFile(path);
        const QImage view(decoded.pixels.data(), decoded.width, decoded.height, static_cast<qsizetype>(decoded.Stride()),
                          QImage::Format_RGB32);
        bitmap.Attach(view);
    } catch (const CException&) {
        bitmap.DeleteObject();
    } catch (const std::bad_alloc&) {
        bitmap.DeleteObject();
    }
    return bitmap;
}

bool CMainDialog::DownloadBanner(const std::string& cache)
{
    // The good picture stays until a new one has arrived whole and decodes.
    const std::string part = cache + ".part";
    CHttpGetter getter;
    if (getter.GetImageToFile(m_banner.m_strUpdateURL, part) < 0)
        return false;
    try {
        if (DecodeBannerFile(part).IsNull()) {
            CFile::Remove(part);
            return false;
        }
        CFile::Rename(part, cache);
    } catch (const CFileException&) {
        ::unlink(part.c_str());
        return false;
    }
    return true;
}

void CMainDialog::RefreshBanner(BOOL atStartUp)
{
    const std::string cache = BannerCachePath();
    CFileStatus status;
    const bool exists = CFile::GetStatus(cache, status);
    // A cache that did not decode at the start is fetched like a missing one.
    if (!exists || (!atStartUp && m_bannerPicture.IsNull())) {
        if (m_banner.m_strUpdateURL.empty() || !DownloadBanner(cache))
            return;
    } else if (!atStartUp) {
        const CRegistryKey general = appsettings::OpenSettingsKey(appsettings::kGeneralKey);
        appsettings::SettingsContext context;
        context.programStartDay = m_nBannerStartDay;
        if (const auto day = appsettings::ReadDword(general, appsettings::SettingId::AdUpdate, context))
            m_banner.m_tLastRefresh.SetJulianDay(*day);
        const double today = CTimePoint::GetCurrentTime().GetJulianDay();
        if (m_banner.m_tLastRefresh.GetJulianDay() + m_banner.m_nUpdateFreq > today)
            return;
        CHttpGetter getter;
        int64_t serverTime = 0;
        if (FindLastModified(getter.GetHeaders(m_banner.m_strUpdateURL), &serverTime)) {
            // The cache's modification time is that of its last download.
            const int64_t fileTime = plat::kCountAtUnixEpoch + status.m_ctime * plat::kCountsPerSecond;
            if (serverTime > fileTime)
                DownloadBanner(cache);
        } else {
            DownloadBanner(cache);
        }
    }

    // A failed check or download still counts as a refresh.
    m_banner.m_tLastRefresh = CTimePoint::GetCurrentTime();
    appsettings::WriteDword(appsettings::CreateSettingsKey(appsettings::kGeneralKey), appsettings::SettingId::AdUpdate,
                            static_cast<LONG>(JulianDayNumber(m_banner.m_tLastRefresh)));
    CBitmap fresh = DecodeBannerFile(cache);
    if (!fresh.IsNull())
        m_bannerPicture = fresh;
    if (!atStartUp)
        OnSize(0, -1, -1);  // the picture may have come, or changed its height
}

void CMainDialog::ReadInfoFile()
{
    const std::string& name = m_banner.m_strInfoFile;
    if (name.empty() || !m_control)
        return;
    const std::string path = name[0] == '/' ? name : plat::UserDataDir() + "/" + name;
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
