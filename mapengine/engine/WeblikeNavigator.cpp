/*
 * Keeps a list of view snapshots with an index to the current one, and moves an engine back and
 * forth among them. Push compares the engine's fields with the current snapshot through IsChanged,
 * then either renews that snapshot's picture or appends a new entry after cutting off the forward
 * ones. Back and Forward move the index and let Restore copy the fields into the engine and call
 * its UpdateView. m_pEngine has to be set first; without it Push and Restore do nothing.
 */
#include "mapengine/engine/WeblikeNavigator.h"

#include <cmath>

#include "mapengine/engine/MapEngine.h"

IMPLEMENT_SERIAL(CWeblikeNavigator, CObject, 1)

namespace {

// Views count as equal to a millionth of a unit.
int64_t Micro(double v)
{
    // The cast below cuts towards zero: 12.3456789 becomes 12345678, and 0.0000004 and -0.0000004
    // both become 0. Two values on either side of a step differ, however close they are.
    const double m = v * 1000000.0;
    // Converting a NaN to an integer is undefined, so it counts as 0 and two NaNs are equal.
    if (std::isnan(m))
        return 0;
    // Values beyond the int64_t range, infinities included, have no defined conversion either and
    // are pinned to its ends.
    if (m >= 9.2e18)
        return INT64_MAX;
    if (m <= -9.2e18)
        return INT64_MIN;
    return static_cast<int64_t>(m);
}

// The quadtree edit modes are no part of a view.
DWORD ViewFlags(DWORD flags) { return flags & ~static_cast<DWORD>(MEF_QTSUBDIVIDE | MEF_QTMERGE); }

bool Differ(double a, double b) { return Micro(a) != Micro(b); }

bool Differ(const CGeoRect& a, const CGeoRect& b)
{
    return Differ(a.x1, b.x1) || Differ(a.y1, b.y1) || Differ(a.x2, b.x2) || Differ(a.y2, b.y2);
}

}  // namespace

void CWeblikeNavigator::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nMax;
    else
        ar >> m_nMax;
}

const CMESettingsObject* CWeblikeNavigator::GetAt(int index) const
{
    // Index -1 gives null too. The pointer is only lent: it dies with its entry.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return m_Snapshots[static_cast<size_t>(index)].get();
}

BOOL CWeblikeNavigator::IsChanged() const
{
    // Having no current snapshot counts as a change, so the first Push after construction or
    // RemoveAll stores an entry.
    if (m_nCurrent == -1)
        return TRUE;
    const CMESettingsObject* s = GetAt(m_nCurrent);
    if (!s || !m_pEngine)
        return FALSE;
    const CMapEngine& e = *m_pEngine;
    if (Differ(e.m_Extent, s->m_Extent) || Differ(e.m_HomeExtent, s->m_HomeExtent))
        return TRUE;
    if (Differ(e.m_dScaleX, s->m_dScaleX) || Differ(e.m_dScaleY, s->m_dScaleY))
        return TRUE;
    // Only the engine's flags are masked here, because Push masked the snapshot's when it stored
    // them. Switching a quadtree edit flag alone is therefore no new view.
    if (e.m_nViewOption != s->m_nViewOption || e.m_strProjection != s->m_strProjection ||
        ViewFlags(e.m_dwFlags) != s->m_dwFlags)
        return TRUE;
    return Differ(e.m_dProjSizeX, s->m_dProjSizeX) || Differ(e.m_dProjSizeY, s->m_dProjSizeY) ||
                   Differ(e.m_dProjOriginX, s->m_dProjOriginX) || Differ(e.m_dProjOriginY, s->m_dProjOriginY)
               ? TRUE
               : FALSE;
}

namespace {

// The part of the base a snapshot keeps. A base of the client's size is
// shared, not copied: it is never drawn on in place, so both keep the same
// pixels.
QImage SnapshotImage(const QImage& base, const RECT* clientRect)
{
    if (!clientRect || base.isNull())
        return QImage();
    const int w = clientRect->right - clientRect->left;
    const int h = clientRect->bottom - clientRect->top;
    if (w <= 0 || h <= 0)
        return QImage();
    // The copy takes the top left corner: a 900 by 700 base for an 800 by 600 client keeps 800 by
    // 600.
    return base.size() == QSize(w, h) ? base : base.copy(0, 0, w, h);
}

}  // namespace

