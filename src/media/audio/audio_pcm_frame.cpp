/*
 * Manages the memory and contents of sample blocks, which either own a 64-byte aligned buffer or
 * borrow the planes of another frame. A frame is initialised, then given storage by
 * audio_pcm_frame_alloc_data or pointed at another by audio_pcm_frame_ref; the plane table, masks
 * and states are its own in both cases. Samples are reached through the planes, so the same loops
 * serve planar and interleaved layouts. Silence filling goes through one checked helper, which
 * refuses frames without a buffer.
 */
#include "media/audio/audio_pcm_frame.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <stdexcept>

#include "media/audio/audio_alloc.h"
#include "media/console/engine_console.h"

namespace {

// Writes silence over samples [from, from + count) of every plane, after checking that the
// whole range lies inside the frame's own buffer. A reference frame (no buffer) or a range
// past the buffer prints the warning and writes nothing.
bool write_silence(AudioPcmFrame& f, uint64_t from, uint64_t count) {
  // Bytes from one sample to the next inside a plane: for 16-bit stereo, 2 when planar and 4 when
  // interleaved.
  const uint64_t unit = uint64_t{f.nb_bytes_by_sample} * (f.is_planar ? 1 : f.channels);
  const uint64_t start = from * unit;
  const uint64_t len = count * unit;
  // `from` is compared first so that the subtraction after it cannot wrap below zero.
  bool ok =
      f.buffer != nullptr && f.planes != nullptr && from <= f.nb_samples_alloc && count <= f.nb_samples_alloc - from;
  for (uint32_t i = 0; ok && i < f.nb_planes; ++i) {
    const uintptr_t base = reinterpret_cast<uintptr_t>(f.buffer);
    // Addresses are compared as integers because a plane may point outside this buffer altogether.
    const uintptr_t p = reinterpret_cast<uintptr_t>(f.planes[i]);
    if (p < base || p - base > f.buffer_size) {
      ok = false;
      break;
    }
    // Room runs from the plane to the end of the buffer, so a plane moved forward by
    // audio_pcm_frame_skip_start_samples has less of it.
    const uint64_t room = f.buffer_size - (p - base);
    ok = start <= room && len <= room - start;
  }
  if (!ok) {
    engine_printf("Warning invalid silence fill\n");
    return false;
  }
  const uint8_t silence = audio_pcm_descriptor_silence_byte(f.descriptor);
  // Writing starts only after all planes have passed, so a refused call leaves no partial silence.
  for (uint32_t i = 0; i < f.nb_planes; ++i) memset(f.planes[i] + start, silence, len);
  return true;
}

}  // namespace

void audio_pcm_frame_init(AudioPcmFrame& frame) {
  // Overwrites the pointers without releasing them, so the frame must not own anything at this
  // point.
  frame = AudioPcmFrame{};
  frame.descriptor = AUDIO_PCM_S16_LE;
}

AudioPcmFrame* audio_pcm_frame_new() {
  // The struct has no default values; its fields are indeterminate until the init below.
  auto* frame = new AudioPcmFrame;
  audio_pcm_frame_init(*frame);
  return frame;
}

void audio_pcm_frame_alloc_data(AudioPcmFrame& frame, AudioPcmDescriptor id, uint32_t channels, uint32_t frequence,
                                uint8_t is_planar, uint64_t n) {
  if (id > AUDIO_PCM_LAST) throw std::runtime_error("Unknown audio descriptor");
  if (channels == 0) throw std::runtime_error("Invalid zero channel");
  // The limit also keeps the one-bit-per-channel masks below within 64 bits.
  if (channels > AUDIO_PCM_FRAME_MAX_CHANNELS) throw std::runtime_error("Too much channels");
  if (frequence == 0) throw std::runtime_error("Invalid frequency (0)");
  if (n == 0) throw std::runtime_error("Invalid samples (0)");

  const uint32_t bps = audio_pcm_descriptor_bytes_per_sample(id);
  const uint64_t by_sec = uint64_t{frequence} * bps;
  if (by_sec > UINT32_MAX) throw std::runtime_error("Invalid frequency (" + std::to_string(frequence) + ")");
  audio_checked_buffer_size(bps, channels, n);  // n itself must fit before it is rounded up
  const uint64_t rest = n % frequence;
  // At 48000 Hz, n = 50000 leaves a rest of 2000, so 46000 samples are added and the capacity
  // becomes 96000. An n that is already a whole number of seconds stays as it is.
  const uint64_t capacity = rest == 0 ? n : n + (frequence - rest);
  const uint32_t size = audio_checked_buffer_size(bps, channels, capacity);
  // One channel has the same byte layout either way. Storing it as planar lets
  // audio_pcm_frame_copy match mono frames whichever flag they were requested with.
  const uint8_t planar = (is_planar || channels == 1) ? 1 : 0;
  const uint32_t nb_planes = planar ? channels : 1;

  // Everything is acquired before the record changes, so a failure leaves it as it was.
  std::unique_ptr<uint8_t*[]> planes(new uint8_t*[nb_planes]);
  std::unique_ptr<uint64_t[]> masks(new uint64_t[channels]);
  std::unique_ptr<int32_t[]> states(new int32_t[channels]);
  // Acquired last because it is a raw pointer: nothing after it can throw and leak it.
  uint8_t* buffer = audio_buffer_alloc(size);

  frame.descriptor = id;
  frame.is_planar = planar;
  frame.channels = channels;
  frame.frequence = frequence;
  frame.nb_bytes_by_sample = bps;
  frame.nb_bytes_by_sec = static_cast<uint32_t>(by_sec);
  frame.nb_samples_alloc = static_cast<uint32_t>(capacity);
  frame.buffer = buffer;
  frame.buffer_size = size;
  // Planes are spaced by the capacity, so filling one plane to its end never reaches the next.
  if (planar) frame.plane_stride = uint64_t{bps} * capacity;
  // An interleaved frame has a single plane, so its offset is 0 whatever the stride holds.
  for (uint32_t i = 0; i < nb_planes; ++i) planes[i] = buffer + i * frame.plane_stride;
  frame.planes = planes.release();
  frame.nb_planes = nb_planes;
  for (uint32_t i = 0; i < channels; ++i) {
    masks[i] = uint64_t{1} << i;
    states[i] = AUDIO_CHANNEL_STATE_DATA;
  }
  frame.channel_masks = masks.release();
  frame.channel_states = states.release();
}

