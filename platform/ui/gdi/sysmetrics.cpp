/*
 * Answers metric and capability queries from constants, except for two values looked up on every
 * call: the screen size, from Qt, and the colour depth, from the override. Nothing is cached, so a
 * new screen size or override shows in the next answer.
 */
#include "platform/ui/gdi/sysmetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
int g_depthOverride = 0;

QSize ScreenSize()
{
    // Qt has no primary screen to give when none is connected; the fixed size then keeps callers
    // from dividing by or laying out in zero. The geometry is in Qt's scaled units: 3840 pixels at
    // a scale of 2 give 1920.
    if (QScreen* s = QGuiApplication::primaryScreen())
        return s->geometry().size();
    return QSize(1024, 768);
}
}  // namespace

int GetSystemMetrics(int index)
{
    switch (index) {
    case SM_CXSCREEN:
        return ScreenSize().width();
    case SM_CYSCREEN:
        return ScreenSize().height();
    case SM_CXFULLSCREEN:
        return ScreenSize().width();
    case SM_CYFULLSCREEN:
        // The screen less one caption, 768 giving 749; keep the 19 equal to SM_CYCAPTION below.
        return ScreenSize().height() - 19;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB:
    case SM_CXSMICON:
    case SM_CYSMICON:
        return 16;
    case SM_CYCAPTION:
    case SM_CYMENU:
        return 19;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME:
        return 3;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return 4;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR:
        return 32;
    case SM_SLOWMACHINE:
        return 0;
    default:
        return 0;
    }
}

namespace plat {

void SetDisplayDepthOverride(int bitsPerPixel) { g_depthOverride = bitsPerPixel; }

// A negative override counts as none, like 0.
int DisplayBitsPerPixel() { return g_depthOverride > 0 ? g_depthOverride : 32; }

int DisplayDeviceCaps(int index)
{
    const int bits = DisplayBitsPerPixel();
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        return bits;
    case PLANES:
        return 1;
    case HORZRES:
        return ScreenSize().width();
    case VERTRES:
        return ScreenSize().height();
    case NUMCOLORS:
        // This and the next two cases share one threshold and must agree: a depth of 8 gives 20,
        // RC_PALETTE and 256, while 16 gives -1, 0 and 0.
        return bits <= 8 ? 20 : -1;
    case RASTERCAPS:
        return bits <= 8 ? RC_PALETTE : 0;
    case SIZEPALETTE:
        return bits <= 8 ? 256 : 0;
    default:
        return 0;
    }
}

}  // namespace plat
