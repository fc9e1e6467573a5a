#include "platform/ui/dialogs/dialogunits.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>

#include "platform/base/winmath.h"

namespace plat {

int DialogUnitsToPixelsX(int x) { return MulDiv(x, kDialogBaseX, 4); }
int DialogUnitsToPixelsY(int y) { return MulDiv(y, kDialogBaseY, 8); }

int CaptionWidthDlu(const std::string& captionUtf8)
{
    if (captionUtf8.empty())
        return 0;
    // Title bars draw a bold face a little larger than dialogs use; the
    // icon, the three buttons and the margins take about 100 pixels more.
    constexpr int kTitlePixels = 13;
    constexpr int kFramePixels = 100;
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(kTitlePixels);
    font.setBold(true);
    const int pixels = QFontMetrics(font).horizontalAdvance(QString::fromStdString(captionUtf8)) + kFramePixels;
    return MulDiv(pixels, 4, kDialogBaseX) + 1;
}

}  // namespace plat