// The pointers are nulled, so a second call does nothing. The counts keep their old values, which
// is why audio_pcm_frame_ref tests the tables as well as the counts.
void audio_pcm_frame_free_data(AudioPcmFrame& frame) {
  audio_buffer_free(frame.buffer);
  frame.buffer = nullptr;
  delete[] frame.planes;
  frame.planes = nullptr;
  delete[] frame.channel_states;
  frame.channel_states = nullptr;
  delete[] frame.channel_masks;
  frame.channel_masks = nullptr;
}

void audio_pcm_frame_reset_channel_states(AudioPcmFrame& frame) {
  if (!frame.channel_states) return;
  for (uint32_t i = 0; i < frame.channels; ++i) frame.channel_states[i] = AUDIO_CHANNEL_STATE_DATA;
}

void audio_pcm_frame_pad_silence_to_second(AudioPcmFrame& frame) {
  if (frame.frequence == 0) return;
  // With 50000 valid samples at 48000 Hz, r is 2000 and 46000 samples of silence follow. An empty
  // frame counts as complete and gets none.
  const uint32_t r = frame.nb_samples % frame.frequence;
  if (r == 0) return;
  write_silence(frame, frame.nb_samples, frame.frequence - r);
}

void audio_pcm_frame_fill_silence_to_end(AudioPcmFrame& frame) {
  // Also keeps the subtraction below from wrapping.
  if (frame.nb_samples_alloc <= frame.nb_samples) return;
  // The states change only when silence was really written, so an empty reference frame keeps its
  // own.
  if (!write_silence(frame, frame.nb_samples, frame.nb_samples_alloc - frame.nb_samples)) return;
  if (frame.nb_samples == 0 && frame.channel_states) {
    for (uint32_t i = 0; i < frame.channels; ++i) frame.channel_states[i] = AUDIO_CHANNEL_STATE_NO_DATA;
  }
}

void audio_pcm_frame_copy(AudioPcmFrame& dst, const AudioPcmFrame& src) {
  // Runs before the checks, so the states of dst are reset even when the copy is then refused.
  audio_pcm_frame_reset_channel_states(dst);
  if (dst.descriptor != src.descriptor) {
    engine_printf("Can't copy frame : Audio descriptor not consistent : Src : %s ; Dst : %s\n",
           audio_pcm_descriptor_name(src.descriptor), audio_pcm_descriptor_name(dst.descriptor));
    throw std::runtime_error("Can't copy frame : Audio descriptor not consistent");
  }
  if (dst.is_planar != src.is_planar) throw std::runtime_error("Can't copy frame : Audio planar not consistent");
  if (dst.channels != src.channels) throw std::runtime_error("Can't copy frame : Audio channels not consistent");
  if (dst.frequence != src.frequence) throw std::runtime_error("Can't copy frame : Audio frequency not consistent");
  if (dst.nb_planes != src.nb_planes) throw std::runtime_error("Can't copy frame : Audio planes not consistent");

  uint32_t c = src.nb_samples;
  if (c > dst.nb_samples_alloc) {
    engine_printf("WARNING : not enough space to store all sample in dst (%u need , %u available)\n", c, dst.nb_samples_alloc);
    // Samples that do not fit are dropped from the end of src; the copy goes on with a warning
    // instead of failing.
    c = dst.nb_samples_alloc;
  }
  // Must be set before the final fill, which starts its silence at nb_samples.
  dst.nb_samples = c;
  if (c > 0) {
    const uint64_t bytes = uint64_t{c} * dst.nb_bytes_by_sample * (dst.is_planar ? 1 : dst.channels);
    // memmove, unlike memcpy, stays defined when the planes of src and dst overlap.
    for (uint32_t i = 0; i < dst.nb_planes; ++i) memmove(dst.planes[i], src.planes[i], bytes);
    if (dst.channel_masks && src.channel_masks) {
      memcpy(dst.channel_masks, src.channel_masks, sizeof(uint64_t) * dst.channels);
    }
    if (dst.channel_states && src.channel_states) {
      memcpy(dst.channel_states, src.channel_states, sizeof(int32_t) * dst.channels);
    }
  }
  // When nothing was copied, this fill also marks the channels as having no data.
  audio_pcm_frame_fill_silence_to_end(dst);
}

