/*
 * Drives the conversion filter, the channel mapping filter and the filter pool directly with
 * hand-built PCM frames, and checks samples, counts, channel metadata and exact error texts. A
 * test fills an input frame, sets its sample count, hands it to a filter through a small owning
 * wrapper, then reads the result from the frame the filter holds. Filters keep state from one call
 * to the next, so tests that feed several blocks depend on the order of their calls. Failures are
 * expected as std::runtime_error, and a filter that has refused one input is given the next bad
 * one without being rebuilt.
 */
#include "processing/audio/audio_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "processing/audio/audio_filter_convert.h"
#include "processing/audio/audio_filter_mapping.h"

namespace {

// Owns one PCM frame for the length of a test. The last argument is the capacity in samples per
// channel, not the valid count: each test sets f.nb_samples itself before a run that should carry
// data.
struct Frame {
  AudioPcmFrame f;
  Frame(AudioPcmDescriptor d, uint32_t ch, uint32_t rate, uint8_t planar, uint64_t n) {
    audio_pcm_frame_init(f);
    audio_pcm_frame_alloc_data(f, d, ch, rate, planar, n);
  }
  ~Frame() { audio_pcm_frame_free_data(f); }
  float* plane(uint32_t i) { return reinterpret_cast<float*>(f.planes[i]); }
};

// Owns the filter and frees it at the end of the scope, also when an ASSERT leaves the test early.
// The output frames are reached through the filter, so they must not be read after this object is
// gone.
struct Filter {
  AudioFilter* p;
  explicit Filter(AudioFilter* f) : p(f) {}
  ~Filter() { audio_filter_free(p); }
  // Stores the frames in input order, then processes once. The number of frames is not checked
  // against the number of inputs the filter was created with, so the caller must match it. The
  // pointers stay in p->inputs after the call.
  void run(std::vector<AudioPcmFrame*> in) {
    for (size_t i = 0; i < in.size(); ++i) p->inputs[i] = in[i];
    p->process(p);
  }
};

// Value initialisation leaves the one_block_late and dual_stereo_split options at 0; tests that
// need one of them set it on the returned struct before creating the filter.
AudioFilterConvertParams convert_params(uint32_t ch, AudioPcmDescriptor in_d, uint8_t in_planar,
                                        uint32_t in_rate, AudioPcmDescriptor out_d,
                                        uint8_t out_planar, uint32_t out_rate, uint32_t sec = 1) {
  AudioFilterConvertParams p{};
  p.nb_sec = sec;
  p.channels = ch;
  p.in_descriptor = in_d;
  p.in_is_planar = in_planar;
  p.in_frequence = in_rate;
  p.out_descriptor = out_d;
  p.out_is_planar = out_planar;
  p.out_frequence = out_rate;
  return p;
}

float* fplane(AudioPcmFrame* f, uint32_t i) { return reinterpret_cast<float*>(f->planes[i]); }

TEST(AudioFilterConvert, PlanarFloatAtTheOutputRatePassesThrough) {
  Filter conv(audio_filter_convert_create(
      convert_params(1, AUDIO_PCM_F32_LE, 1, 48000, AUDIO_PCM_F32_LE, 1, 48000)));
  Frame in(AUDIO_PCM_F32_LE, 1, 48000, 1, 48000);
  in.f.nb_samples = 1000;
  in.f.channel_masks[0] = 0x8;
  conv.run({&in.f});
  // Comparing addresses, not samples, proves that nothing was copied: the output plane is the
  // input's own memory, so it lives only as long as the input frame does.
  EXPECT_EQ(conv.p->out_frame->planes[0], in.f.planes[0]);
  EXPECT_EQ(conv.p->out_frame->nb_samples, 1000u);
  EXPECT_EQ(conv.p->out_frame->channel_masks[0], 0x8u);
}

TEST(AudioFilterConvert, ResamplesWholeSecondsAndCountsTheValidPart) {
  Filter conv(audio_filter_convert_create(
      convert_params(2, AUDIO_PCM_S16_LE, 0, 44100, AUDIO_PCM_F32_LE, 1, 48000)));
  Frame in(AUDIO_PCM_S16_LE, 2, 44100, 0, 44100);
  auto* s = reinterpret_cast<int16_t*>(in.f.planes[0]);
  for (uint32_t i = 0; i < 2 * 44100; ++i) s[i] = 8000;
  in.f.nb_samples = 44100;
  conv.run({&in.f});
  EXPECT_EQ(conv.p->out_frame->nb_samples, 48000u);
  // Half a block: 22050 * 48000 / 44100 = 24000 valid output samples, although the filter was set
  // up for whole seconds.
  in.f.nb_samples = 22050;
  conv.run({&in.f});
  EXPECT_EQ(conv.p->out_frame->nb_samples, 24000u);
}

// Blocks of a 44.1 kHz tone join at 48 kHz as one continuous tone at its own time (the
// resampler keeps its state and looks ahead into the next block): every output sample is
// the tone, block edges included. Given as they come, the blocks are the lead late.
TEST(AudioFilterConvert, ResampledBlocksJoinWithoutATick) {
  for (bool late : {true, false}) {
    SCOPED_TRACE(late);
    AudioFilterConvertParams p = convert_params(1, AUDIO_PCM_F32_LE, 1, 44100, AUDIO_PCM_F32_LE, 1, 48000);
    p.one_block_late = late;
    Filter conv(audio_filter_convert_create(p));
    // The lead is 640 input samples, about 696.6 samples at 48 kHz. With one_block_late the output
    // is expected at its own time, so no delay is allowed for.
    const double delay = late ? 0.0 : 640.0 * 48000.0 / 44100.0;
    Frame in(AUDIO_PCM_F32_LE, 1, 44100, 1, 44100);
    std::vector<float> out;
    for (int b = 0; b < 4; ++b) {
      // The phase runs on from block to block through b * 44100, so the input itself has no step
      // at a block edge and any jump in the output comes from the filter.
      for (uint32_t i = 0; i < 44100; ++i)
        in.plane(0)[i] = 0.5f * float(std::sin(2 * M_PI * 997.0 * (b * 44100.0 + i) / 44100.0));
      in.f.nb_samples = 44100;
      conv.run({&in.f});
      const AudioPcmFrame* f = conv.p->out_frame;
      // In late mode the first call yields nothing, so four calls collect 3 * 48000 samples
      // instead of 4 * 48000.
      ASSERT_EQ(f->nb_samples, late && b == 0 ? 0u : 48000u);
      const float* o = fplane(conv.p->out_frame, 0);
      out.insert(out.end(), o, o + f->nb_samples);
    }
    double worst = 0;
    // The start is left out because the tone begins from nothing there: comparison starts at
    // sample 200 in late mode and at 200 + 696 = 896 otherwise.
    for (uint64_t j = 200 + uint64_t(delay); j < out.size(); ++j) {
      const double want = 0.5 * std::sin(2 * M_PI * 997.0 * (double(j) - delay) / 48000.0);
      worst = std::max(worst, std::fabs(out[j] - want));
    }
    EXPECT_LT(worst, 2e-3);
  }
}

// One block late, whether resampled or not: the first call gives nothing, each later one the
// block before, and an empty input gives the last block (its resampled tail included).
TEST(AudioFilterConvert, OneBlockLateGivesTheBlockBefore) {
  for (uint32_t rate : {48000u, 44100u}) {
    SCOPED_TRACE(rate);
    AudioFilterConvertParams p = convert_params(2, AUDIO_PCM_S16_LE, 0, rate, AUDIO_PCM_F32_LE, 1, 48000);
    p.one_block_late = 1;
    Filter conv(audio_filter_convert_create(p));
    Frame in(AUDIO_PCM_S16_LE, 2, rate, 0, rate);
    auto* s = reinterpret_cast<int16_t*>(in.f.planes[0]);
    const int16_t levels[] = {4000, 8000, 12000};
    // A full block, a half block, then an empty one that only flushes. At 44100 Hz the outputs are
    // 0, then 44100 * 48000 / 44100 = 48000, then 22050 * 48000 / 44100 = 24000 samples.
    const uint32_t counts[] = {rate, rate / 2, 0};
    for (int b = 0; b < 3; ++b) {
      for (uint32_t i = 0; i < 2 * rate; ++i) s[i] = levels[b];
      // The count has to be set before the silence fill, which takes only the frame and so learns
      // from it where the valid samples end.
      in.f.nb_samples = counts[b];
      audio_pcm_frame_fill_silence_to_end(in.f);
      conv.run({&in.f});
      const AudioPcmFrame* out = conv.p->out_frame;
      const float* o = fplane(const_cast<AudioPcmFrame*>(out), 1);
      if (b == 0) {
        EXPECT_EQ(out->nb_samples, 0u);
        continue;
      }
      // The block before, at its level away from its edges.
      EXPECT_EQ(out->nb_samples, counts[b - 1] * 48000u / rate);
      // The middle of the block is far from both edges, so resampler ringing at a level change
      // does not reach it. For b = 1 the expected value is 4000 / 32768, about 0.122.
      EXPECT_NEAR(o[out->nb_samples / 2], levels[b - 1] / 32768.0f, 1e-4);
      if (b == 1) {
        EXPECT_NEAR(o[47000], levels[0] / 32768.0f, 1e-3);  // its end, before the next level
      }
    }
  }
}

// A source that ends inside a block: after its last sample the output is exact silence, not
// what the previous block left in the filter's frames.
TEST(AudioFilterConvert, RestOfAShortBlockIsSilence) {
  for (uint32_t rate : {48000u, 44100u}) {
    SCOPED_TRACE(rate);
    Filter conv(audio_filter_convert_create(
        convert_params(2, AUDIO_PCM_S16_LE, 0, rate, AUDIO_PCM_F32_LE, 1, 48000, 2)));
    Frame in(AUDIO_PCM_S16_LE, 2, rate, 0, 2 * rate);
    auto* s = reinterpret_cast<int16_t*>(in.f.planes[0]);
    for (uint32_t i = 0; i < 4 * rate; ++i) s[i] = 10000;
    in.f.nb_samples = 2 * rate;
    conv.run({&in.f});
    in.f.nb_samples = rate / 4;  // a quarter second, then the reader's silence
    audio_pcm_frame_fill_silence_to_end(in.f);
    conv.run({&in.f});
    const AudioPcmFrame* out = conv.p->out_frame;
    EXPECT_EQ(out->nb_samples, 12000u);
    // Past the resampler's delay and filter tail (well under 50 ms) everything is 0.
    for (uint32_t c = 0; c < 2; ++c) {
      const float* o = fplane(const_cast<AudioPcmFrame*>(out), c);
      // 2400 samples are 50 ms at 48 kHz, and 96000 is the whole two-second block. The comparison
      // is exact because a leftover from the first block would be near 10000 / 32768, and even a
      // faint residue should fail.
      for (uint32_t j = 12000 + 2400; j < 96000; ++j) ASSERT_EQ(o[j], 0.0f) << j;
    }
  }
}

TEST(AudioFilterConvert, RefusesABlockLongerThanItsFrames) {
  Filter conv(audio_filter_convert_create(
      convert_params(2, AUDIO_PCM_S16_LE, 0, 48000, AUDIO_PCM_F32_LE, 1, 48000, 1)));
  Frame in(AUDIO_PCM_S16_LE, 2, 48000, 0, 96000);
  // One sample more than the filter's one-second frames hold. The input frame itself has room for
  // 96000, so only the filter's own limit is exceeded.
  in.f.nb_samples = 48001;
  // The inner catch checks the text and rethrows, so that the outer macro still sees the exception
  // and fails if none was thrown.
  EXPECT_THROW(
      {
        try {
          conv.run({&in.f});
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Invalid in samples");
          throw;
        }
      },
      std::runtime_error);
}

TEST(AudioFilterConvert, CreationAndInputErrors) {
  struct Case {
    AudioFilterConvertParams p;
    const char* text;
  };
  // Each case breaks one condition of the split: six channels where it needs four, or planar
  // output where it needs interleaved pairs.
  auto split = [](uint32_t ch, uint8_t out_planar) {
    auto p = convert_params(ch, AUDIO_PCM_F32_LE, 1, 48000, AUDIO_PCM_F32_LE, out_planar, 48000);
    p.dual_stereo_split = 1;
    return p;
  };
  for (const Case& c : {Case{split(6, 0), "Invalid dual stereo channels"},
                        Case{split(4, 1), "Invalid dual stereo out mode"}}) {
    try {
      audio_filter_convert_create(c.p);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
  Filter conv(audio_filter_convert_create(
      convert_params(2, AUDIO_PCM_S16_LE, 0, 48000, AUDIO_PCM_F32_LE, 1, 48000)));
  // Each frame departs from the declared input in one respect only, rate, channel count or sample
  // format, so the error text shows which check refused it.
  Frame rate(AUDIO_PCM_S16_LE, 2, 44100, 0, 44100);
  Frame ch(AUDIO_PCM_S16_LE, 1, 48000, 0, 48000);
  Frame fmt(AUDIO_PCM_S32_LE, 2, 48000, 0, 48000);
  for (auto [f, text] : {std::pair{&rate.f, "Invalid in freq"}, std::pair{&ch.f, "Invalid in ch"},
                         std::pair{&fmt.f, "Invalid in pcm fmt"}}) {
    try {
      conv.run({f});
      ADD_FAILURE() << text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), text);
    }
  }
}

TEST(AudioFilterConvert, DualStereoSplitsIntoTwoInterleavedPairs) {
  auto p = convert_params(4, AUDIO_PCM_F32_LE, 1, 48000, AUDIO_PCM_F32_LE, 0, 48000);
  p.dual_stereo_split = 1;
  Filter conv(audio_filter_convert_create(p));
  Frame in(AUDIO_PCM_F32_LE, 4, 48000, 1, 48000);
  for (uint32_t c = 0; c < 4; ++c) {
    // Each channel has its own base level and each sample a small step: channel 2, sample 5 is 0.3
    // + 0.0005. The steps add up to at most 0.0099, below the 0.1 between channels, so a swapped
    // channel or a shifted sample cannot match by chance.
    for (uint32_t i = 0; i < 100; ++i) in.plane(c)[i] = float(c + 1) * 0.1f + float(i) * 1e-4f;
    in.f.channel_masks[c] = uint64_t{1} << (10 + c);
  }
  in.f.nb_samples = 100;
  conv.run({&in.f});
  for (int k = 0; k < 2; ++k) {
    const AudioPcmFrame* out = k == 0 ? conv.p->out_frame : conv.p->out_frame2;
    ASSERT_EQ(out->channels, 2u);
    EXPECT_EQ(out->nb_samples, 100u);
    EXPECT_EQ(out->is_planar, 0);
    const auto* o = reinterpret_cast<const float*>(out->planes[0]);
    for (uint32_t i = 0; i < 100; ++i) {
      ASSERT_EQ(o[2 * i], in.plane(2 * k)[i]);
      ASSERT_EQ(o[2 * i + 1], in.plane(2 * k + 1)[i]);
    }
    // The masks must travel with their channels: the second pair (k = 1) carries bits 12 and 13,
    // those of input channels 2 and 3.
    EXPECT_EQ(out->channel_masks[0], uint64_t{1} << (10 + 2 * k));
    EXPECT_EQ(out->channel_masks[1], uint64_t{1} << (11 + 2 * k));
  }
}

TEST(AudioFilterConvert, EmptyBlockKeepsTheInputStates) {
  Filter conv(audio_filter_convert_create(
      convert_params(2, AUDIO_PCM_S16_LE, 0, 48000, AUDIO_PCM_F32_LE, 1, 48000)));
  Frame in(AUDIO_PCM_S16_LE, 2, 48000, 0, 48000);
  in.f.nb_samples = 0;
  audio_pcm_frame_fill_silence_to_end(in.f);  // an ended reader: states 2
  conv.run({&in.f});
  EXPECT_EQ(conv.p->out_frame->nb_samples, 0u);
  EXPECT_EQ(conv.p->out_frame->channel_states[0], AUDIO_CHANNEL_STATE_NO_DATA);
  EXPECT_EQ(conv.p->out_frame->channel_states[1], AUDIO_CHANNEL_STATE_NO_DATA);
}

// Builds a mapping filter from one mask per input channel, counted through all the inputs in
// order. Bit n of a mask sends that channel to output n, so the number of masks is also the total
// number of input channels expected.
struct Mapping {
  Filter f;
  Mapping(uint32_t nb_in, std::vector<uint64_t> masks, uint32_t out_ch, uint32_t samples = 48000)
      : f(make(nb_in, masks, out_ch, samples)) {}
  static AudioFilter* make(uint32_t nb_in, const std::vector<uint64_t>& masks, uint32_t out_ch,
                           uint32_t samples) {
    AudioFilterMappingParams p{samples, 48000, nb_in, uint32_t(masks.size()), out_ch, masks.data()};
    return audio_filter_mapping_create(p);
  }
};

TEST(AudioFilterMapping, SumsTheMappedChannels) {
  // Masks 1 and 2 send the stereo input to outputs 0 and 1, and mask 3 sends the mono input to
  // both. Sample 4 therefore gives 5.0 + 0.5 = 5.5 on the left and 104.0 + 0.5 = 104.5 on the
  // right.
  Mapping m(2, {1, 2, 3}, 2);
  Frame a(AUDIO_PCM_F32_LE, 2, 48000, 1, 48000), b(AUDIO_PCM_F32_LE, 1, 48000, 1, 48000);
  for (uint32_t i = 0; i < 10; ++i) {
    a.plane(0)[i] = 1.0f + i;
    a.plane(1)[i] = 100.0f + i;
    b.plane(0)[i] = 0.5f;
  }
  a.f.nb_samples = b.f.nb_samples = 10;
  m.f.run({&a.f, &b.f});
  const AudioPcmFrame* out = m.f.p->out_frame;
  EXPECT_EQ(out->nb_samples, 10u);
  for (uint32_t i = 0; i < 10; ++i) {
    EXPECT_EQ(fplane(const_cast<AudioPcmFrame*>(out), 0)[i], 1.5f + i);
    EXPECT_EQ(fplane(const_cast<AudioPcmFrame*>(out), 1)[i], 100.5f + i);
  }
}

TEST(AudioFilterMapping, UnfedChannelIsMarkedAndSilent) {
  Mapping m(1, {1}, 2);
  // The states are already right before the first run, since they follow from the masks and not
  // from the samples.
  EXPECT_EQ(m.f.p->out_frame->channel_states[0], AUDIO_CHANNEL_STATE_DATA);
  EXPECT_EQ(m.f.p->out_frame->channel_states[1], AUDIO_CHANNEL_STATE_NO_DATA);
  Frame a(AUDIO_PCM_F32_LE, 1, 48000, 1, 48000);
  for (uint32_t i = 0; i < 48000; ++i) a.plane(0)[i] = 0.25f;
  a.f.nb_samples = 48000;
  m.f.run({&a.f});
  const float* o1 = fplane(m.f.p->out_frame, 1);
  for (uint32_t i = 0; i < 48000; ++i) ASSERT_EQ(o1[i], 0.0f);
}

TEST(AudioFilterMapping, MixesTheLongestInputCount) {
  Mapping m(2, {1, 1}, 1);
  Frame a(AUDIO_PCM_F32_LE, 1, 48000, 1, 48000), b(AUDIO_PCM_F32_LE, 1, 48000, 1, 48000);
  a.f.nb_samples = 48000;
  b.f.nb_samples = 47000;
  ::testing::internal::CaptureStdout();
  // The shorter input goes first, so the output count of 48000 shows that the longest input
  // decides, not the first. A mismatch is only a warning on stdout, not an exception.
  m.f.run({&b.f, &a.f});
  const std::string log = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(log.find("Warning : inconsistent sample count for track (Frame samples : 48000 ; "
                     "Sample process : 47000"),
            std::string::npos);
  EXPECT_EQ(m.f.p->out_frame->nb_samples, 48000u);
}

TEST(AudioFilterMapping, InputErrors) {
  // Three masks over two inputs: a stereo frame followed by a mono one is the valid shape, and
  // each case below breaks it in one way.
  Mapping m(2, {1, 2, 3}, 2);
  Frame st(AUDIO_PCM_F32_LE, 2, 48000, 1, 48000), mono(AUDIO_PCM_F32_LE, 1, 48000, 1, 48000);
  Frame inter(AUDIO_PCM_F32_LE, 2, 48000, 0, 48000), s16(AUDIO_PCM_S16_LE, 1, 48000, 1, 48000);
  Frame big(AUDIO_PCM_F32_LE, 1, 48000, 1, 96000);
  big.f.nb_samples = 96000;  // more than the output frame holds
  struct Case {
    std::vector<AudioPcmFrame*> in;
    const char* text;
  } cases[] = {
      {{&inter.f, &mono.f}, "Invalid data layout"},
      {{&st.f, &s16.f}, "Invalid data type"},
      {{&st.f, &st.f}, "Invalid channels count in"},
      {{&mono.f, &mono.f}, "Invalid channels count in"},  // too few: mixer inputs left unset
      {{&st.f, &big.f}, "Invalid in samples"},
  };
  for (const Case& c : cases) {
    try {
      m.f.run(c.in);
      ADD_FAILURE() << c.text;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), c.text);
    }
  }
}

TEST(AudioFilterPool, RefusesAFilterBeyondItsCapacity) {
  AudioFilterPool pool;
  audio_filter_pool_init(pool, 2);
  // The pool takes over the filters it accepts, and freeing the pool frees them. A refused filter
  // stays with the caller, which is why the third one is freed separately below.
  audio_filter_pool_add(pool, audio_filter_alloc(AUDIO_FILTER_CONVERT, 1));
  audio_filter_pool_add(pool, audio_filter_alloc(AUDIO_FILTER_CONVERT, 1));
  AudioFilter* third = audio_filter_alloc(AUDIO_FILTER_MAPPING, 2);
  ::testing::internal::CaptureStdout();
  try {
    audio_filter_pool_add(pool, third);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Not enough space for filter");
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ERR Pool invalid : Max : 2 ; Current : 2\n");
  audio_filter_free(third);
  audio_filter_pool_free(pool);
  // Zero is refused both as a filter's input count and as a pool's capacity.
  EXPECT_THROW(audio_filter_alloc(AUDIO_FILTER_CONVERT, 0), std::runtime_error);
  EXPECT_THROW(audio_filter_pool_init(pool, 0), std::runtime_error);
}

}  // namespace
