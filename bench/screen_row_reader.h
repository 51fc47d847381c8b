// The screen reader of the screen sync bench, a child process of its own: it finds the
// bench movie's picture on the X screen (the bounding box of its green bottom half), then
// reads one row through the middle of its top half every 1.5 ms and prints "ready x0 x1 y"
// once the picture is found, then "frame seconds" each time a new frame number shows (8
// blocks, bit k in block k from the left, white 1 and blue 0), with the steady-clock time
// halfway between the read that saw it and the one before. Ends after `seconds`.
#pragma once

namespace pelmo::bench {

int read_screen(double seconds);

}  // namespace pelmo::bench
