// A checkerboard of the colours at bytes slots 1 and 2.
#include "checkerboard.glsl"
out vec4 frag_color;
uniform vec4 frag_bytes_1;
uniform vec4 frag_bytes_2;

void main() { frag_color = checker_first() ? frag_bytes_1 : frag_bytes_2; }
