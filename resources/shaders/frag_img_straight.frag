// A picture with straight alpha (the placeholder pictures), filtered bilinearly.
in vec2 v_texcoord;
out vec4 frag_color;
uniform sampler2D tex0;

void main() { frag_color = texture(tex0, v_texcoord); }