void CWeblikeNavigator::Push(const QImage& base, const RECT* clientRect)
{
    if (!m_pEngine)
        return;
    if (!IsChanged()) {
        // The same view drawn again: its snapshot takes the new drawing, so
        // that the old one is not kept beside it.
        if (m_nCurrent >= 0 && m_nCurrent < GetCount()) {
            QImage image = SnapshotImage(base, clientRect);
            // A null picture, from a missing or empty client rectangle or a null base, leaves the
            // earlier one in place.
            if (!image.isNull())
                m_Snapshots[static_cast<size_t>(m_nCurrent)]->m_Image = std::move(image);
        }
        return;
    }
    const CMapEngine& e = *m_pEngine;
    auto s = std::make_unique<CMESettingsObject>();
    s->m_Extent = e.m_Extent;
    s->m_HomeExtent = e.m_HomeExtent;
    s->m_dScaleX = e.m_dScaleX;
    s->m_dScaleY = e.m_dScaleY;
    s->m_nViewOption = e.m_nViewOption;
    s->m_strProjection = e.m_strProjection;
    s->m_dwFlags = ViewFlags(e.m_dwFlags);
    s->m_dProjSizeX = e.m_dProjSizeX;
    s->m_dProjSizeY = e.m_dProjSizeY;
    s->m_dProjOriginX = e.m_dProjOriginX;
    s->m_dProjOriginY = e.m_dProjOriginY;
    s->m_Image = SnapshotImage(base, clientRect);

    // A new view drops the forward entries.
    const auto keep = static_cast<size_t>(m_nCurrent + 1);
    // With five snapshots and index 2, keep is 3, so entries 3 and 4 go.
    if (m_nCurrent >= 0 && keep < m_Snapshots.size())
        m_Snapshots.erase(m_Snapshots.begin() + static_cast<std::ptrdiff_t>(keep), m_Snapshots.end());
    if (static_cast<int>(m_Snapshots.size()) > m_nMax)
        m_Snapshots.erase(m_Snapshots.begin());
    m_Snapshots.push_back(std::move(s));
    m_nCurrent = GetCount() - 1;
}

void CWeblikeNavigator::Restore(const CMESettingsObject& s)
{
    if (!m_pEngine)
        return;
    CMapEngine& e = *m_pEngine;
    // The view comes back; an edit of the quadtree ends.
    e.EndQuadTreeMode();
    e.m_Extent = s.m_Extent;
    e.m_HomeExtent = s.m_HomeExtent;
    e.m_dScaleX = s.m_dScaleX;
    e.m_dScaleY = s.m_dScaleY;
    e.m_nViewOption = s.m_nViewOption;
    e.m_strProjection = s.m_strProjection;
    e.m_dwFlags = ViewFlags(s.m_dwFlags);
    e.m_dProjSizeX = s.m_dProjSizeX;
    e.m_dProjSizeY = s.m_dProjSizeY;
    e.m_dProjOriginX = s.m_dProjOriginX;
    e.m_dProjOriginY = s.m_dProjOriginY;
    e.m_Background = s.m_Image;
    e.UpdateView(TRUE);
}

void CWeblikeNavigator::Back()
{
    if (!CanGoBack())
        return;
    // The index moves before Restore, so that IsChanged compares the restored fields with the
    // entry they came from. A Push of that unchanged view then adds nothing and the forward
    // entries survive.
    --m_nCurrent;
    Restore(*m_Snapshots[static_cast<size_t>(m_nCurrent)]);
}

void CWeblikeNavigator::Forward()
{
    if (!CanGoForward())
        return;
    ++m_nCurrent;
    Restore(*m_Snapshots[static_cast<size_t>(m_nCurrent)]);
}

void CWeblikeNavigator::RemoveAll()
{
    m_Snapshots.clear();
    m_nCurrent = -1;
}
