// One meter bar: lit from the bottom (v = 1) up to the level given at bytes slot 1 (x, 0 to
// 1), unlit above. The lit colour follows the height on the scale: green up to -12 dB,
// yellow up to -3 dB, red above.
in vec2 v_texcoord;
out vec4 frag_color;
uniform vec4 frag_bytes_1;

void main() {
  float height = 1.0 - v_texcoord.y;
  float level = clamp(frag_bytes_1.x, 0.0, 1.0);
  if (height > level) {
    frag_color = vec4(35.0 / 255.0, 45.0 / 255.0, 54.0 / 255.0, 1.0);
  } else if (height < 0.75) {
    frag_color = vec4(40.0 / 255.0, 200.0 / 255.0, 90.0 / 255.0, 1.0);
  } else if (height < 0.9375) {
    frag_color = vec4(235.0 / 255.0, 200.0 / 255.0, 40.0 / 255.0, 1.0);
  } else {
    frag_color = vec4(240.0 / 255.0, 60.0 / 255.0, 50.0 / 255.0, 1.0);
  }
}
