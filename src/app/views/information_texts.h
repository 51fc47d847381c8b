// Texts of the file information panel that it composes itself from the open movie's
// numbers (the others come ready-made from the open-file model).
#pragma once

#include <cstdint>
#include <string>

namespace pelmo::app {

// "HH:MM:SS:FF (N frames)" of a frame count at the movie's own rate; one frame reads
// "00:00:00:01 (1 frame)". A rate that rounds to no frame per second gives zero fields.
std::string information_duration_text(std::uint32_t frames, float fps);

// "25.00 fps", with " (Variable Fps)" when the rate varies.
std::string information_fps_text(float fps, bool variable);

}  // namespace pelmo::app
