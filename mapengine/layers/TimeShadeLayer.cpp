#include "mapengine/layers/TimeShadeLayer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "mapengine/MapView.h"
#include "mapengine/layers/TimeShadeMath.h"
#include "platform/base/background.h"
#include "platform/base/image/image.h"
#include "platform/base/resources.h"
#include "platform/base/stderrnote.h"
#include "platform/base/winmath.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/messages.h"
#include "timecore/DisplayClock.h"
#include "timecore/SolarCoordinates.h"

IMPLEMENT_SERIAL(CTimeShadeLayer, CMapLayer, 1)

bool DecodeWorldPicture(int id, WorldPicture& out)
{
    const plat::ResourceSpan span = plat::FindResource(100, id);
    if (span.empty())
        return false;
    try {
        plat::DecodedImage img = plat::DecodeImage(span.data, span.size);
        // Decoded again only for a new size.
        plat::ReleaseResource(span);
        out.width = img.width;
        out.height = img.height;
        out.pixels = std::move(img.pixels);
        return img.width > 0 && img.height > 0;
    } catch (const CException& e) {
        // The map goes on without the picture; the reason must not vanish.
        plat::TellStandardError("world picture " + std::to_string(id) + " could not be read: " + e.GetErrorMessage());
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

namespace {

std::unique_ptr<WorldPicture> DecodeOne(int id)
{
    try {
        auto picture = std::make_unique<WorldPicture>();
        if (DecodeWorldPicture(id, *picture))
            return picture;
    } catch (const std::bad_alloc&) {
    }
    return nullptr;
}

// The night picture decodes on a helper of its own while the calling thread
// does the day picture, where a thread is to be had.
WorldPicturePair DecodePair()
{
    plat::BackgroundValue<std::unique_ptr<WorldPicture>> night =
        plat::ComputeInBackground([] { return DecodeOne(CTimeShadeLayer::kNightImageId); });
    WorldPicturePair pair;
    pair.first = DecodeOne(CTimeShadeLayer::kDayImageId);
    pair.second = night.valid() ? night.get() : DecodeOne(CTimeShadeLayer::kNightImageId);
    return pair;
}

// The pictures DecodeAhead started on, for the first layer made.
plat::BackgroundValue<WorldPicturePair>& EarlyDecoding()
{
    static plat::BackgroundValue<WorldPicturePair> decoding;
    return decoding;
}

// Rows of a rescaled picture, which is stored bottom-up.
BottomUpRows PixelRows(uint32_t* pixels, int width)
{
    return BottomUpRows{reinterpret_cast<uint8_t*>(pixels), static_cast<ptrdiff_t>(width) * 4};
}

// Unmapping the full-size pictures is left to a helper thread where one is
// to be had, off the first draw's way.
void Release(WorldPicturePair pair)
{
    plat::LetGoInBackground([p = std::move(pair)]() mutable { p = WorldPicturePair{}; });
}

// Both pictures at w x h. With nightBeside, the night picture rescales on a
// helper thread while the calling one does the day picture, where a thread
// is to be had.
ShadePixels RescalePair(WorldPicture& day, WorldPicture& night, int w, int h, bool nightBeside)
{
    // New buffers rather than reused ones: only the size in use is kept.
    // The plain ones start uncleared, as the rescale writes every pixel.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    ShadePixels out;
    // The night picture's memory is taken where it rescales, perhaps on the
    // helper, whose want of it the caller throws.
    bool nightFailed = false;
    const auto rescaleNight = [&] {
        try {
            if (RescalePacked(night.Rows(), night.width, night.height, out.packedNight, w, h, n * 4 / 2))
                return;
            out.packedNight = PackedRows();
            out.night.reset(new uint32_t[n]);
            RescaleImage(night.Rows(), night.width, night.height, PixelRows(out.night.get(), w), w, h);
        } catch (const std::bad_alloc&) {
            nightFailed = true;
        }
    };
    // A helper that has not begun the night picture by the time the day one
    // is done leaves it to the caller.
    std::optional<plat::StartedAhead> helper;
    if (nightBeside)
        helper.emplace(rescaleNight);
    // The helper may still be writing the night picture: a want of memory
    // here is thrown only once it is done.
    bool dayFailed = false;
    try {
        if (!RescaleCoded(day.Rows(), day.width, day.height, out.codedDay, w, h, n * 3, nightBeside) &&
            !RescaleRgb(day.Rows(), day.width, day.height, out.rgbDay, w, h)) {
            out.day.reset(new uint32_t[n]);
            RescaleImage(day.Rows(), day.width, day.height, PixelRows(out.day.get(), w), w, h);
        }
    } catch (const std::bad_alloc&) {
        dayFailed = true;
    }
    if (helper)
        helper->Take();
    else
        rescaleNight();
    if (dayFailed || nightFailed)
        throw std::bad_alloc();
    return out;
}

// Draws w x h pixels, rows bottom-up, with their top left at (x, y).
void PutPixels(CDC* dc, int x, int y, int w, int h, const uint32_t* bits)
{
    BITMAPINFOHEADER info;
    info.biSize = 40;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 32;
    info.biSizeImage = static_cast<DWORD>(w) * 4u * static_cast<DWORD>(h);
    dc->StretchDIBits(x, y, w, h, 0, 0, w, h, bits, &info, DIB_RGB_COLORS, SRCCOPY,
                      static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
}

bool UsablePair(const WorldPicturePair& pair)
{
    // Rescaling reads both through the same source size.
    return pair.first && pair.second && pair.first->width == pair.second->width &&
           pair.first->height == pair.second->height;
}

bool PictureSize(int id, int* width, int* height)
{
    const plat::ResourceSpan span = plat::FindResource(100, id);
    int32_t w = 0, h = 0;
    if (span.empty() || !plat::ReadImageSize(span.data, span.size, &w, &h) || w <= 0 || h <= 0)
        return false;
    *width = w;
    *height = h;
    return true;
}

}  // namespace

CTimeShadeLayer::CTimeShadeLayer()
{
    m_nKind = MAPLAYER_TIMESHADE;
    m_strKindName = "TimeShade";
    m_strName = "TimeShade";
    m_bVisible = TRUE;
    m_dScaleX = 1.0;
    m_dScaleY = 1.0;
    // The headers say whether the pictures are there and fit together; the
    // decoding itself runs beside the rest of the program's start-up, which
    // the first draw would otherwise wait for.
    int nightWidth = 0, nightHeight = 0;
    m_bLoaded = PictureSize(kDayImageId, &m_nImageWidth, &m_nImageHeight) &&
                PictureSize(kNightImageId, &nightWidth, &nightHeight) && nightWidth == m_nImageWidth &&
                nightHeight == m_nImageHeight;
    // Without a thread to be had, the first draw decodes.
    if (m_bLoaded)
        m_decoding = EarlyDecoding().valid() ? std::move(EarlyDecoding()) : plat::ComputeInBackground(DecodePair);
}

void CTimeShadeLayer::DecodeAhead()
{
    if (!EarlyDecoding().valid())
        EarlyDecoding() = plat::ComputeInBackground(DecodePair);
}

void CTimeShadeLayer::Serialize(CArchive& ar)
{
    // The offset, the step and a fixed time are not stored.
    CMapLayer::Serialize(ar);
}

BOOL CTimeShadeLayer::Attach(const std::string&) { return TRUE; }

void CTimeShadeLayer::SetTime(const CTimePoint* utc)
{
    if (utc) {
        m_FixedTime = *utc;
        m_bFixedTime = 1;
    } else {
        m_bFixedTime = 0;
    }
}

bool CTimeShadeLayer::LoadImages() { return TakePictures(m_decoding.valid() ? m_decoding.get() : DecodePair()); }

bool CTimeShadeLayer::TakePictures(WorldPicturePair pair)
{
    if (!UsablePair(pair))
        return false;
    m_nImageWidth = pair.first->width;
    m_nImageHeight = pair.first->height;
    m_pDayImage = std::move(pair.first);
    m_pNightImage = std::move(pair.second);
    return true;
}

void CTimeShadeLayer::PrepareAhead(int w, int h)
{
    if (!m_bLoaded || m_Pixels.Held() || m_pDayImage || w <= 0 || h <= 0 || (w == m_nAheadWidth && h == m_nAheadHeight))
        return;
    // A size that changes before the draw starts one more rescale, after the
    // one under way and from the same pictures.
    // Without a thread to be had, the draw decodes and rescales.
    m_preparing = plat::ComputeInBackground(
        [decoding = std::move(m_decoding), before = std::move(m_preparing), w, h]() mutable {
            ShadePicturesAhead out;
            if (before.valid())
                out = before.get();
            else
                out.pictures = decoding.valid() ? decoding.get() : DecodePair();
            if (UsablePair(out.pictures) && (!out.pixels.Held() || out.width != w || out.height != h)) {
                out.pixels = ShadePixels{};
                try {
                    out.pixels = RescalePair(*out.pictures.first, *out.pictures.second, w, h, true);
                    out.width = w;
                    out.height = h;
                    ++out.rescales;
                } catch (const std::bad_alloc&) {
                    // The draw tries again.
                }
            }
            return out;
        });
    if (m_preparing.valid()) {
        m_nAheadWidth = w;
        m_nAheadHeight = h;
    }
}

bool CTimeShadeLayer::PrepareImages(int w, int h)
{
    if (m_preparing.valid()) {
        ShadePicturesAhead ahead = m_preparing.get();
        m_nAheadWidth = m_nAheadHeight = 0;
        m_nRescaleCount += ahead.rescales;
        // Made for another size, the pictures serve the rescale below.
        if (TakePictures(std::move(ahead.pictures)) && ahead.pixels.Held() && ahead.width == w && ahead.height == h) {
            AdoptPixels(std::move(ahead.pixels), w, h);
            return true;
        }
    }
    if (m_Pixels.Held() && w == m_nPixelsWidth && h == m_nPixelsHeight)
        return true;
    // The decoded pictures are kept only until the next rescale needs them,
    // so a render at an unchanged size decodes nothing.
    if (!m_pDayImage && !LoadImages())
        return false;
    m_Pixels = ShadePixels{};
    ShadePixels pixels = RescalePair(*m_pDayImage, *m_pNightImage, w, h, true);
    ++m_nRescaleCount;
    AdoptPixels(std::move(pixels), w, h);
    return true;
}

void CTimeShadeLayer::AdoptPixels(ShadePixels pixels, int w, int h)
{
    m_Pixels = std::move(pixels);
    m_nPixelsWidth = w;
    m_nPixelsHeight = h;
    Release(WorldPicturePair{std::move(m_pDayImage), std::move(m_pNightImage)});
}

const ProjectedShade& CTimeShadeLayer::Projected(int w, int h)
{
    ProjectedShadeKey key = ProjectedShadeKey::Of(*m_pMapEngine, m_nRescaleCount);
    if (key == m_ProjectedKey)
        return m_Projected;
    m_Projected = ProjectedShade{};
    const ShadePlaces places = FindShadePlaces(*m_pMapEngine, w, h);
    m_bProjectedInverted = places.inverted;
    // The pictures in plain rows only while their pixels are picked.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint32_t> day(n), night(n);
    const auto rows = [w](std::vector<uint32_t>& v) { return PixelRows(v.data(), w); };
    if (m_Pixels.day) {
        std::memcpy(day.data(), m_Pixels.day.get(), n * 4);
    } else if (m_Pixels.codedDay.Rows() > 0) {
        std::vector<uint32_t> buffer(m_Pixels.codedDay.RowBufferSize());
        for (int r = 0; r < h; ++r) {
            m_Pixels.codedDay.Decode(r, buffer.data());
            std::memcpy(rows(day).Row(r), buffer.data(), static_cast<size_t>(w) * 4);
        }
    } else {
        for (int r = 0; r < h; ++r)
            m_Pixels.rgbDay.Expand(r, rows(day).Row(r), 0, w);
    }
    if (m_Pixels.night) {
        std::memcpy(night.data(), m_Pixels.night.get(), n * 4);
    } else {
        std::vector<uint32_t> buffer(m_Pixels.packedNight.RowBufferSize());
        for (int r = 0; r < h; ++r)
            m_Pixels.packedNight.UnpackExactly(r, rows(night).Row(r), 0, w, buffer.data());
    }
    m_Projected = GatherProjectedShade(places, w, h, rows(day), rows(night));
    m_ProjectedKey = std::move(key);
    ++m_nProjectedBuilds;
    return m_Projected;
}

void CTimeShadeLayer::Shade(const BottomUpRows& out, int w, int h, double jd)
{
    const SolarCoordinates sun = ComputeSolarCoordinates(jd);
    const double subLon = SubSolarLongitude(jd, sun);
    if (m_pMapEngine->m_dwFlags & MEF_PROJECTED) {
        BlendProjectedShade(Projected(w, h), out, h, sun.declination, subLon);
        return;
    }
    // Back to a plain view: the projected pixels go.
    if (!m_Projected.runs.empty() || m_ProjectedKey.rescales >= 0) {
        m_Projected = ProjectedShade{};
        m_ProjectedKey = ProjectedShadeKey{};
    }
    const GeoArrayToClientFn toClient = [this](const double* pairs, POINT* points, int n) {
        m_pMapEngine->GeoArrayToClient(pairs, points, n);
        const RECT& draw = m_pMapEngine->m_rcDraw;
        if (draw.left || draw.top)
            for (int i = 0; i < n; ++i) {
                points[i].x -= draw.left;
                points[i].y -= draw.top;
            }
    };
    // Unprojected, a row follows the latitude and a column the longitude.
    ShadeCurve curves[kShadeCurveCount];
    ComputeShadeCurves(curves, h, w, sun.declination, subLon, toClient, true);
    const auto blend = [&](const auto& day) {
        if (m_Pixels.night)
            BlendTimeShade(out, day, PixelRows(m_Pixels.night.get(), w), w, h, curves);
        else
            BlendTimeShade(out, day, m_Pixels.packedNight, w, h, curves);
    };
    if (m_Pixels.day)
        blend(PixelRows(m_Pixels.day.get(), w));
    else if (m_Pixels.codedDay.Rows() > 0)
        blend(m_Pixels.codedDay);
    else
        blend(m_Pixels.rgbDay);
}

void CTimeShadeLayer::Draw(CDC* pDC, const DirtyRectList*, uint32_t* pBits)
{
    if (!m_pMapEngine)
        return;
    const RECT draw = m_pMapEngine->m_rcDraw;
    const RECT client = m_pMapEngine->m_rcClient;
    const int w = RectWidth(draw);
    const int h = RectHeight(draw);
    if (w <= 0 || h <= 0 || !PrepareImages(w, h))
        return;
    // One instant for every curve of this render.
    const CTimePoint now = m_bFixedTime ? m_FixedTime : CDisplayClock::Present();
    const double jd = now.GetJulianDay() + m_dDayOffset;

    const int clientW = RectWidth(client);
    const int clientH = RectHeight(client);
    if (pBits) {
        // The engine's image is client-sized and top-down in memory; the
        // drawing rectangle must lie inside it.
        if (draw.left < 0 || draw.top < 0 || draw.right > clientW || draw.bottom > clientH)
            return;
        auto* bottomRow = reinterpret_cast<uint8_t*>(pBits + static_cast<size_t>(draw.bottom - 1) * clientW + draw.left);
        Shade(BottomUpRows{bottomRow, -static_cast<ptrdiff_t>(clientW) * 4}, w, h, jd);
        return;
    }
    if (!pDC)
        return;
    std::vector<uint32_t> buffer(static_cast<size_t>(w) * static_cast<size_t>(h));
    Shade(BottomUpRows{reinterpret_cast<uint8_t*>(buffer.data()), static_cast<ptrdiff_t>(w) * 4}, w, h, jd);
    if (m_pMapEngine->m_dwFlags & MEF_PROJECTED) {
        // Only the runs on the map are drawn, a row at a time.
        for (const ProjectedShade::Run& run : m_Projected.runs) {
            const uint32_t* bits = buffer.data() + static_cast<size_t>(h - 1 - run.row) * static_cast<size_t>(w) + run.from;
            PutPixels(pDC, draw.left + run.from, draw.top + run.row, run.to - run.from, 1, bits);
        }
        return;
    }
    PutPixels(pDC, draw.left, draw.top, w, h, buffer.data());
}

void CTimeShadeLayer::OnLButtonDown(CDC*, UINT keyFlags, int, int)
{
    if (keyFlags & MK_CONTROL)
        m_dDayOffset += m_dDayStep;
    else if (keyFlags & MK_SHIFT)
        m_dDayStep *= 2.0;
    else
        return;
    if (m_pMapEngine)
        m_pMapEngine->Canvas().Refresh();
}
