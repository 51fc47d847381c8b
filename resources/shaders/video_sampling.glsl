// Video sampling, specialised by the function constants:
//   FC_0 codec kind: 0 RGBA texture, 1 HAP Q scaled YCoCg, 2 HAP Q Alpha (YCoCg + alpha in
//        texture 1), 3 one channel (HAP Alpha Only, or an alpha plane shown alone)
//   FC_1 channel: 0 RGBA, 1 RGB (opaque), 2 alpha as grey
//   FC_2 1: the output is straight (blended by its alpha), 0: premultiplied
//   FC_4 filter: 0 nearest, 1 bilinear, 2 bicubic (Catmull-Rom)
// frag_bytes_0.x is the video opacity. Texels are decoded before filtering, so YCoCg is
// never interpolated in its scaled form.
#ifndef FC_0
#define FC_0 0
#endif
#ifndef FC_1
#define FC_1 0
#endif
#ifndef FC_2
#define FC_2 0
#endif
#ifndef FC_4
#define FC_4 1
#endif

in vec2 v_texcoord;
out vec4 frag_color;
uniform sampler2D tex0;
#ifdef VIDEO_TWO_TEXTURES
uniform sampler2D tex1;
#endif
uniform vec4 frag_bytes_0;

vec4 decode_texel(ivec2 p) {
  vec4 c = texelFetch(tex0, p, 0);
#if FC_0 == 1 || FC_0 == 2
  // Scaled YCoCg as HAP Q stores it: Co in red, Cg in green, the scale in blue, Y in alpha.
  float scale = c.b * (255.0 / 8.0) + 1.0;
  float co = (c.r - 128.0 / 255.0) / scale;
  float cg = (c.g - 128.0 / 255.0) / scale;
  float y = c.a;
  vec3 rgb = clamp(vec3(y + co - cg, y + cg, y - co - cg), 0.0, 1.0);
#if FC_0 == 2 && defined(VIDEO_TWO_TEXTURES)
  return vec4(rgb, texelFetch(tex1, p, 0).r);
#else
  return vec4(rgb, 1.0);
#endif
#elif FC_0 == 3
  return vec4(c.rrr, 1.0);
#else
  return c;
#endif
}

vec4 fetch_clamped(ivec2 p, ivec2 size) { return decode_texel(clamp(p, ivec2(0), size - 1)); }

vec4 cubic_row(ivec2 p, ivec2 size, vec4 w) {
  return fetch_clamped(p + ivec2(-1, 0), size) * w.x + fetch_clamped(p, size) * w.y +
         fetch_clamped(p + ivec2(1, 0), size) * w.z + fetch_clamped(p + ivec2(2, 0), size) * w.w;
}

// Catmull-Rom weights of the four taps around a fraction t.
vec4 catmull_rom(float t) {
  float t2 = t * t, t3 = t2 * t;
  return vec4(-0.5 * t3 + t2 - 0.5 * t, 1.5 * t3 - 2.5 * t2 + 1.0, -1.5 * t3 + 2.0 * t2 + 0.5 * t,
              0.5 * t3 - 0.5 * t2);
}

vec4 sample_video(vec2 uv) {
  ivec2 size = textureSize(tex0, 0);
  vec2 pos = uv * vec2(size);
#if FC_4 == 0
  return fetch_clamped(ivec2(floor(pos)), size);
#else
  vec2 f = pos - 0.5;
  vec2 fl = floor(f);
  vec2 t = f - fl;
  ivec2 p = ivec2(fl);
#if FC_4 == 1 && (FC_0 == 0 || FC_0 == 3)
  // Texels that need no decoding: the sampler's own bilinear filter (the textures filter
  // linearly and clamp to their edges) gives the same picture in one fetch.
#if FC_0 == 3
  return vec4(texture(tex0, uv).rrr, 1.0);
#else
  return texture(tex0, uv);
#endif
#elif FC_4 == 1
  vec4 top = mix(fetch_clamped(p, size), fetch_clamped(p + ivec2(1, 0), size), t.x);
  vec4 bottom = mix(fetch_clamped(p + ivec2(0, 1), size), fetch_clamped(p + ivec2(1, 1), size), t.x);
  return mix(top, bottom, t.y);
#else
  vec4 wx = catmull_rom(t.x), wy = catmull_rom(t.y);
  vec4 c = cubic_row(p + ivec2(0, -1), size, wx) * wy.x + cubic_row(p, size, wx) * wy.y +
           cubic_row(p + ivec2(0, 1), size, wx) * wy.z + cubic_row(p + ivec2(0, 2), size, wx) * wy.w;
  return clamp(c, 0.0, 1.0);
#endif
#endif
}

void main() {
  vec4 c = sample_video(v_texcoord);
  float opacity = frag_bytes_0.x;
#if FC_1 == 0
  vec3 rgb = c.rgb;
  float a = c.a;
#elif FC_1 == 1
  vec3 rgb = c.rgb;
  float a = 1.0;
#else
  vec3 rgb = vec3(c.a);
  float a = 1.0;
#endif
#if FC_2 == 1
  frag_color = vec4(rgb, a * opacity);
#else
  frag_color = vec4(rgb * opacity, a * opacity);
#endif
}
