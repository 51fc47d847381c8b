// Fills with the colour given at bytes slot 1.
out vec4 frag_color;
uniform vec4 frag_bytes_1;

void main() { frag_color = frag_bytes_1; }
