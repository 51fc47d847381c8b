// As vertexShaderOffset, with the texture coordinate mirrored left to right.
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_texcoord;
out vec2 v_texcoord;
uniform vec4 frag_bytes_3;

void main() {
  v_texcoord = vec2(1.0 - in_texcoord.x, in_texcoord.y);
  gl_Position = vec4(in_position + frag_bytes_3.xy, 0.0, 1.0);
}
