#include "mapengine/MapLayer.h"

#include "mapengine/MapMessages.h"

const char* const kNoLayerPropertiesText = "There are no properties available for the selected item";

IMPLEMENT_SERIAL(CMapLayer, CObject, 1)

CMapLayer::CMapLayer() = default;

void CMapLayer::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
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

// The engine window shows the arrow unless a layer chooses another cursor,
// so claiming the query is all the base has to do.
BOOL CMapLayer::OnSetCursor(CWnd*, UINT, UINT) { return TRUE; }

void CMapLayer::OnKeyDown(UINT, UINT, UINT) {}

BOOL CMapLayer::HitTest(int, int) { return FALSE; }

void CMapLayer::ShowProperties() { mapmsg::Show(kNoLayerPropertiesText, mapmsg::kPlain); }
