// How long the calling thread has waited, in all, for a processor while it was ready to run:
// the time a busy machine, not the work the thread waits on, took from it.
#pragma once

// Seconds since the thread started; 0 where the system does not tell (then nothing can be
// told apart, and every wait counts as the thread's own).
double thread_cpu_wait_seconds();