// The samples stay the property of src's buffer, so dst must not be read after that buffer is
// released. The tables of dst are its own, so later changes to its planes, masks or states do not
// reach src.
void audio_pcm_frame_ref(AudioPcmFrame& dst, const AudioPcmFrame& src) {
  // A table that is missing (released earlier) is replaced as well as one that is too small.
  std::unique_ptr<uint8_t*[]> planes;
  std::unique_ptr<uint64_t[]> masks;
  std::unique_ptr<int32_t[]> states;
  // New tables are acquired before an old one is deleted, so a failed allocation leaves dst
  // unchanged. Tables that are large enough are reused.
  if (dst.nb_planes < src.nb_planes || (!dst.planes && src.nb_planes)) planes.reset(new uint8_t*[src.nb_planes]);
  if (dst.channels < src.channels || ((!dst.channel_masks || !dst.channel_states) && src.channels)) {
    masks.reset(new uint64_t[src.channels]);
    states.reset(new int32_t[src.channels]);
  }
  if (planes) {
    delete[] dst.planes;
    dst.planes = planes.release();
  }
  if (masks) {
    delete[] dst.channel_masks;
    dst.channel_masks = masks.release();
    delete[] dst.channel_states;
    dst.channel_states = states.release();
  }
  for (uint32_t i = 0; i < src.nb_planes; ++i) dst.planes[i] = src.planes[i];
  dst.descriptor = src.descriptor;
  dst.is_planar = src.is_planar;
  dst.channels = src.channels;
  dst.frequence = src.frequence;
  dst.nb_bytes_by_sample = src.nb_bytes_by_sample;
  dst.nb_bytes_by_sec = src.nb_bytes_by_sec;
  dst.nb_samples_alloc = src.nb_samples_alloc;
  dst.nb_planes = src.nb_planes;
  dst.nb_samples = src.nb_samples;
  for (uint32_t i = 0; i < src.channels; ++i) {
    // Without tables in src, the defaults of audio_pcm_frame_alloc_data apply: bit i for channel
    // i, and a state of data.
    dst.channel_masks[i] = src.channel_masks ? src.channel_masks[i] : uint64_t{1} << i;
    dst.channel_states[i] = src.channel_states ? src.channel_states[i] : AUDIO_CHANNEL_STATE_DATA;
  }
  // A frame that owned samples would otherwise lose them.
  audio_buffer_free(dst.buffer);
  dst.buffer = nullptr;
  dst.buffer_size = 0;
}

void audio_pcm_frame_skip_start_samples(AudioPcmFrame& frame, uint32_t k) {
  if (k == 0) return;
  // At least one sample has to remain, so skipping exactly nb_samples is refused too.
  if (k >= frame.nb_samples) {
    engine_printf("Start sample : %d ; Real sample count : %d\n", static_cast<int>(k), static_cast<int>(frame.nb_samples));
    throw std::runtime_error("Invalid start sample for ref");
  }
  frame.nb_samples -= k;
  // Skipping 100 samples of 16-bit stereo moves an interleaved plane by 400 bytes, and each planar
  // one by 200.
  const uint64_t step = uint64_t{k} * frame.nb_bytes_by_sample * (frame.is_planar ? 1 : frame.channels);
  for (uint32_t i = 0; frame.planes && i < frame.nb_planes; ++i) frame.planes[i] += step;
}

void audio_pcm_frame_array_init(AudioPcmFrameArray& array) {
  array.frames = nullptr;
  array.count = 0;
}

void audio_pcm_frame_array_alloc(AudioPcmFrameArray& array, uint32_t n) {
  if (n == 0) throw std::runtime_error("Invalid nb frames");
  // The table starts filled with nulls, so if a frame cannot be created, the cleanup skips the
  // entries not reached yet. The caller's array is assigned only once all frames exist.
  AudioPcmFrameArray made{new AudioPcmFrame*[n](), n};
  try {
    for (uint32_t i = 0; i < n; ++i) made.frames[i] = audio_pcm_frame_new();
  } catch (...) {
    audio_pcm_frame_array_free(&made);
    throw;
  }
  array = made;
}

void audio_pcm_frame_array_free(AudioPcmFrameArray* array) {
  if (!array) return;
  if (array->frames) {
    for (uint32_t i = 0; i < array->count; ++i) {
      if (!array->frames[i]) continue;
      // The record has no destructor, so its buffer and tables must be released before the delete.
      audio_pcm_frame_free_data(*array->frames[i]);
      delete array->frames[i];
    }
    delete[] array->frames;
  }
  array->frames = nullptr;
  array->count = 0;
}
