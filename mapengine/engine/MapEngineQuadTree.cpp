// The engine's quadtree editing: the subdivide and merge modes with their
// clicks, and the polygon-run index built from a polygon data file.
#include <cmath>

#include "mapengine/MapMessages.h"
#include "mapengine/engine/MapEngine.h"
#include "mapengine/index/PolygonData.h"
#include "mapengine/layers/MapScaleLayer.h"
#include "platform/ui/dialogs/filedialog.h"
#include "platform/ui/messages.h"
#include "platform/ui/wnd/waitcursor.h"

namespace {

constexpr DWORD kQuadTreeModes = MEF_QTSUBDIVIDE | MEF_QTMERGE;

}  // namespace

void CMapEngine::ToggleQuadTreeMode(DWORD mode)
{
    CMapLayer* scale = FindLayer(MAPLAYER_SCALE);
    if (!scale)
        return;
    const DWORD other = kQuadTreeModes & ~mode;
    if (m_dwFlags & mode) {
        EndQuadTreeMode();
    } else if ((m_dwFlags & other) || m_QuadTree.Open(FALSE)) {
        // The other mode hands over its open of the tree.
        m_dwFlags = (m_dwFlags & ~other) | mode;
        scale->m_dwFlags |= MSF_INDEXCELLS;
    }
    RedrawFromGridBase();
}

void CMapEngine::EndQuadTreeMode()
{
    if (!(m_dwFlags & kQuadTreeModes))
        return;
    m_dwFlags &= ~kQuadTreeModes;
    if (CMapLayer* scale = FindLayer(MAPLAYER_SCALE))
        scale->m_dwFlags &= ~static_cast<DWORD>(MSF_INDEXCELLS);
    m_QuadTree.Close();
}

void CMapEngine::EditQuadTreeAt(UINT keys, POINT pt)
{
    const auto [lon, lat] = ClientToGeoPoint(pt);
    // Beyond the world there is no cell to edit.
    if (!(lon >= -180.0 && lon <= 180.0 && lat >= -90.0 && lat <= 90.0))
        return;
    if (m_dwFlags & MEF_QTMERGE)
        m_QuadTree.MergeAt(GeoPoint{lon, lat});
    else if (m_dwFlags & MEF_QTSUBDIVIDE)
        m_QuadTree.SubdivideAt(GeoPoint{lon, lat});
    else
        return;
    if (!(keys & MK_CONTROL))
        RedrawFromGridBase();
}

void CMapEngine::BuildPolygonIndexFromFile()
{
    // The command is offered only while the tree is open for editing.
    if (!(m_dwFlags & kQuadTreeModes) || !m_QuadTree.IsOpen())
        return;
    CFileDialog dialog(TRUE, "sdf", "*.sdf", OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, "Orvan SDF File (*.sdf)|*.sdf||",
                       dynamic_cast<QWidget*>(m_pWnd));
    if (dialog.DoModal() != IDOK)
        return;
    const std::string path = dialog.GetPathName();
    CWaitCursor wait;
    CCIAMapLayer reader;
    if (!reader.Open(path, FALSE)) {
        mapmsg::Show("Could not open sdf file.", mapmsg::kIconExclamation);
        return;
    }
    m_QuadTree.BuildPolygonIndex(reader, PolygonIndexPath(path));
}
