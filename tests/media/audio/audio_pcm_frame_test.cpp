/*
 * Runs the free functions for PCM descriptors, track data, PCM frames and frame arrays on small
 * buffers whose sizes can be worked out by hand. A frame is initialised, then given its own data
 * or pointed at another frame, and the test sets nb_samples itself before it calls the silence,
 * copy or skip functions. Allocation leaves nb_samples at 0, so a frame counts as empty until
 * then. Refusals are compared by their text, which makes the order of the checks part of the
 * contract, and warnings are read by capturing standard output.
 */
#include "media/audio/audio_pcm_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/error_text.h"
#include "media/audio/audio_track_data.h"

namespace {

using pelmo::testing::error_text;

// Owns one frame for the length of a test.
struct Frame {
  AudioPcmFrame f;
  Frame() { audio_pcm_frame_init(f); }
  // Freeing in the destructor also covers a failed ASSERT, which returns from the test at once.
  ~Frame() { audio_pcm_frame_free_data(f); }
};

TEST(AudioPcmDescriptor, NamesWidthsAndSilence) {
  struct Row {
    AudioPcmDescriptor id;
    const char* name;
    uint32_t bytes;
    uint8_t silence;
  };
  const Row rows[] = {
      {0, "PCM U8bits", 1, 0x80},       {1, "PCM S16bits LE", 2, 0},       {2, "PCM S16bits BE", 2, 0},
      {3, "PCM S24bits LE", 3, 0},      {4, "PCM S24bits BE", 3, 0},       {5, "PCM S32bits LE", 4, 0},
      {6, "PCM S32bits BE", 4, 0},      {7, "PCM Float 32bits LE", 4, 0},  {8, "PCM Float 32bits BE", 4, 0},
      {9, "PCM Float 64bits LE", 8, 0}, {10, "PCM Float 64bits BE", 8, 0},
  };
  for (const Row& r : rows) {
    EXPECT_STREQ(audio_pcm_descriptor_name(r.id), r.name);
    EXPECT_EQ(audio_pcm_descriptor_bytes_per_sample(r.id), r.bytes) << r.name;
    EXPECT_EQ(audio_pcm_descriptor_silence_byte(r.id), r.silence) << r.name;

    // The silence a frame is padded with is the table's byte.
    Frame fr;
    // 100 samples at 100 Hz is exactly one second, so padding to the second must reach the last
    // byte of the buffer.
    audio_pcm_frame_alloc_data(fr.f, r.id, 2, 100, 0, 100);
    // 0x11 differs from both silence bytes in the table, so kept bytes and padded bytes can be
    // told apart.
    memset(fr.f.buffer, 0x11, fr.f.buffer_size);
    fr.f.nb_samples = 30;
    audio_pcm_frame_pad_silence_to_second(fr.f);
    // The channels are interleaved, so one sample count covers both: for S24, 30 x 2 x 3 = 180 of
    // the 600 bytes are in use.
    const uint32_t used = 30 * 2 * r.bytes;
    EXPECT_EQ(fr.f.buffer[used - 1], 0x11) << r.name;
    for (uint32_t i = used; i < fr.f.buffer_size; ++i) ASSERT_EQ(fr.f.buffer[i], r.silence) << r.name;
  }
  EXPECT_STREQ(audio_pcm_descriptor_name(11), "Unknown");
  EXPECT_STREQ(audio_pcm_descriptor_name(1000), "Unknown");
}

TEST(AudioTrackDescriptor, ChecksInOrderAndBytesBySecondOfOneChannel) {
  AudioTrackDescriptor d{};
  // The first three calls leave the later arguments bad as well, so the text shows which check
  // comes first: descriptor, then channels, then frequency.
  EXPECT_EQ(error_text([&] { audio_track_descriptor_set(d, 11, 0, 0, 0); }), "Unknown audio descriptor");
  EXPECT_EQ(error_text([&] { audio_track_descriptor_set(d, 1, 0, 0, 0); }), "Invalid channel count (0)");
  EXPECT_EQ(error_text([&] { audio_track_descriptor_set(d, 1, 2, 0, 0); }), "Invalid frequency (0)");
  // Descriptor 9 takes 8 bytes per sample, and 8 x 4000000000 = 32000000000 bytes a second does
  // not fit in 32 bits.
  EXPECT_EQ(error_text([&] { audio_track_descriptor_set(d, 9, 2, 4000000000u, 0); }), "Invalid frequency (4000000000)");

  audio_track_descriptor_set(d, AUDIO_PCM_S16_LE, 2, 48000, 0);
  EXPECT_EQ(d.nb_bytes_by_sample, 2u);
  // 2 bytes x 48000 Hz. The second channel is not counted, so a caller who needs the rate of the
  // whole track must multiply by the channels.
  EXPECT_EQ(d.nb_bytes_by_sec, 96000u);

  AudioTrackData t;
  audio_track_data_init(t);
  EXPECT_EQ(t.descriptor, AUDIO_PCM_S16_LE);
  audio_track_data_set_descriptor(t, AUDIO_PCM_S24_BE, 1, 44100, 0);
  EXPECT_EQ(t.is_planar, 0) << "one channel keeps the given planar flag";
  EXPECT_EQ(t.nb_bytes_by_sec, 132300u);
}

TEST(AudioTrackData, AllocReallocAndSizeLimits) {
  AudioTrackData t;
  audio_track_data_init(t);
  audio_track_data_set_descriptor(t, AUDIO_PCM_F32_LE, 3, 48000, 1);
  EXPECT_EQ(error_text([&] { audio_track_data_alloc(t, 0); }), "Invalid audio data alloc size (0)");
  // 4 x 3 x 400M = 4.8 GB must not wrap to a small buffer.
  EXPECT_EQ(error_text([&] { audio_track_data_alloc(t, 400000000); }), "Invalid audio data alloc size (4800000000)");
  EXPECT_EQ(t.buffer, nullptr);

  audio_track_data_alloc(t, 100);
  EXPECT_EQ(t.buffer_size, 1200u);
  EXPECT_EQ(t.samples_count, 100u);
  ASSERT_EQ(t.nb_planes, 3u);
  // A plane takes 4 x 100 = 400 bytes, so the third one starts at 800.
  EXPECT_EQ(t.planes[2], t.buffer + 800);

  uint8_t* const buffer = t.buffer;
  audio_track_data_realloc(t, 50);
  EXPECT_EQ(t.buffer, buffer);
  // The planes stay 400 bytes apart although 50 samples now need 200. After a shrink the distance
  // between planes cannot be derived from samples_count.
  EXPECT_EQ(t.planes[2], t.buffer + 800) << "shrinking keeps the plane pointers";
  EXPECT_EQ(t.samples_count, 50u);

  audio_track_data_realloc(t, 200);
  EXPECT_EQ(t.buffer_size, 2400u);
  // Growing lays the planes out again at 4 x 200 = 800 bytes each. Plane 1 moves from offset 400
  // to 800, so plane pointers saved before the call are stale.
  EXPECT_EQ(t.planes[1], t.buffer + 800);
  EXPECT_EQ(t.planes[2], t.buffer + 1600);
  EXPECT_EQ(error_text([&] { audio_track_data_realloc(t, 400000000); }), "Invalid audio data alloc size (4800000000)");
  EXPECT_EQ(t.buffer_size, 2400u) << "a refused size changes nothing";

  audio_track_data_free(t);
  EXPECT_EQ(t.buffer, nullptr);
  EXPECT_EQ(t.planes, nullptr);
  // Freeing drops the buffer and the plane table but keeps the format.
  EXPECT_EQ(t.channels, 3u);
}

TEST(AudioPcmFrame, AllocChecksInOrder) {
  struct Case {
    AudioPcmDescriptor id;
    uint32_t channels, freq;
    // 64 bits wide for the last row: 5000000000 cut to 32 bits would be 705032704 and could pass
    // for a real request.
    uint64_t n;
    const char* error;
  };
  // A row passes the checks that come before the one it names and, in the first four, still breaks
  // later ones. 65 channels are refused while 64 get through to the frequency check.
  const Case cases[] = {
      {11, 0, 0, 0, "Unknown audio descriptor"},
      {1, 0, 0, 0, "Invalid zero channel"},
      {1, 65, 0, 0, "Too much channels"},
      {1, 64, 0, 0, "Invalid frequency (0)"},
      {1, 64, 48000, 0, "Invalid samples (0)"},
      // 8 x 64 x 144M samples: 73.7 GB, refused instead of wrapping in 32 bits.
      {9, 64, 48000, 48000ull * 3000, "Invalid audio data alloc size (73728000000)"},
      {0, 1, 48000, 5000000000ull, "Invalid audio data alloc size (5000000000)"},
  };
  for (const Case& c : cases) {
    Frame fr;
    EXPECT_EQ(error_text([&] { audio_pcm_frame_alloc_data(fr.f, c.id, c.channels, c.freq, 1, c.n); }), c.error);
    EXPECT_EQ(fr.f.buffer, nullptr);
    // S16_LE is what initialisation sets. The rows with ids 11, 9 and 0 would reveal a descriptor
    // stored before the checks; those with id 1 ask for that same value.
    EXPECT_EQ(fr.f.descriptor, AUDIO_PCM_S16_LE) << "a refused allocation leaves the record alone";
  }
  Frame fr;
  audio_pcm_frame_alloc_data(fr.f, AUDIO_PCM_U8, 64, 8000, 1, 8000);
  EXPECT_EQ(fr.f.nb_planes, 64u);
  // Channel c gets the mask 1 << c, so channel 63 takes the top bit of the 64-bit mask. The one
  // must be 64 bits wide before the shift, as shifting an int that far is undefined.
  EXPECT_EQ(fr.f.channel_masks[63], uint64_t{1} << 63);
  EXPECT_EQ(fr.f.channel_states[63], 0);
}

TEST(AudioPcmFrame, CapacityIsWholeSecondsAndMonoIsPlanar) {
  Frame a, b, c;
  audio_pcm_frame_alloc_data(a.f, AUDIO_PCM_S16_LE, 2, 44100, 0, 1000);
  // The 1000 samples asked for are rounded up to one whole second. The 480000 below are already
  // ten seconds at 48000 Hz and gain nothing.
  EXPECT_EQ(a.f.nb_samples_alloc, 44100u);
  EXPECT_EQ(a.f.buffer_size, 44100u * 4);
  EXPECT_EQ(a.f.nb_planes, 1u);
  EXPECT_EQ(a.f.planes[0], a.f.buffer);
  EXPECT_EQ(a.f.nb_samples, 0u);

  audio_pcm_frame_alloc_data(b.f, AUDIO_PCM_F32_LE, 2, 48000, 0, 480000);
  EXPECT_EQ(b.f.nb_samples_alloc, 480000u);
  EXPECT_EQ(b.f.nb_bytes_by_sec, 192000u);

  audio_pcm_frame_alloc_data(c.f, AUDIO_PCM_S24_LE, 1, 48000, 0, 48000);
  // The call passed planar 0, yet allocation turns it to 1 for one channel. Track data keeps the
  // flag it was given, so the two types can disagree on mono.
  EXPECT_EQ(c.f.is_planar, 1);
  EXPECT_EQ(c.f.nb_planes, 1u);
}

TEST(AudioPcmFrame, FillingOnePlaneToItsEndKeepsTheNextPlane) {
  Frame fr;
  audio_pcm_frame_alloc_data(fr.f, AUDIO_PCM_S16_LE, 2, 48000, 1, 1000);
  ASSERT_EQ(fr.f.nb_samples_alloc, 48000u);
  // The stride follows the rounded capacity, 48000 x 2 bytes, and not the 1000 samples requested.
  EXPECT_EQ(fr.f.plane_stride, 96000u);
  EXPECT_EQ(fr.f.planes[1], fr.f.planes[0] + 96000);
  memset(fr.f.planes[0], 0x11, 2000);
  memset(fr.f.planes[1], 0x22, 2000);
  fr.f.nb_samples = 1000;
  // Each plane needs silence from byte 2000 to byte 95999. A length taken from the whole buffer
  // would run from plane 0 into plane 1 and wipe its samples.
  audio_pcm_frame_fill_silence_to_end(fr.f);
  for (int i = 0; i < 2000; ++i) {
    ASSERT_EQ(fr.f.planes[0][i], 0x11);
    ASSERT_EQ(fr.f.planes[1][i], 0x22) << "plane 1 overwritten at byte " << i;
  }
  for (uint32_t i = 2000; i < 96000; ++i) {
    ASSERT_EQ(fr.f.planes[0][i], 0);
    ASSERT_EQ(fr.f.planes[1][i], 0);
  }
  EXPECT_EQ(fr.f.channel_states[0], 0) << "a partly used frame keeps its states";
}

TEST(AudioPcmFrame, FillingAnEmptyFrameMarksEveryChannelEmpty) {
  Frame fr;
  audio_pcm_frame_alloc_data(fr.f, AUDIO_PCM_U8, 3, 100, 0, 200);
  memset(fr.f.buffer, 0x11, fr.f.buffer_size);
  // nb_samples is still 0 from the allocation, so the fill covers the whole buffer and marks the
  // channels.
  audio_pcm_frame_fill_silence_to_end(fr.f);
  for (uint32_t i = 0; i < fr.f.buffer_size; ++i) ASSERT_EQ(fr.f.buffer[i], 0x80);
  for (uint32_t c = 0; c < 3; ++c) EXPECT_EQ(fr.f.channel_states[c], AUDIO_CHANNEL_STATE_NO_DATA);
  audio_pcm_frame_reset_channel_states(fr.f);
  EXPECT_EQ(fr.f.channel_states[2], 0);

  // A full frame is left alone, and padding a whole second writes nothing.
  fr.f.nb_samples = 200;
  memset(fr.f.buffer, 0x11, fr.f.buffer_size);
  audio_pcm_frame_fill_silence_to_end(fr.f);
  // 200 samples at 100 Hz leave no remainder. Padding a further 100 in that case would run past
  // the end of the buffer, which holds exactly 200.
  audio_pcm_frame_pad_silence_to_second(fr.f);
  EXPECT_EQ(fr.f.buffer[fr.f.buffer_size - 1], 0x11);
}

TEST(AudioPcmFrame, PadToSecondInPlanarFramesStopsAtTheSecond) {
  Frame fr;
  audio_pcm_frame_alloc_data(fr.f, AUDIO_PCM_S32_LE, 2, 100, 1, 300);
  memset(fr.f.buffer, 0x11, fr.f.buffer_size);
  fr.f.nb_samples = 130;
  // 130 samples are rounded up to 200, so silence covers bytes 520 to 799 of a plane. The third
  // second, from byte 800, keeps its 0x11.
  audio_pcm_frame_pad_silence_to_second(fr.f);
  for (uint32_t p = 0; p < 2; ++p) {
    const uint8_t* plane = fr.f.planes[p];
    EXPECT_EQ(plane[130 * 4 - 1], 0x11);
    EXPECT_EQ(plane[130 * 4], 0);
    EXPECT_EQ(plane[200 * 4 - 1], 0);
    EXPECT_EQ(plane[200 * 4], 0x11);
  }
}

TEST(AudioPcmFrame, CopyLimitsToCapacityAndChecksLayout) {
  Frame src, dst;
  audio_pcm_frame_alloc_data(src.f, AUDIO_PCM_S16_LE, 2, 48000, 0, 96000);
  audio_pcm_frame_alloc_data(dst.f, AUDIO_PCM_S16_LE, 2, 48000, 0, 48000);
  for (uint32_t i = 0; i < src.f.buffer_size; ++i) src.f.buffer[i] = static_cast<uint8_t>(i * 7);
  src.f.nb_samples = 50000;
  // Neither value is the default (mask 2 for channel 1, state 0), so finding them in dst proves
  // they were copied.
  src.f.channel_masks[1] = 0x100;
  src.f.channel_states[0] = 2;

  testing::internal::CaptureStdout();
  audio_pcm_frame_copy(dst.f, src.f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "WARNING : not enough space to store all sample in dst (50000 need , 48000 available)\n");
  EXPECT_EQ(dst.f.nb_samples, 48000u);
  EXPECT_EQ(memcmp(dst.f.buffer, src.f.buffer, 48000 * 4), 0);
  EXPECT_EQ(dst.f.channel_masks[1], 0x100u);
  EXPECT_EQ(dst.f.channel_states[0], 2);

  // An empty source gives an empty, silent destination with every channel marked 2.
  src.f.nb_samples = 0;
  audio_pcm_frame_copy(dst.f, src.f);
  EXPECT_EQ(dst.f.nb_samples, 0u);
  EXPECT_EQ(dst.f.buffer[0], 0);
  // The source still holds state 0 for channel 1, so this mark comes from the silence fill and not
  // from a copy.
  EXPECT_EQ(dst.f.channel_states[1], AUDIO_CHANNEL_STATE_NO_DATA);

  struct Case {
    AudioPcmDescriptor id;
    uint32_t channels, freq;
    uint8_t planar;
    const char* error;
  };
  // Each row differs from src in one property. The source is still empty here, so the layout is
  // checked even when there are no samples to copy.
  const Case cases[] = {
      {AUDIO_PCM_F32_LE, 2, 48000, 0, "Can't copy frame : Audio descriptor not consistent"},
      {AUDIO_PCM_S16_LE, 2, 48000, 1, "Can't copy frame : Audio planar not consistent"},
      {AUDIO_PCM_S16_LE, 3, 48000, 0, "Can't copy frame : Audio channels not consistent"},
      {AUDIO_PCM_S16_LE, 2, 44100, 0, "Can't copy frame : Audio frequency not consistent"},
  };
  for (const Case& c : cases) {
    Frame other;
    audio_pcm_frame_alloc_data(other.f, c.id, c.channels, c.freq, c.planar, c.freq);
    other.f.channel_states[0] = 2;
    testing::internal::CaptureStdout();
    EXPECT_EQ(error_text([&] { audio_pcm_frame_copy(other.f, src.f); }), c.error);
    const std::string out = testing::internal::GetCapturedStdout();
    // A refused copy therefore still changes the destination: its earlier states are lost.
    EXPECT_EQ(other.f.channel_states[0], 0) << "states are cleared before the checks";
    if (c.id != AUDIO_PCM_S16_LE) {
      EXPECT_EQ(
          out,
          "Can't copy frame : Audio descriptor not consistent : Src : PCM S16bits LE ; Dst : PCM Float 32bits LE\n");
    }
  }
}

TEST(AudioPcmFrame, ReferenceAndSkip) {
  Frame src, ref;
  audio_pcm_frame_alloc_data(src.f, AUDIO_PCM_S24_LE, 2, 100, 0, 100);
  for (uint32_t i = 0; i < src.f.buffer_size; ++i) src.f.buffer[i] = static_cast<uint8_t>(i);
  src.f.nb_samples = 60;
  src.f.channel_states[1] = 2;

  // A reference owns no sample data: its buffer is null and its planes point into src, so src must
  // stay allocated while ref is in use.
  audio_pcm_frame_ref(ref.f, src.f);
  EXPECT_EQ(ref.f.buffer, nullptr);
  EXPECT_EQ(ref.f.buffer_size, 0u);
  EXPECT_EQ(ref.f.planes[0], src.f.buffer);
  EXPECT_EQ(ref.f.nb_samples, 60u);
  EXPECT_EQ(ref.f.channels, 2u);
  EXPECT_EQ(ref.f.channel_states[1], 2);
  EXPECT_EQ(ref.f.channel_masks[1], 2u);

  audio_pcm_frame_skip_start_samples(ref.f, 0);
  EXPECT_EQ(ref.f.planes[0], src.f.buffer);
  audio_pcm_frame_skip_start_samples(ref.f, 10);
  EXPECT_EQ(ref.f.nb_samples, 50u);
  // Skipping moves the plane pointer by 10 samples x 2 channels x 3 bytes = 60 bytes and takes 10
  // off the count.
  EXPECT_EQ(ref.f.planes[0], src.f.buffer + 10 * 2 * 3);

  testing::internal::CaptureStdout();
  // The start must be below the sample count: skipping all 50 that are left is refused.
  EXPECT_EQ(error_text([&] { audio_pcm_frame_skip_start_samples(ref.f, 50); }), "Invalid start sample for ref");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Start sample : 50 ; Real sample count : 50\n");

  // Silence fills never write through a reference into the frame it points at.
  testing::internal::CaptureStdout();
  audio_pcm_frame_fill_silence_to_end(ref.f);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning invalid silence fill\n");
  // The last byte is 599 cut to 8 bits, which is 87, so silence written there would show.
  EXPECT_EQ(src.f.buffer[src.f.buffer_size - 1], static_cast<uint8_t>(src.f.buffer_size - 1));

  // Re-pointing at a frame with more planes and channels grows the tables.
  Frame wide;
  audio_pcm_frame_alloc_data(wide.f, AUDIO_PCM_F32_LE, 6, 100, 1, 100);
  audio_pcm_frame_ref(ref.f, wide.f);
  EXPECT_EQ(ref.f.nb_planes, 6u);
  EXPECT_EQ(ref.f.planes[5], wide.f.planes[5]);
  EXPECT_EQ(ref.f.channel_masks[5], uint64_t{1} << 5);

  // A frame whose tables were released can be re-pointed again.
  audio_pcm_frame_free_data(ref.f);
  audio_pcm_frame_ref(ref.f, src.f);
  EXPECT_EQ(ref.f.planes[0], src.f.buffer);
}

TEST(AudioPcmFrameArray, AllocAndFree) {
  AudioPcmFrameArray a;
  audio_pcm_frame_array_init(a);
  EXPECT_EQ(error_text([&] { audio_pcm_frame_array_alloc(a, 0); }), "Invalid nb frames");
  audio_pcm_frame_array_alloc(a, 3);
  ASSERT_EQ(a.count, 3u);
  EXPECT_EQ(a.frames[2]->descriptor, AUDIO_PCM_S16_LE);
  // One frame gets data, so freeing the array also has to deal with a frame that holds a buffer.
  audio_pcm_frame_alloc_data(*a.frames[1], AUDIO_PCM_S16_LE, 2, 48000, 0, 48000);
  audio_pcm_frame_array_free(&a);
  EXPECT_EQ(a.frames, nullptr);
  EXPECT_EQ(a.count, 0u);
  // A null array is accepted.
  audio_pcm_frame_array_free(nullptr);
}

}  // namespace
