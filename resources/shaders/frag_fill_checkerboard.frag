// The fixed checkerboard: white and light grey (179), as snapshots show it.
#include "checkerboard.glsl"
out vec4 frag_color;

void main() {
  frag_color = checker_first() ? vec4(1.0) : vec4(vec3(179.0 / 255.0), 1.0);
}
