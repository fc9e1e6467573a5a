// The picture an information tray keeps of its content, and painting it.
#pragma once

#include "platform/base/wintypes.h"
#include "platform/ui/gdi/dc.h"
#include "platform/ui/gdi/gdiobjects.h"
#include "platform/ui/wnd/wnd.h"

class CTray;

namespace infotray {

// Gives the tray's bitmap the size of its content, at least 1 x 1; a bitmap
// of that size already is kept with what it holds. True when it is new.
bool FitBitmap(CBitmap& bitmap, const RECT& content);
// A layout drops a bitmap of another size; the next paint makes one of the
// size then, so a run of layouts makes one bitmap, not one each.
void DropBitmapUnlessFits(CBitmap& bitmap, const RECT& content);

// How a tray's paint begins: a put-off layout done first, then the bitmap
// fitted to the content and held in a memory DC while the paint lasts.
class CTrayPicturePaint {
public:
    CTrayPicturePaint(CTray* tray, CBitmap& bitmap);
    CTrayPicturePaint(const CTrayPicturePaint&) = delete;
    CTrayPicturePaint& operator=(const CTrayPicturePaint&) = delete;

    // False when no memory DC could be had: there is nothing to paint.
    bool IsReady() const { return m_bReady; }
    // The bitmap was made for this paint and holds nothing yet.
    bool IsFresh() const { return m_bFresh; }
    // A sliding tray shows its picture as it stands, unless there is none.
    bool Redraws() const { return m_bRedraw; }
    CPaintDC& Screen() { return m_dc; }
    CDC& Picture() { return m_mem; }
    SIZE Size() const { return m_size; }

private:
    CPaintDC m_dc;
    bool m_bFresh;
    CDC m_mem;
    bool m_bReady = false;
    SIZE m_size{};
    bool m_bRedraw = false;
};

}  // namespace infotray
