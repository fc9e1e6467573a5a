/*
 * Keeps a tray's picture in a bitmap of its content's size from paint to paint, and tells each
 * paint whether to draw it again or show it as it stands.
 */
#include "app/trays/TrayPicture.h"

#include <algorithm>

#include "app/widgets/Tray.h"

namespace infotray {

namespace {

SIZE ContentSize(const RECT& content)
{
    // An empty or inverted rectangle gives 1 x 1, so a bitmap is never asked for with no size.
    return SIZE{std::max<LONG>(1, content.right - content.left), std::max<LONG>(1, content.bottom - content.top)};
}

bool Fits(const CBitmap& bitmap, SIZE want)
{
    const SIZE now = bitmap.GetSize();
    return !bitmap.IsNull() && now.cx == want.cx && now.cy == want.cy;
}

// The layout goes before the paint DC, as the content's size comes from it.
CTray* LaidOut(CTray* tray)
{
    tray->CompletePendingLayout();
    return tray;
}

}  // namespace

bool FitBitmap(CBitmap& bitmap, const RECT& content)
{
    const SIZE want = ContentSize(content);
    if (Fits(bitmap, want))
        return false;
    bitmap.CreateBitmap(want.cx, want.cy);
    return true;
}

void DropBitmapUnlessFits(CBitmap& bitmap, const RECT& content)
{
    if (!bitmap.IsNull() && !Fits(bitmap, ContentSize(content)))
        bitmap.DeleteObject();
}

// The order of the members matters: m_dc is declared before m_bFresh, so the layout is complete
// before GetContentRect is read.
CTrayPicturePaint::CTrayPicturePaint(CTray* tray, CBitmap& bitmap)
    : m_dc(LaidOut(tray)), m_bFresh(FitBitmap(bitmap, tray->GetContentRect()))
{
    m_bReady = m_mem.CreateCompatibleDC(&m_dc);
    if (!m_bReady)
        return;
    m_mem.SelectObject(&bitmap);
    m_size = bitmap.GetSize();
    m_bRedraw = !tray->IsSlideRunning() || m_bFresh;
}

}  // namespace infotray
