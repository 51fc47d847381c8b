/*
 * Matches a device's set of speakers against mono, stereo, 5.1 and 7.1 and yields the same channel
 * ids in the mixer's plane order. The match goes by channel count first, then by which ids are
 * present, whatever order the device lists them in. The layout found this way is handed on for a
 * stream only if the device can take it in that order. Otherwise the caller gets an empty
 * optional.
 */
#include "playback/sound/audio_monitor_layout.h"

#include <initializer_list>

namespace {

bool has_all(const SoundIoChannelLayout& l, std::initializer_list<SoundIoChannelId> ids) {
  for (SoundIoChannelId id : ids)
    if (soundio_channel_layout_find_channel(&l, id) < 0) return false;
  return true;
}

AudioMonitorStreamLayout make(AudioLayout audio_layout, std::initializer_list<SoundIoChannelId> ids) {
  // Zeroed so that channel_count starts at 0 and can serve as the write index below.
  AudioMonitorStreamLayout s{};
  s.audio_layout = audio_layout;
  for (SoundIoChannelId id : ids) s.layout.channels[s.layout.channel_count++] = id;
  soundio_channel_layout_detect_builtin(&s.layout);  // names it when it is one of the library's
  return s;
}

}  // namespace

std::optional<AudioMonitorStreamLayout> audio_monitor_layout_of_speakers(const SoundIoChannelLayout& d) {
  constexpr auto FL = SoundIoChannelIdFrontLeft, FR = SoundIoChannelIdFrontRight, FC = SoundIoChannelIdFrontCenter,
                 LFE = SoundIoChannelIdLfe, SL = SoundIoChannelIdSideLeft, SR = SoundIoChannelIdSideRight,
                 BL = SoundIoChannelIdBackLeft, BR = SoundIoChannelIdBackRight;
  switch (d.channel_count) {
    case 1:
      // A mono device's one speaker, whatever the library calls it.
      return make(AUDIO_LAYOUT_MONO, {d.channels[0]});
    case 2:
      if (has_all(d, {FL, FR})) return make(AUDIO_LAYOUT_STEREO, {FL, FR});
      break;
    // Six channels that contain six distinct ids can hold nothing else, so has_all also rules out
    // extra or repeated speakers.
    case 6:
      // Ls and Rs are the device's surround pair, at the sides or at the back.
      if (has_all(d, {FL, FR, FC, LFE, SL, SR})) return make(AUDIO_LAYOUT_5_1, {FL, FR, FC, LFE, SL, SR});
      if (has_all(d, {FL, FR, FC, LFE, BL, BR})) return make(AUDIO_LAYOUT_5_1, {FL, FR, FC, LFE, BL, BR});
      break;
    case 8:
      if (has_all(d, {FL, FR, FC, LFE, SL, SR, BL, BR})) return make(AUDIO_LAYOUT_7_1, {FL, FR, FC, LFE, SL, SR, BL, BR});
      break;
    default:
      break;
  }
  return std::nullopt;
}

std::optional<AudioMonitorStreamLayout> audio_monitor_stream_layout(const SoundIoDevice& device,
                                                                    bool backend_maps_by_position) {
  const std::optional<AudioMonitorStreamLayout> s = audio_monitor_layout_of_speakers(device.current_layout);
  if (!s) return std::nullopt;
  // A device listing FL FR BL BR FC LFE fails the equality test, so its reordered layout needs
  // routing by position or a place in the device's list.
  if (backend_maps_by_position || soundio_channel_layout_equal(&s->layout, &device.current_layout) ||
      soundio_device_supports_layout(const_cast<SoundIoDevice*>(&device), &s->layout))
    return s;
  return std::nullopt;
}
