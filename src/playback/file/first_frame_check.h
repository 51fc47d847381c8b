// Whether the first frame of a HAP movie can be the picture its header declares. A damaged
// header (a 640 x 360 movie whose header claims 65535 x 65535) is found from the sizes the
// frame's sections declare: nothing is decoded, and nothing of the claimed size allocated.
#pragma once

#include "media/frame/video_frame.h"
#include "media/hap/hap_frame_info.h"

// Throws std::runtime_error with the reason when the frame `info` describes (parsed with the
// header's width and height) is not a picture of HAP `descriptor` at that size: other
// textures, another variant, or textures that decode to another size than its planes.
void check_first_frame_picture(const HapFrameInfo& info, VideoDataDescriptor descriptor);
