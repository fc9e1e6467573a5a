/*
 * Answers colour queries from constants alone, so no desktop theme or setting can change a result.
 * ApplySystemPalette reads its colours through GetSysColor rather than holding its own, which
 * keeps Qt's widgets in step with code that paints from the table: an edit to the switch reaches
 * both, the widgets at the next ApplySystemPalette call.
 */
#include "platform/ui/gdi/syscolors.h"

#include <QApplication>
#include <QPalette>

#include "platform/ui/gdi/convert.h"

COLORREF GetSysColor(int index)
{
    const COLORREF grey = RGB(192, 192, 192);
    const COLORREF dark = RGB(128, 128, 128);
    const COLORREF white = RGB(255, 255, 255);
    const COLORREF black = RGB(0, 0, 0);
    const COLORREF navy = RGB(0, 0, 128);
    switch (index) {
    case COLOR_BTNFACE:
    case COLOR_3DLIGHT:
    case COLOR_MENU:
    case COLOR_SCROLLBAR:
    case COLOR_ACTIVEBORDER:
    case COLOR_INACTIVEBORDER:
    case COLOR_INACTIVECAPTIONTEXT:
        return grey;
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
    case COLOR_INACTIVECAPTION:
    case COLOR_APPWORKSPACE:
        return dark;
    case COLOR_BTNHIGHLIGHT:
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
    case COLOR_CAPTIONTEXT:
        return white;
    case COLOR_HIGHLIGHT:
    case COLOR_ACTIVECAPTION:
        return navy;
    case COLOR_BACKGROUND:
        return RGB(0, 128, 128);
    case COLOR_INFOBK:
        return RGB(255, 255, 225);
    // Listed and unknown indices both end here, so a new index that should not be black needs a
    // case of its own.
    default:
        return black;  // BTNTEXT, WINDOWTEXT, MENUTEXT, 3DDKSHADOW, WINDOWFRAME, INFOTEXT
    }
}

namespace plat {

void ApplySystemPalette()
{
    // Roles not set below, such as Link, are left to Qt.
    QPalette p;
    // Without a colour group, setColor writes the role for the active, inactive and disabled
    // states alike.
    auto set = [&p](QPalette::ColorRole role, int index) { p.setColor(role, ToQColor(GetSysColor(index))); };
    set(QPalette::Window, COLOR_BTNFACE);
    set(QPalette::WindowText, COLOR_WINDOWTEXT);
    set(QPalette::Base, COLOR_WINDOW);
    set(QPalette::AlternateBase, COLOR_BTNFACE);
    set(QPalette::Text, COLOR_WINDOWTEXT);
    set(QPalette::Button, COLOR_BTNFACE);
    set(QPalette::ButtonText, COLOR_BTNTEXT);
    set(QPalette::Light, COLOR_BTNHIGHLIGHT);
    set(QPalette::Midlight, COLOR_3DLIGHT);
    set(QPalette::Mid, COLOR_BTNSHADOW);
    set(QPalette::Dark, COLOR_BTNSHADOW);
    set(QPalette::Shadow, COLOR_3DDKSHADOW);
    set(QPalette::Highlight, COLOR_HIGHLIGHT);
    set(QPalette::HighlightedText, COLOR_HIGHLIGHTTEXT);
    set(QPalette::ToolTipBase, COLOR_INFOBK);
    set(QPalette::ToolTipText, COLOR_INFOTEXT);
    // These must follow the calls above, which would otherwise put black back over the disabled
    // grey.
    p.setColor(QPalette::Disabled, QPalette::Text, ToQColor(GetSysColor(COLOR_GRAYTEXT)));
    p.setColor(QPalette::Disabled, QPalette::WindowText, ToQColor(GetSysColor(COLOR_GRAYTEXT)));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(GetSysColor(COLOR_GRAYTEXT)));
    QApplication::setPalette(p);
}

}  // namespace plat
