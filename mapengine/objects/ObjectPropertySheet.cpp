/*
 * Carries an object's values to its property sheet and back, then marks and redraws the object.
 * The Give functions copy members into the sheet before it runs; the Take functions overwrite the
 * members, so they belong after a close without Cancel. MarkEditedByUser and RedrawEditedObject
 * come once those values are in.
 */
#include "mapengine/objects/ObjectPropertySheet.h"

#include "mapengine/MapUiFactory.h"
#include "mapengine/MapView.h"
#include "mapengine/objects/GraphicObject.h"
#include "mapengine/objects/InformationLink.h"
#include "platform/base/winmath.h"

IObjectPropertySheet::~IObjectPropertySheet() = default;

std::unique_ptr<IObjectPropertySheet> MakeObjectPropertySheet(const CGraphicObject& object,
                                                              const std::string& caption)
{
    IMapUiFactory* ui = MapUiFactoryFor(MapUiPart::ObjectSheet);
    return ui ? ui->MakeObjectPropertySheet(caption, object.m_pMapEngine, 0) : nullptr;
}

void GiveSizeControl(IObjectPropertySheet& sheet, const CGraphicObject& object)
{
    SizeControlValues size;
    size.pointSize = object.m_nPointSize;
    size.minSize = object.m_nMinSize;
    size.maxSize = object.m_nMaxSize;
    size.automatic = (object.m_dwFlags & GOF_AUTOSIZE) ? TRUE : FALSE;
    size.autoHide = (object.m_dwFlags & GOF_AUTOHIDE) ? TRUE : FALSE;
    sheet.SetSizeControl(size);
}

void TakeSizeControl(IObjectPropertySheet& sheet, CGraphicObject& object)
{
    SizeControlValues size;
    sheet.GetSizeControl(size);
    object.m_nPointSize = size.pointSize;
    object.m_nMinSize = size.minSize;
    object.m_nMaxSize = size.maxSize;
    // Both bits are cleared first, so an option switched off in the sheet goes away while the
    // other flags stay.
    object.m_dwFlags &= ~static_cast<DWORD>(GOF_AUTOSIZE | GOF_AUTOHIDE);
    if (size.automatic)
        object.m_dwFlags |= GOF_AUTOSIZE;
    if (size.autoHide)
        object.m_dwFlags |= GOF_AUTOHIDE;
}

void GiveLinks(IObjectPropertySheet& sheet, const CGraphicObject& object)
{
    sheet.SetLinks(object.m_Links, LinkValues{object.m_bFirstIsDefault, object.m_lObjectID, object.m_dwFlags});
}

void TakeLinks(IObjectPropertySheet& sheet, CGraphicObject& object)
{
    // Seeded with the present values, which stand where GetLinks changes nothing; the whole flags
    // word is then replaced, not just some bits.
    LinkValues values{object.m_bFirstIsDefault, object.m_lObjectID, object.m_dwFlags};
    sheet.GetLinks(object.m_Links, values);
    object.m_bFirstIsDefault = values.firstIsDefault;
    object.m_lObjectID = values.objectId;
    object.m_dwFlags = values.flags;
}

void MarkEditedByUser(CGraphicObject& object)
{
    // Told while the old flags stand, before the object passes to the user's set;
    // RedrawEditedObject tells again under the new ones.
    object.Changed();
    object.m_dwFlags &= ~static_cast<DWORD>(GOF_TRANSIENT);
    object.m_dwFlags |= GOF_USER;
}

void RedrawEditedObject(CGraphicObject& object)
{
    object.Changed();
    if (!object.m_pMapEngine)
        return;
    // Copied because the first redraw may move m_rcBounds, and the comparison needs the old area.
    const RECT before = object.m_rcBounds;
    object.m_pMapEngine->Canvas().RedrawDirtyRects(&before);
    if (!EqualRect(before, object.m_rcBounds))
        object.m_pMapEngine->Canvas().RedrawDirtyRects(&object.m_rcBounds);
}
