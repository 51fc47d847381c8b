// Output channels of each AudioLayout as the audio panels show them, left to right; bit k
// of a channel mask is output channel k.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processing/audio/audio_monitor.h"

namespace pelmo::app {

// 1, 2, 6, 4, 8 for the layouts 0 to 4; nothing above.
std::optional<uint32_t> audio_panel_channel_count(AudioLayout layout);
// The mapping panel's names (Dual Stereo: "L", "R", "L", "R"); empty above 7.1.
std::vector<std::string> mapping_channel_names(AudioLayout layout);
// The meters panel's names (Dual Stereo: "L1", "R1", "L2", "R2"); 7.1 for any other value.
std::vector<std::string> meter_channel_names(AudioLayout layout);

// Decimal, left-padded with "0" to at least two digits (1 -> "01", 123 -> "123").
std::string two_digit_number(uint64_t n);

}  // namespace pelmo::app
