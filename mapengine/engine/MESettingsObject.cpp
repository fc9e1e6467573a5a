/*
 * Stores or loads one view snapshot as a flat run of fields, with the two rectangles first.
 */
#include "mapengine/engine/MESettingsObject.h"

IMPLEMENT_SERIAL(CMESettingsObject, CObject, 1)

namespace {

void SerializeRect(CArchive& ar, CGeoRect& r)
{
    if (ar.IsStoring())
        ar << r.x1 << r.y1 << r.x2 << r.y2;
    else
        ar >> r.x1 >> r.y1 >> r.x2 >> r.y2;
}

}  // namespace

void CMESettingsObject::Serialize(CArchive& ar)
{
    SerializeRect(ar, m_Extent);
    SerializeRect(ar, m_HomeExtent);
    if (ar.IsStoring()) {
        // The order is the record format: this list and the loading one must match field for
        // field, or stored records are misread.
        ar << m_dScaleX << m_dScaleY << m_nViewOption << m_strProjection << m_dwFlags << m_dProjSizeX
           << m_dProjSizeY << m_dProjOriginX << m_dProjOriginY;
    } else {
        ar >> m_dScaleX >> m_dScaleY >> m_nViewOption >> m_strProjection >> m_dwFlags >> m_dProjSizeX
           >> m_dProjSizeY >> m_dProjOriginX >> m_dProjOriginY;
    }
}
