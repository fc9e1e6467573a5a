#include "app/widgets/ScrollArea.h"

#include <QPainter>
#include <QRegion>

#include "platform/ui/gdi/convert.h"
#include "platform/ui/wnd/wnd.h"

namespace trays {

void ScrollClientArea(CWnd* wnd, int dx, int dy, const RECT* clip)
{
    if (!wnd || (dx == 0 && dy == 0))
        return;
    QImage& surface = wnd->Surface();
    const QRect client(0, 0, surface.width(), surface.height());
    const QRect area = clip ? (plat::ToQRect(*clip) & client) : client;
    if (!area.isEmpty()) {
        // Destination pixels whose source also lies inside the clip are
        // copied; the rest of the clip is uncovered and must be repainted.
        const QRect kept = area & area.translated(dx, dy);
        if (!kept.isEmpty()) {
            const QImage source = surface.copy(kept.translated(-dx, -dy));
            QPainter p(&surface);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.drawImage(kept.topLeft(), source);
        }
        // Invalid parts inside the clip travel with the pixels; those
        // outside it stay where they were.
        const QRegion invalid = wnd->InvalidRegion();
        const QRegion inside = invalid & QRegion(area);
        QRegion next = (invalid - QRegion(area)) | (inside.translated(dx, dy) & QRegion(area));
        next |= QRegion(area) - QRegion(kept);
        wnd->ValidateRect(nullptr);
        wnd->InvalidateRgn(next, TRUE);
        wnd->update(area);
    }
    for (QObject* child : wnd->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && !w->isWindow())
            w->move(w->pos() + QPoint(dx, dy));
    }
}

void FlushWindow(CWnd* wnd, const RECT* area)
{
    if (!wnd)
        return;
    wnd->UpdateWindow();
    if (!wnd->isVisible())
        return;
    if (area)
        wnd->repaint(plat::ToQRect(*area));
    else
        wnd->repaint();
}

}  // namespace trays
