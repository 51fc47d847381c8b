/*
 * Turns an audio layout into the channel count and the labels for the panels through separate
 * switches without shared state, so a changed layout needs the same length in all three: 6 and six
 * names for 5.1.
 */
#include "app/audio/audio_channel_names.h"

namespace pelmo::app {

std::optional<uint32_t> audio_panel_channel_count(AudioLayout layout) {
  switch (layout) {
    case AUDIO_LAYOUT_MONO: return 1;
    case AUDIO_LAYOUT_STEREO: return 2;
    case AUDIO_LAYOUT_5_1: return 6;
    case AUDIO_LAYOUT_DUAL_STEREO: return 4;
    case AUDIO_LAYOUT_7_1: return 8;
    default: return std::nullopt;
  }
}

std::vector<std::string> mapping_channel_names(AudioLayout layout) {
  switch (layout) {
    case AUDIO_LAYOUT_MONO: return {"C"};
    case AUDIO_LAYOUT_STEREO: return {"L", "R"};
    case AUDIO_LAYOUT_5_1: return {"L", "R", "C", "Lfe", "Ls", "Rs"};
    case AUDIO_LAYOUT_DUAL_STEREO: return {"L", "R", "L", "R"};
    case AUDIO_LAYOUT_7_1: return {"L", "R", "C", "Lfe", "Lss", "Rss", "Lrs", "Rrs"};
    default: return {};
  }
}

std::vector<std::string> meter_channel_names(AudioLayout layout) {
  switch (layout) {
    case AUDIO_LAYOUT_MONO: return {"C"};
    case AUDIO_LAYOUT_STEREO: return {"L", "R"};
    case AUDIO_LAYOUT_5_1: return {"L", "R", "C", "Lfe", "Ls", "Rs"};
    case AUDIO_LAYOUT_DUAL_STEREO: return {"L1", "R1", "L2", "R2"};
    default: return {"L", "R", "C", "Lfe", "Lss", "Rss", "Lrs", "Rrs"};
  }
}

std::string two_digit_number(uint64_t n) {
  std::string s = std::to_string(n);
  // The size is tested first because 2 - s.size() is unsigned: for "123" it would wrap to a huge
  // count instead of -1.
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

}  // namespace pelmo::app
