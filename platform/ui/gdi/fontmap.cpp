/*
 * Converts between Windows font records and Qt fonts. ToQFont reads the record's face name, maps
 * it to a family Qt can supply and turns the height into a pixel size; FromQFont goes the other
 * way. The trip is not exact: Arial comes back as Liberation Sans, and a cell height comes back as
 * a negative pixel height.
 */
#include "platform/ui/gdi/fontmap.h"

#include <algorithm>
#include <cstring>

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>

#include "platform/base/codepage.h"
#include "platform/base/winmath.h"
#include "platform/ui/fontsetup.h"

namespace plat {

// 120 tenths (12 points) give 120 x 96 / 720 = 16, returned as -16.
int PointTenthsToHeight(int tenths) { return -MulDiv(tenths, 96, 720); }

std::string FaceName(const LOGFONTA& lf)
{
    char face[32];
    std::memcpy(face, lf.lfFaceName, sizeof face);
    // A name filling all 32 bytes has no terminator, and strlen would run past the array.
    face[31] = 0;
    return Cp1252ToUtf8(std::string(face, std::strlen(face)));
}

void SetFaceName(LOGFONTA& lf, const std::string& utf8)
{
    std::string cp = Utf8ToCp1252(utf8);
    if (cp.size() > 31)
        cp.resize(31);
    // Clearing the whole field also ends the name and leaves no old bytes behind it, which
    // SameLogFont would count as a difference.
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    std::memcpy(lf.lfFaceName, cp.data(), cp.size());
}

bool SameLogFont(const LOGFONTA& a, const LOGFONTA& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

QString MapFaceName(const std::string& utf8Face)
{
    const QString face = QString::fromStdString(utf8Face);
    // Known faces match in any letter case.
    const QString lower = face.toLower();
    if (lower == QLatin1String("arial"))
        return QStringLiteral("Liberation Sans");
    if (lower == QLatin1String("courier new") || lower == QLatin1String("courier"))
        return QStringLiteral("Liberation Mono");
    if (lower == QLatin1String("times new roman"))
        return QStringLiteral("Liberation Serif");
    if (lower == QLatin1String("ms sans serif") || lower == QLatin1String("helv") || lower == QLatin1String("system"))
        return QStringLiteral("Sans Serif");
    if (!face.isEmpty() && QFontDatabase::hasFamily(face))
        return face;
    return QApplication::font().family();
}

QFont ToQFont(const LOGFONTA& lf)
{
    WaitForFontConfig();
    QFont font(MapFaceName(FaceName(lf)));
    font.setStyleStrategy(QFont::NoAntialias);
    if (font.family() == QLatin1String("Sans Serif"))
        font.setStyleHint(QFont::SansSerif);
    font.setWeight(static_cast<QFont::Weight>(std::clamp<LONG>(lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight, 1, 1000)));
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfHeight < 0) {
        // Widened before negating, as the lowest LONG has no positive counterpart.
        font.setPixelSize(static_cast<int>(std::min<int64_t>(-static_cast<int64_t>(lf.lfHeight), 4096)));
    } else if (lf.lfHeight == 0) {
        font.setPixelSize(12);
    } else {
        // A cell height: scale the em so that ascent plus descent fits it.
        const int cell = std::min<LONG>(lf.lfHeight, 4096);
        // Measures at 100 pixels and scales: if that font is 115 high, a cell of 16 gives 16 x 100
        // / 115, rounded to 14.
        font.setPixelSize(100);
        const int h100 = QFontMetrics(font).height();
        font.setPixelSize(std::max(1, h100 > 0 ? MulDiv(cell, 100, h100) : cell));
    }
    return font;
}

LOGFONTA FromQFont(const QFont& font)
{
    LOGFONTA lf;
    int px = font.pixelSize();
    // Qt gives -1 for a font sized in points; 9 points then become 12 pixels.
    if (px <= 0)
        px = MulDiv(static_cast<int>(font.pointSizeF() * 10 + 0.5), 96, 720);
    lf.lfHeight = -px;
    lf.lfWeight = static_cast<LONG>(font.weight());
    lf.lfItalic = font.italic() ? 1 : 0;
    lf.lfUnderline = font.underline() ? 1 : 0;
    lf.lfStrikeOut = font.strikeOut() ? 1 : 0;
    lf.lfCharSet = ANSI_CHARSET;
    SetFaceName(lf, font.family().toStdString());
    return lf;
}

}  // namespace plat
