// What the frame cache needs of an open movie: its shape and frame count, and a decode of
// any frame into a texture frame of that shape. FileToPlay is the one the player uses.
#pragma once

#include <cstdint>

#include "media/frame/video_frame.h"

class FrameSource {
 public:
  virtual ~FrameSource() = default;

  virtual uint32_t get_duration_f() const = 0;
  virtual uint32_t get_width() const = 0;
  virtual uint32_t get_height() const = 0;
  // Texture descriptor of the movie's HAP variant (13 to 18); 19 for another codec.
  virtual VideoDataDescriptor get_hap_descriptor() const = 0;
  virtual bool have_alpha() const = 0;
  // Reads frame `index` and decodes it into `frame`, shaped for this movie. Never throws.
  // Whatever happens, `frame` ends with frame_number = index; a frame that could not be
  // read or decoded carries VIDEO_FRAME_STATUS_CORRUPT and false is returned. Calls from
  // several threads at once are allowed.
  virtual bool read_and_decode_frame(uint32_t index, VideoFrame* frame) = 0;
  // True when a read of another thread has been going on for a while: a read now would
  // wait for it, as long as the storage takes.
  virtual bool read_waits() const { return false; }
};
