/*
 * Gives layers their shared state and a plain default for the virtual operations, so a derived
 * layer overrides just what it handles. The defaults do nothing or answer FALSE, except that
 * OnSetCursor sets an arrow and ShowProperties shows a notice. Serialize carries the flags,
 * extents, scales, kind and names; the view rectangles and the engine pointer are not stored and
 * must be set again after loading.
 */
#include "mapengine/MapLayer.h"

#include "platform/ui/messagebox.h"
#include "platform/ui/wnd/wnd.h"

const char* const kNoLayerPropertiesText = "There are no properties available for the selected item";

IMPLEMENT_SERIAL(CMapLayer, CObject, 1)

CMapLayer::CMapLayer() = default;

void CMapLayer::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    // The fields are stored without tags, so both branches must name the same ones in the same
    // order; a field added to one branch alone shifts everything read after it.
    if (ar.IsStoring()) {
        ar << m_bActive << m_bAttached << m_bVisible << m_dwFlags;
        ar << m_Extent.x1 << m_Extent.y1 << m_Extent.x2 << m_Extent.y2;
        ar << m_HomeExtent.x1 << m_HomeExtent.y1 << m_HomeExtent.x2 << m_HomeExtent.y2;
        ar << m_dScaleX << m_dScaleY;
        ar << m_nKind;
        ar << m_strName << m_strKindName;
    } else {
        ar >> m_bActive >> m_bAttached >> m_bVisible >> m_dwFlags;
        ar >> m_Extent.x1 >> m_Extent.y1 >> m_Extent.x2 >> m_Extent.y2;
        ar >> m_HomeExtent.x1 >> m_HomeExtent.y1 >> m_HomeExtent.x2 >> m_HomeExtent.y2;
        ar >> m_dScaleX >> m_dScaleY;
        ar >> m_nKind;
        ar >> m_strName >> m_strKindName;
    }
}

BOOL CMapLayer::OnCommand(WPARAM, UINT, LPARAM, POINT*) { return FALSE; }

BOOL CMapLayer::Attach(const std::string&) { return FALSE; }

void CMapLayer::Draw(CDC*, const DirtyRectList*, uint32_t*) {}

void CMapLayer::OnMouseMove(CDC*, UINT, int, int) {}
void CMapLayer::OnLButtonDown(CDC*, UINT, int, int) {}
void CMapLayer::OnLButtonUp(CDC*, UINT, int, int) {}
void CMapLayer::OnLButtonDblClk(CDC*, UINT, int, int) {}
void CMapLayer::OnRButtonDown(CDC*, UINT, int, int) {}
void CMapLayer::OnRButtonUp(CDC*, UINT, int, int) {}
void CMapLayer::OnRButtonDblClk(CDC*, UINT, int, int) {}

BOOL CMapLayer::OnSetCursor(CWnd* pWnd, UINT, UINT)
{
    if (pWnd)
        pWnd->setCursor(Qt::ArrowCursor);
    return TRUE;
}

void CMapLayer::OnKeyDown(UINT, UINT, UINT) {}

BOOL CMapLayer::HitTest(int, int) { return FALSE; }

void CMapLayer::ShowProperties() { AfxMessageBox(kNoLayerPropertiesText, MB_OK); }
