// Linked into a Qt program of someone else's making (the start-up anchor
// bench/side_by_side.sh builds), so that it reports its first paint and
// its memory then exactly as chronovista does, with no change to its code:
// the report is asked for as the application object is made.
#include <QCoreApplication>

#include "platform/ui/firstpaint.h"

namespace {

void AskForReport() { plat::ReportFirstPaintWhenAsked(); }

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(AskForReport)
