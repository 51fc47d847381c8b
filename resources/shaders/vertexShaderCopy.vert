// Every pipeline's vertex function: position in normalised device coordinates, texture
// coordinate (0, 0) at the top-left of a picture, passed on unchanged.
layout(location = 0) in vec2 in_position;
layout(location = 1) in vec2 in_texcoord;
out vec2 v_texcoord;

void main() {
  v_texcoord = in_texcoord;
  gl_Position = vec4(in_position, 0.0, 1.0);
}
