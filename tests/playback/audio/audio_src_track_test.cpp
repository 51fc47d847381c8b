/*
 * Exercises how a sound source is set up and queried, without reading a single sample. The tests
 * build tracks through the static factories, either from small WAV files in a temporary directory
 * or from plain movie parameters with no reader attached. They then check the answers of the
 * track's methods against the PlayerAudioSrcTrack struct behind it. Failed construction still
 * yields an object, so errors are checked through error() and the captured log instead of a null
 * pointer. Mapping and range tests change one track step by step, so the order of their calls
 * matters.
 */
#include "playback/audio/audio_src_track.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio_src_test_util.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"

namespace {

using namespace pelmo::testing;

// The four letters are packed with the first in the highest byte: 0x6D is 'm' and 0x61 is 'a'.
constexpr uint32_t kFourccMp4a = 0x6D703461;

// Writes a WAV whose sample data is all zero bytes, since these tests look at the header and the
// name alone, and returns its path for the factory.
std::string write_wav(const TempDir& dir, const std::string& name, uint16_t channels, uint16_t bits = 16,
                      uint16_t tag = 1, uint32_t frames = 8) {
  WavFmt fmt;
  fmt.tag = tag;
  fmt.channels = channels;
  fmt.bits = bits;
  fmt.rate = 48000;
  const std::string path = dir.file(name);
  // The division by 8 comes last, after the product has been widened to size_t: 10 frames of 2
  // channels at 40 bits give 800 bits, so 100 bytes.
  write_bytes(path, wav_build_simple(fmt, std::vector<uint8_t>(size_t{frames} * channels * bits / 8, 0)));
  return path;
}

TEST(AudioSrcTrack, MonoWavMaskFromItsName) {
  TempDir dir;
  struct Case {
    const char* name;
    uint64_t mask;
  };
  // The mask comes from the text after the underscore at the end of the name, once the last
  // extension is removed, in either letter case. So take_lfe.x.wav ends in "_lfe.x" and matches
  // nothing, takelfe.wav has no underscore, and take_l matches without any extension. A name that
  // matches nothing feeds both front outputs, 0x1 | 0x2 = 0x3.
  const Case cases[] = {
      {"take_l.wav", 0x1},    {"take_r.wav", 0x2},    {"take_c.wav", 0x4},   {"take_LFE.wav", 0x8},
      {"take_ls.wav", 0x10},  {"take_lss.wav", 0x10}, {"take_rs.wav", 0x20}, {"take_Rss.WAV", 0x20},
      {"take_lrs.wav", 0x40}, {"take_rrs.wav", 0x80}, {"take.wav", 0x3},     {"take_lfe.x.wav", 0x3},
      {"takelfe.wav", 0x3},   {"take_l", 0x1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = AudioSrcTrack::init_with_wav_filepath(write_wav(dir, c.name, 1));
    ASSERT_FALSE(t->error()) << *t->error();
    EXPECT_EQ(t->get_default_channel_mask(0), c.mask);
    // Before any user mapping is set, the user mask equals the default one.
    EXPECT_EQ(t->get_enabled_user_channel_mask(0), c.mask);
    // Every file in the table has one channel, yet the query is true only for those without a
    // known suffix: a mono file assigned to one output does not count as mono here.
    EXPECT_EQ(t->is_src_channels_mono(), c.mask == 0x3);
  }
  // Several channels: channel c feeds output c, whatever the name.
  auto stereo = AudioSrcTrack::init_with_wav_filepath(write_wav(dir, "take_lfe.wav", 2));
  EXPECT_EQ(stereo->get_default_channel_mask(0), 0x1u);
  EXPECT_EQ(stereo->get_default_channel_mask(1), 0x2u);
  // One frame of 66 one-byte channels. A mask has 64 bits, so channel 63 takes the top bit and
  // channels 64 and 65 get an empty mask; shifting by 64 or more would be undefined in C++.
  auto wide = AudioSrcTrack::init_with_wav_filepath(write_wav(dir, "wide.wav", 66, 8, 1, 1));
  ASSERT_FALSE(wide->error());
  EXPECT_EQ(wide->get_default_channel_mask(63), uint64_t{1} << 63);
  EXPECT_EQ(wide->get_default_channel_mask(64), 0u);
  EXPECT_EQ(wide->get_default_channel_mask(65), 0u);
}

TEST(AudioSrcTrack, WavFormats) {
  TempDir dir;
  struct Case {
    uint16_t tag, bits;
    AudioPcmDescriptor descriptor;
    uint32_t bytes;
    const char* error;
  };
  // Tag 1 is integer PCM and tag 3 is float, so 32 bits appears under both with different
  // descriptors. The zeros in the two error rows are placeholders: the loop goes on to the next
  // case before comparing them.
  const Case cases[] = {
      {1, 8, AUDIO_PCM_U8, 1, nullptr},
      {1, 16, AUDIO_PCM_S16_LE, 2, nullptr},
      {1, 24, AUDIO_PCM_S24_LE, 3, nullptr},
      {1, 32, AUDIO_PCM_S32_LE, 4, nullptr},
      {3, 32, AUDIO_PCM_F32_LE, 4, nullptr},
      {3, 64, AUDIO_PCM_F64_LE, 8, nullptr},
      {1, 40, 0, 0, "Audio track error : Unsupported Wav integer format"},
      {3, 16, 0, 0, "Audio track error : Unsupported Wav float format"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.tag) + "/" + std::to_string(c.bits));
    std::shared_ptr<AudioSrcTrack> t;
    // The format is judged while the track is being built, so the capture has to wrap the factory
    // call. Each row writes f.wav anew.
    const std::string log =
        captured_log([&] { t = AudioSrcTrack::init_with_wav_filepath(write_wav(dir, "f.wav", 2, c.bits, c.tag, 10)); });
    if (c.error) {
      ASSERT_TRUE(t->error());
      // The error text names only the kind of format, while the log also gives the width, such as
      // "int 40 bits" for the first error row.
      EXPECT_EQ(*t->error(), c.error);
      EXPECT_NE(log.find(std::string("Unsupported wav quantification ") + (c.tag == 3 ? "float " : "int ") +
                         std::to_string(c.bits) + " bits"),
                std::string::npos)
          << log;
      EXPECT_FALSE(t->is_use_for_render());
      continue;
    }
    ASSERT_FALSE(t->error()) << *t->error();
    const PlayerAudioSrcTrack& r = *t->pl_audio_src_track();
    EXPECT_EQ(r.descriptor, c.descriptor);
    EXPECT_EQ(r.nb_bytes_by_sample, c.bytes);
    EXPECT_EQ(r.channels, 2u);
    EXPECT_EQ(r.frequence, 48000u);
    EXPECT_EQ(r.nb_samples, 10u);
    EXPECT_EQ(r.track_origin, AUDIO_SRC_ORIGIN_WAV);
    EXPECT_EQ(r.demuxer_type, AUDIO_SRC_DEMUXER_WAV);
    EXPECT_TRUE(t->is_external_wav_track());
    EXPECT_TRUE(t->is_use_for_render());
    EXPECT_EQ(t->description(), "AudioSrcTrack : Demuxer Type : Wav");
  }
}

TEST(AudioSrcTrack, InitialiserErrors) {
  TempDir dir;
  const uint64_t masks[2] = {1, 2};
  std::vector<uint8_t> not_wave(64, 0);
  // The length is given as 12 because the text holds zero bytes, and a copy that stops at the
  // first one would bring only "RIFF". The result is a valid RIFF start with the form type "AVI "
  // where a sound file has "WAVE".
  std::copy_n("RIFF\0\0\0\0AVI ", 12, not_wave.begin());
  write_bytes(dir.file("avi.wav"), not_wave);
  struct Case {
    const char* name;
    // A function rather than a finished track, so that construction, and the log line it writes,
    // happens inside captured_log and not while the table is filled.
    std::function<std::shared_ptr<AudioSrcTrack>()> make;
    const char* error;
  };
  const Case cases[] = {
      {"descriptor above 10", [&] { return AudioSrcTrack::init_mov_pcm("m.mov", 0, 2, 48000, 11, masks, 10); },
       "Unknown audio descriptor"},
      {"no channels", [&] { return AudioSrcTrack::init_mov_pcm("m.mov", 0, 0, 48000, 1, masks, 10); },
       "Invalid channel count for track (0)"},
      {"no frequency", [&] { return AudioSrcTrack::init_mov_pcm("m.mov", 0, 2, 0, 1, masks, 10); },
       "Invalid frequency for track (0)"},
      {"not pcm, no channels",
       [&] { return AudioSrcTrack::init_mov_not_pcm("m.mov", 0, 0, 48000, kFourccMp4a, masks); },
       "Invalid channel count for track (0)"},
      {"not a wave", [&] { return AudioSrcTrack::init_with_wav_filepath(dir.file("avi.wav")); }, "Not a wav file"},
      {"missing file", [&] { return AudioSrcTrack::init_with_wav_filepath(dir.file("none.wav")); },
       "Can't open file : "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<AudioSrcTrack> t;
    const std::string log = captured_log([&] { t = c.make(); });
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->error());
    // rfind with position 0 can match only at the start, which makes this a prefix test. The
    // message may go on after the expected text, as the one for the missing file suggests by
    // ending in a colon.
    EXPECT_EQ(t->error()->rfind(std::string("Audio track error : ") + c.error, 0), 0u) << *t->error();
    EXPECT_NE(log.find(std::string("Error init : ") + c.error), std::string::npos) << log;
    EXPECT_EQ(t->channels(), 0u);  // a failed source answers as one without channels
    EXPECT_FALSE(t->need_be_play_for_layout(AUDIO_LAYOUT_STEREO));
  }
}

TEST(AudioSrcTrack, MovieTrackKinds) {
  const uint64_t masks[2] = {0x1, 0x2};
  auto pcm = AudioSrcTrack::init_mov_pcm("m.mov", 3, 2, 48000, AUDIO_PCM_S24_LE, masks, 480);
  ASSERT_FALSE(pcm->error());
  const PlayerAudioSrcTrack& r = *pcm->pl_audio_src_track();
  EXPECT_EQ(r.mov_track_index, 3u);
  EXPECT_EQ(r.nb_bytes_by_sample, 3u);
  EXPECT_EQ(r.nb_samples, 480u);
  EXPECT_EQ(r.demuxer_type, AUDIO_SRC_DEMUXER_MOV);
  // The movie factory only records the parameters; a PCM track counts as valid and embedded even
  // before a reader is attached.
  EXPECT_EQ(r.demuxer, nullptr);
  EXPECT_TRUE(pcm->is_pcm());
  EXPECT_TRUE(pcm->is_embedded_track());
  EXPECT_EQ(pcm->get_description_for_ui(), "Stereo, PCM S24bits LE, 48000 Hz");
  EXPECT_EQ(pcm->description(), "AudioSrcTrack : Demuxer Type : Mov");
  EXPECT_EQ(pcm->get_filepath(), "m.mov");
  AudioTrackDescriptor desc{};
  pcm->get_audio_track_descriptor(&desc);
  EXPECT_EQ(desc.descriptor, AUDIO_PCM_S24_LE);
  EXPECT_EQ(desc.channels, 2u);
  EXPECT_EQ(desc.frequence, 48000u);
  EXPECT_EQ(desc.is_planar, 0);

  const uint64_t mono[1] = {0x3};
  auto aac = AudioSrcTrack::init_mov_not_pcm("m.mov", 0, 1, 44100, kFourccMp4a, mono);
  // An unsupported codec is no error: the track keeps its channels, rate and codec for display,
  // but is not used for rendering.
  ASSERT_FALSE(aac->error());
  EXPECT_FALSE(aac->is_pcm());
  EXPECT_FALSE(aac->is_use_for_render());
  EXPECT_FALSE(aac->need_be_play_for_layout(AUDIO_LAYOUT_STEREO));
  EXPECT_EQ(aac->pl_audio_src_track()->codec_dataformat, kFourccMp4a);
  EXPECT_EQ(aac->get_description_for_ui(), "Mono, AAC (Unsupported), 44100 Hz");
  EXPECT_EQ(aac->description(), "AudioSrcTrack : Demuxer Type : Unsupported");
  // desc still holds the values of the PCM track above, so a write by this refused call would show
  // in the check that follows.
  const std::string log = captured_log([&] { aac->get_audio_track_descriptor(&desc); });
  EXPECT_NE(log.find("Can't get track descriptor for non pcm data"), std::string::npos);
  EXPECT_EQ(desc.descriptor, AUDIO_PCM_S24_LE);  // left unchanged

  const uint64_t six[6] = {1, 2, 4, 8, 16, 32};
  // A codec without a display name of its own is shown by its four letters, unlike mp4a, which
  // reads AAC. Channel counts beyond two are shown as a number.
  auto ac3 = AudioSrcTrack::init_mov_not_pcm("m.mov", 1, 6, 48000, 0x61632D33, six);  // "ac-3"
  EXPECT_EQ(ac3->get_description_for_ui(), "6 channels, ac-3 (Unsupported), 48000 Hz");
}

TEST(AudioSrcTrack, MappingQueries) {
  const uint64_t masks[2] = {0x1, 0x2};
  auto t = AudioSrcTrack::init_mov_pcm("m.mov", 0, 2, 48000, AUDIO_PCM_S16_LE, masks, 10);
  // A set bit means a muted output. The channels feed outputs 0 and 1, so stereo leaves 0x3
  // unmuted, while mono has output 0 alone and the bit 0x2 drops out.
  EXPECT_EQ(t->get_out_mute_mask_for_layout(AUDIO_LAYOUT_STEREO), ~uint64_t{0x3});
  EXPECT_EQ(t->get_out_mute_mask_for_layout(AUDIO_LAYOUT_MONO), ~uint64_t{0x1});
  std::string log = captured_log([&] {
    // An unknown layout mutes all 64 outputs instead of leaving the mask open.
    EXPECT_EQ(t->get_out_mute_mask_for_layout(7), ~uint64_t{0});
    EXPECT_FALSE(t->need_be_play_for_layout(7));
  });
  EXPECT_NE(log.find("ERR : Unknown audio channel layout : 7"), std::string::npos);
  EXPECT_TRUE(t->have_src_channel_assign());

  // A channel mapped only to output 6 plays in 7.1 alone.
  t->set_user_audio_mapping(0x40, 0);
  // Channel 1 must be cleared too, or its default 0x2 would keep the track playing in stereo.
  t->set_user_audio_mapping(0, 1);
  for (AudioLayout l : {AUDIO_LAYOUT_MONO, AUDIO_LAYOUT_STEREO, AUDIO_LAYOUT_5_1, AUDIO_LAYOUT_DUAL_STEREO}) {
    EXPECT_FALSE(t->need_be_play_for_layout(l)) << l;
  }
  EXPECT_TRUE(t->need_be_play_for_layout(AUDIO_LAYOUT_7_1));
  EXPECT_EQ(t->get_out_mute_mask_for_layout(AUDIO_LAYOUT_7_1), ~uint64_t{0x40});
  EXPECT_EQ(t->get_enabled_user_channels(), 0x40u);
  EXPECT_EQ(t->get_default_channel_mask(0), 0x1u);  // the default mapping stays

  log = captured_log([&] {
    // With two channels, index 2 is the first invalid one. The query answers 0, and both calls log
    // the bad index.
    EXPECT_EQ(t->get_enabled_user_channel_mask(2), 0u);
    t->set_user_audio_mapping(0xFF, 5);
  });
  EXPECT_NE(log.find("Invalid channel : 2"), std::string::npos);
  EXPECT_NE(log.find("Invalid channel : 5"), std::string::npos);

  t->mute_track();
  EXPECT_FALSE(t->have_src_channel_assign());
  EXPECT_FALSE(t->need_be_play_for_layout(AUDIO_LAYOUT_7_1));

  // Muting emptied the mapping, so it is set again first; otherwise the checks below would fail to
  // tell hiding from muting.
  t->set_user_audio_mapping(0x3, 0);
  t->hide_track_for_mapping();
  EXPECT_TRUE(t->is_embeded_hidden());
  EXPECT_FALSE(t->is_use_for_render());
  EXPECT_FALSE(t->need_be_play_for_layout(AUDIO_LAYOUT_STEREO));
  // Nothing is mapped again here: the mapping outlives hiding.
  t->show_track_for_mapping();
  EXPECT_TRUE(t->need_be_play_for_layout(AUDIO_LAYOUT_STEREO));
}

TEST(AudioSrcTrack, SecondStereoOnlyFromTheFrontPair) {
  const uint64_t front[2] = {0x1, 0x2}, other[2] = {0x2, 0x1}, mono[1] = {0x3};
  auto a = AudioSrcTrack::init_mov_pcm("m.mov", 0, 2, 48000, AUDIO_PCM_S16_LE, front, 10);
  // The user mask is moved off the front pair to show that the default masks decide. The switch
  // still takes place, and it replaces this 0x10 as well.
  a->set_user_audio_mapping(0x10, 0);
  a->set_stereo_to_second_stereo();
  EXPECT_EQ(a->get_default_channel_mask(0), 0x4u);
  EXPECT_EQ(a->get_default_channel_mask(1), 0x8u);
  EXPECT_EQ(a->get_enabled_user_channel_mask(0), 0x4u);
  EXPECT_EQ(a->get_enabled_user_channel_mask(1), 0x8u);
  auto b = AudioSrcTrack::init_mov_pcm("m.mov", 0, 2, 48000, AUDIO_PCM_S16_LE, other, 10);
  // The same two outputs in swapped order are not the front pair, so the masks stay.
  b->set_stereo_to_second_stereo();
  EXPECT_EQ(b->get_default_channel_mask(0), 0x2u);
  auto c = AudioSrcTrack::init_mov_pcm("m.mov", 0, 1, 48000, AUDIO_PCM_S16_LE, mono, 10);
  c->set_stereo_to_second_stereo();
  EXPECT_EQ(c->get_default_channel_mask(0), 0x3u);
}

TEST(AudioSrcTrack, RangeAndPosition) {
  const uint64_t mono[1] = {0x3};
  auto t = AudioSrcTrack::init_mov_pcm("m.mov", 0, 1, 2, AUDIO_PCM_S16_LE, mono, 100);  // 2 Hz
  // Bound once, this reference shows the track's live state, so it is read again after every range
  // change.
  const PlayerAudioSrcTrack& r = *t->pl_audio_src_track();
  struct Case {
    double s, e;
    uint64_t start, read_end, len;
  };
  // At 2 Hz, 0.25 s is sample 0.5 and becomes 1, and 10.25 s is 20.5 and becomes 21, a length of
  // 20. The length follows the requested times, not the data: 0 to 60 s stays 120 samples though
  // reading ends at 100. In the third row the read end, 100, lies below the start, 110, so an
  // unsigned difference of the two would wrap.
  const Case cases[] = {
      {0.25, 10.25, 1, 21, 20},  // halves round away from zero
      {0, 60, 0, 100, 120},      // the data ends before the out point
      {55, 60, 110, 100, 10},    // nothing of the track in the range
      {-3, 1, 0, 2, 2},          // a negative time is the start
  };
  for (const Case& c : cases) {
    t->set_start_range(c.s, c.e);
    EXPECT_EQ(r.range_start_sample, c.start) << c.s;
    EXPECT_EQ(r.range_read_end, c.read_end) << c.s;
    EXPECT_EQ(r.range_nb_samples, c.len) << c.s;
  }
  // 0.75 s is sample 1.5 and rounds up to 2, the same rounding as for the range.
  t->set_next_sample_to_read_from_time(0.75);
  EXPECT_EQ(t->next_sample_to_read(), 2u);
  t->set_next_sample_to_read_from_time(-1);
  EXPECT_EQ(t->next_sample_to_read(), 0u);
  // Far beyond what 64 bits hold, where a plain conversion from double would be undefined; the
  // position is capped at 2^62 instead.
  t->set_next_sample_to_read_from_time(1e300);
  EXPECT_EQ(t->next_sample_to_read(), uint64_t{1} << 62);
}

}  // namespace
