// Squares of CHECKER_SIZE device pixels from the top-left of the drawable; the top-left
// square takes the first colour. Snapshots draw their checkerboards with the same squares.
layout(origin_upper_left) in vec4 gl_FragCoord;
const float CHECKER_SIZE = 10.0;

bool checker_first() {
  vec2 cell = floor(gl_FragCoord.xy / CHECKER_SIZE);
  return mod(cell.x + cell.y, 2.0) < 0.5;
}
