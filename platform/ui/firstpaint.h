// The moment the first window is painted and shown: work that the first
// paint does not need waits for it, and start-up is measured up to it.
#pragma once

#include <functional>

namespace plat {

// Runs fn once the first shown top-level window has been painted and its
// picture handed to the window system (needs the application object);
// after that, from the event loop at once.
void AfterFirstPaint(std::function<void()> fn);

// When the environment has CHRONOVISTA_REPORT_FIRST_PAINT set, writes one
// line to standard error right after the first paint, before what waited
// for it:
//   first-paint <CLOCK_REALTIME in ns when painted> rss-kib <resident memory>
// the memory read once the paint's own clearing-up has run.
// bench/measure_process.sh reads it. Set to "exit", the process then ends
// at once, without saving anything; set to "stop", it stops (SIGSTOP) until
// continued. Without the variable nothing happens.
void ReportFirstPaintWhenAsked();

}  // namespace plat
