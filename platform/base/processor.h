// A helper thread started while the thread that starts it is busy is often
// placed on that thread's own processor at first, and the two then take
// turns rather than run side by side. Start-up helpers keep off it.
#pragma once

namespace plat {

// The processor the calling thread runs on now; -1 when unknown.
int CurrentProcessor();

// How many processors the calling thread may run on; at least 1.
int ProcessorsAllowed();

// Keeps the calling thread off the processor given, while others are
// allowed to it; nothing for -1.
void KeepOffProcessor(int processor);

}  // namespace plat
