#include "app/trays/TrayPicture.h"

#include <algorithm>

namespace infotray {

namespace {

SIZE ContentSize(const RECT& content)
{
    return SIZE{std::max<LONG>(1, content.right - content.left), std::max<LONG>(1, content.bottom - content.top)};
}

bool Fits(const CBitmap& bitmap, SIZE want)
{
    const SIZE now = bitmap.GetSize();
    return !bitmap.IsNull() && now.cx == want.cx && now.cy == want.cy;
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

}  // namespace infotray
