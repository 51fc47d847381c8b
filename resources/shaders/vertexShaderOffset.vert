// Position moved by an offset in normalised device coordinates, texture coordinate passed
// on. The GPU layer sets small constants through its program uniforms frag_bytes_<slot>;
// the offset uses slot 3 (x, y), which no fragment function of the meters reads.
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_texcoord;
out vec2 v_texcoord;
uniform vec4 frag_bytes_3;

void main() {
  v_texcoord = in_texcoord;
  gl_Position = vec4(in_position + frag_bytes_3.xy, 0.0, 1.0);
}
