// Ending the process at once, for a program whose state is saved already but which must not
// destroy its objects: a thread still in a read that hangs writes into them when its read
// comes back, and would otherwise hold the exit until then.
#pragma once

namespace pelmo {

// Flushes standard output and error, then ends the process with `code` at once: no destructor,
// no exit handler, no thread joined.
[[noreturn]] void end_process_now(int code);

}  // namespace pelmo
