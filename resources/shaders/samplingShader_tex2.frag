// HAP Q Alpha: scaled YCoCg in texture 0, alpha in texture 1.
#define VIDEO_TWO_TEXTURES 1
#include "video_sampling.glsl"
