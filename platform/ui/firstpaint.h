// Start-up measurement: the moment the first window is painted and shown.
#pragma once

namespace plat {

// When the environment has CHRONOVISTA_REPORT_FIRST_PAINT set, writes one
// line to standard error once the first top-level window has been painted
// and its picture handed to the window system:
//   first-paint <CLOCK_REALTIME in ns> rss-kib <resident memory>
// bench/measure_process.sh reads it. Without the variable nothing happens.
void ReportFirstPaintWhenAsked();

}  // namespace plat
