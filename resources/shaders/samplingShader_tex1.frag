// The video pictures from one texture: RGBA blocks, HAP Q scaled YCoCg, or one channel.
#include "video_sampling.glsl"
