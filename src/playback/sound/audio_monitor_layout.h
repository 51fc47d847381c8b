// The channel layout the output stream opens in: the device's own speakers, put in the
// plane order of the sound chain's layout of as many channels, so that the mixer's output
// planes land each on its own speaker (L R C Lfe Ls Rs on a 5.1 device, Lss Rss Lrs Rrs on
// the side and rear pairs of a 7.1 one, the single speaker of a mono one).
#pragma once

#include <soundio/soundio.h>

#include <optional>

#include "processing/audio/audio_monitor.h"

struct AudioMonitorStreamLayout {
  SoundIoChannelLayout layout;  // the device's channel ids, in the chain's plane order
  AudioLayout audio_layout;     // the chain's layout of those planes
};

// The chain's layout that carries the speakers of `device_layout` (1, 2, 6 or 8 channels of
// the usual positions), in its plane order; empty for any other set of speakers.
std::optional<AudioMonitorStreamLayout> audio_monitor_layout_of_speakers(const SoundIoChannelLayout& device_layout);

// The layout to open a stream on `device` in: its current layout in the chain's plane
// order, when the device takes that order (it lists it, it is its own order already, or
// `backend_maps_by_position`: a server such as PulseAudio that routes a stream's channels
// to the device's by their positions). Empty: the library's own choice (stereo where the
// device offers it), which the server spreads on the speakers as it sees fit.
std::optional<AudioMonitorStreamLayout> audio_monitor_stream_layout(const SoundIoDevice& device,
                                                                    bool backend_maps_by_position);
