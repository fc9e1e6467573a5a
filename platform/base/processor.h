// A helper thread started while the thread that starts it is busy is often
// placed on that thread's own processor at first, and the two then take
// turns rather than run side by side. Start-up helpers keep off it.
#pragma once

namespace plat {

// The processor the calling thread runs on now; -1 when unknown.
int CurrentProcessor();

// How many processors the calling thread may run on; at least 1.
int ProcessorsAllowed();

// How many of those no thread of the machine runs on or waits for now
// (the calling thread counts as running); one fewer than allowed when the
// system does not tell.
int ProcessorsIdle();
// For tests that need helpers beside them on a busy machine: while set,
// every allowed processor but the caller's counts as idle.
void CountAllProcessorsIdle(bool all);
// For benchmarks of what a busy machine gets, on any machine: while set,
// no processor counts as idle (and so no helper starts).
void CountNoProcessorsIdle(bool none);

// Keeps the calling thread off the processor given, while others are
// allowed to it; nothing for -1.
void KeepOffProcessor(int processor);

}  // namespace plat
