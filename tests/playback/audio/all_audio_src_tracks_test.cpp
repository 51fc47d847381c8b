/*
 * Checks how a set of embedded movie tracks and external WAV tracks picks an output layout, orders
 * and hides its members, and reports channel masks and texts. The fixture builds the tracks,
 * writing small WAV files into a temporary directory shared by the whole suite. Tracks are shared
 * handles: a test keeps one, changes the set, and sees the effect through its own handle, or
 * changes the track and sees it in the set. Several tests run as one sequence in which each step
 * relies on the order and hidden state left by the one before.
 */
#include "playback/audio/all_audio_src_tracks.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "audio_src_test_util.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "playback/audio/mov_audio_sources.h"

namespace {

using namespace pelmo::testing;
using Track = AllAudioSrcTracks::Track;

constexpr uint32_t kFourccMp4a = 0x6D703461;

// The directory lives from the first test of the suite to the last, so a WAV name used again
// overwrites the earlier file. Names matter beyond that: the expected layouts and masks depend on
// suffixes such as _ls and _c.
class AllAudioSrcTracksTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { dir_ = new TempDir; }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // An embedded PCM track with the default masks of a track without labels.
  static Track mov(uint32_t channels, AudioPcmDescriptor desc = AUDIO_PCM_S16_BE, uint32_t rate = 48000) {
    // One mask per channel, as the default mapping gives it when there is no label (the null
    // argument). The expectations below show 1 and 2 for a stereo track and 3, both outputs, for a
    // mono one.
    std::vector<uint64_t> masks(channels);
    for (uint32_t j = 0; j < channels; ++j) masks[j] = mov_audio_default_channel_mask(nullptr, channels, j);
    return AudioSrcTrack::init_mov_pcm("m.mov", 0, channels, rate, desc, masks.data(), 100);
  }
  // A track the set counts as unsupported: it stays in the list and in the texts, but adds no
  // channels, masks or render entries.
  static Track aac() {
    const uint64_t masks[2] = {1, 2};
    return AudioSrcTrack::init_mov_not_pcm("m.mov", 1, 2, 48000, kFourccMp4a, masks);
  }
  static Track wav(const std::string& name, uint16_t channels = 1) {
    WavFmt fmt;
    fmt.channels = channels;
    fmt.rate = 48000;
    // Silent data, 8 bytes for mono and 16 for stereo; the tests look at the mapping and never at
    // samples.
    write_bytes(dir_->file(name), wav_build_simple(fmt, std::vector<uint8_t>(size_t{channels} * 2 * 4, 0)));
    Track t = AudioSrcTrack::init_with_wav_filepath(dir_->file(name));
    EXPECT_FALSE(t->error());
    return t;
  }

  static TempDir* dir_;
};
TempDir* AllAudioSrcTracksTest::dir_ = nullptr;

TEST_F(AllAudioSrcTracksTest, GuessLayout) {
  struct Case {
    const char* name;
    std::function<std::vector<Track>()> make;
    AudioLayout layout;
  };
  // Each case holds a function rather than ready tracks, so its WAV files are written when the
  // case runs, under its own trace, and not while the table is built.
  const Case cases[] = {
      {"nothing", [] { return std::vector<Track>{}; }, AUDIO_LAYOUT_STEREO},
      {"only unsupported tracks",
       [] {
         return std::vector<Track>{aac(), aac()};
       },
       AUDIO_LAYOUT_STEREO},
      {"two embedded stereo",
       [] {
         return std::vector<Track>{mov(2), mov(2)};
       },
       AUDIO_LAYOUT_DUAL_STEREO},
      {"two embedded stereo and a wav",
       [] {
         // Dual stereo is expected for two embedded stereo tracks alone; a WAV beside them brings
         // the result back to plain stereo.
         return std::vector<Track>{mov(2), mov(2), wav("s.wav", 2)};
       },
       AUDIO_LAYOUT_STEREO},
      {"embedded and wav stereo",
       [] {
         return std::vector<Track>{mov(2), wav("s.wav", 2)};
       },
       AUDIO_LAYOUT_STEREO},
      {"mono x.wav", [] { return std::vector<Track>{wav("x.wav")}; }, AUDIO_LAYOUT_MONO},
      {"mono x_ls.wav", [] { return std::vector<Track>{wav("x_ls.wav")}; }, AUDIO_LAYOUT_5_1},
      {"mono x_c.wav", [] { return std::vector<Track>{wav("x_c.wav")}; }, AUDIO_LAYOUT_DUAL_STEREO},
      {"mono x_rrs.wav", [] { return std::vector<Track>{wav("x_rrs.wav")}; }, AUDIO_LAYOUT_7_1},
      {"two mono tracks",
       [] {
         // Each mono track maps to outputs 1 and 2 together (mask 3), yet with nothing but such
         // tracks the guess is mono, not stereo.
         return std::vector<Track>{mov(1), mov(1)};
       },
       AUDIO_LAYOUT_MONO},
      {"mono and stereo",
       [] {
         return std::vector<Track>{mov(1), mov(2)};
       },
       AUDIO_LAYOUT_STEREO},
      {"6 channels", [] { return std::vector<Track>{mov(6)}; }, AUDIO_LAYOUT_5_1},
      {"8 channels", [] { return std::vector<Track>{mov(8)}; }, AUDIO_LAYOUT_5_1},  // no labels: 7 and 8 unmapped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AllAudioSrcTracks set;
    // Starts from a layout that differs from the expected one in every case but x_rrs.wav, so a
    // guess that left the old value in place would show, even for an empty set.
    set.set_out_layout(AUDIO_LAYOUT_7_1);
    set.add_tracks(c.make());
    set.guess_layout();
    EXPECT_EQ(set.get_out_layout(), c.layout);
  }
}

TEST_F(AllAudioSrcTracksTest, TwoEmbeddedStereoRemapTheSecond) {
  AllAudioSrcTracks set;
  set.add_tracks({mov(2), mov(2)});
  set.guess_layout();
  ASSERT_EQ(set.get_out_layout(), AUDIO_LAYOUT_DUAL_STEREO);
  const auto& t = set.array_tracks();
  EXPECT_EQ(t[0]->get_enabled_user_channel_mask(0), 0x1u);
  EXPECT_EQ(t[0]->get_enabled_user_channel_mask(1), 0x2u);
  // guess_layout moves the second pair two outputs up, from the default masks 1 and 2 to 4 and 8,
  // so that the pairs don't share outputs.
  EXPECT_EQ(t[1]->get_enabled_user_channel_mask(0), 0x4u);
  EXPECT_EQ(t[1]->get_enabled_user_channel_mask(1), 0x8u);
  EXPECT_EQ(set.get_mapping_mask_channels_for_src_buffering(), (std::vector<uint64_t>{1, 2, 4, 8}));
  // A set bit means a muted output. Masks 1, 2, 4 and 8 join to 0xF, so the four lowest bits are
  // clear and all the higher ones are set.
  EXPECT_EQ(set.get_out_layout_mute_mask(), ~uint64_t{0xF});

  AllAudioSrcTracks with_wav;
  with_wav.add_tracks({mov(2), mov(2), wav("s.wav", 2)});
  with_wav.guess_layout();
  // With no dual stereo there is no remapping either: the second track keeps its default mask.
  EXPECT_EQ(with_wav.array_tracks()[1]->get_enabled_user_channel_mask(0), 0x1u);
}

TEST_F(AllAudioSrcTracksTest, VisibleIndexesInsertAndDelete) {
  Track e0 = mov(2), e1 = mov(2), w0 = wav("a.wav"), w1 = wav("b.wav"), w2 = wav("c.wav");
  AllAudioSrcTracks set;
  set.add_tracks({e0, e1});
  EXPECT_EQ(set.get_index_intern_first_after_embeded(), 2);

  // Inserting at visible 0 goes right after the embedded tracks, keeping the order.
  set.insert_wav_tracks({w0, w1}, 0);
  EXPECT_EQ(set.array_tracks(), (std::vector<Track>{e0, e1, w0, w1}));
  // Nothing is hidden yet, so visible 3 is also internal 3, the place of w1, and w2 goes in before
  // it.
  set.insert_wav_tracks({w2}, 3);
  EXPECT_EQ(set.array_tracks(), (std::vector<Track>{e0, e1, w0, w2, w1}));
  EXPECT_EQ(set.get_nb_ext_wav_files(), 3u);

  // A hidden embedded track has no visible position.
  set.delete_track_at_index(0);
  EXPECT_EQ(set.array_tracks().size(), 5u);
  EXPECT_TRUE(e0->is_embeded_hidden());
  struct Case {
    int64_t visible, intern;
  };
  // The list is e0 (hidden), e1, w0, w2, w1. Visible positions skip e0, so 0 gives internal 1 and
  // 3 gives internal 4; with four visible tracks, 4 is already past the end and gives -1, as
  // negative input does.
  for (const Case c : {Case{-1, -1}, Case{0, 1}, Case{1, 2}, Case{3, 4}, Case{4, -1}, Case{99, -1}}) {
    EXPECT_EQ(set.index_visible_track_to_intern_num(c.visible), c.intern) << c.visible;
  }
  // Visible 0 is now e1: hidden as well, never removed.
  set.delete_track_at_index(0);
  EXPECT_TRUE(e1->is_embeded_hidden());
  // Visible 0 is now the first WAV: removed.
  set.delete_track_at_index(0);
  EXPECT_EQ(set.array_tracks(), (std::vector<Track>{e0, e1, w2, w1}));
  // Only w2 and w1 are visible now, so 2 is one past the last: the call logs and removes nothing.
  const std::string log = captured_log([&] { set.delete_track_at_index(2); });
  EXPECT_NE(log.find("Can't find track to delete"), std::string::npos);

  // With every embedded track hidden, visible 0 is the first WAV and inserting there
  // still lands after the embedded tracks.
  Track w3 = wav("d.wav");
  set.insert_wav_tracks({w3}, 0);
  EXPECT_EQ(set.array_tracks(), (std::vector<Track>{e0, e1, w3, w2, w1}));
  // A position of -1 appends at the end. The handle to w0, removed from the set earlier, can be
  // inserted again.
  set.insert_wav_tracks({w0}, -1);
  EXPECT_EQ(set.array_tracks().back(), w0);

  set.show_hidden_embed_tracks();
  EXPECT_FALSE(e0->is_embeded_hidden());
  EXPECT_EQ(set.index_visible_track_to_intern_num(0), 0);
  set.delete_all_tracks();
  EXPECT_TRUE(set.array_tracks().empty());
  set.insert_wav_tracks({w0}, 0);  // an empty set appends
  EXPECT_EQ(set.array_tracks(), std::vector<Track>{w0});
}

TEST_F(AllAudioSrcTracksTest, CountsMasksAndRender) {
  Track e0 = mov(2), e1 = aac(), e2 = mov(1), w0 = wav("x_ls.wav"), w1 = wav("s.wav", 2);
  AllAudioSrcTracks set;
  set.add_tracks({e0, e1, e2});
  set.add_track(w0);
  set.add_track(w1);
  set.set_out_layout(AUDIO_LAYOUT_5_1);
  EXPECT_EQ(set.get_number_supported_audio_tracks(), 4u);
  EXPECT_EQ(set.get_number_unsupported_audio_tracks(), 1u);
  // The AAC track's two channels are left out: 2 for e0, 1 for e2, 1 for w0 and 2 for w1.
  EXPECT_EQ(set.get_nb_all_tracks_channels(), 2u + 1u + 1u + 2u);
  EXPECT_EQ(set.get_mov_pcm_tracks_for_render(), (std::vector<Track>{e0, e2}));
  EXPECT_EQ(set.get_wav_tracks_for_render(), (std::vector<Track>{w0, w1}));
  // Masks follow track order, one per channel: 1 and 2 for e0, 3 for the mono e2, 0x10 for
  // x_ls.wav, 1 and 2 for s.wav. Joined they make 0x13, the outputs left unmuted below.
  EXPECT_EQ(set.get_mapping_mask_channels_for_src_buffering(), (std::vector<uint64_t>{1, 2, 3, 0x10, 1, 2}));
  EXPECT_EQ(set.get_out_layout_mute_mask(), ~uint64_t{0x13});
  EXPECT_TRUE(set.have_audio_track_assign_for_layout());

  // Hidden and muted tracks leave the render, the buffering masks and the mute mask.
  e2->hide_track_for_mapping();
  // Muting clears the enabled masks of embedded tracks only; the WAV tracks keep theirs.
  set.mute_embed_tracks();
  EXPECT_EQ(e0->get_enabled_user_channels(), 0u);
  EXPECT_EQ(w0->get_enabled_user_channels(), 0x10u);
  // The muted e0 is still in this list and its two channels still count below; only the hidden e2
  // drops out. The masks for buffering lose both.
  EXPECT_EQ(set.get_mov_pcm_tracks_for_render(), std::vector<Track>{e0});
  EXPECT_EQ(set.get_nb_all_tracks_channels(), 2u + 1u + 2u);
  EXPECT_EQ(set.get_mapping_mask_channels_for_src_buffering(), (std::vector<uint64_t>{0x10, 1, 2}));
  // Unchanged although e0 is muted, because s.wav still feeds outputs 1 and 2 and x_ls.wav feeds
  // 0x10.
  EXPECT_EQ(set.get_out_layout_mute_mask(), ~uint64_t{0x13});

  // One stereo track mapped 1 and 2 in 5.1: only outputs 0 and 1 have a source.
  AllAudioSrcTracks one;
  one.add_track(mov(2));
  one.set_out_layout(AUDIO_LAYOUT_5_1);
  EXPECT_EQ(one.get_out_layout_mute_mask(), ~uint64_t{0x3});
  AllAudioSrcTracks none;
  none.add_track(aac());
  // With no supported track no output has a source, so every bit is set.
  EXPECT_EQ(none.get_out_layout_mute_mask(), ~uint64_t{0});
  EXPECT_FALSE(none.have_audio_track_assign_for_layout());

  set.set_start_range(0.5, 1.0);
  // 0.5 s at 48000 Hz is sample 24000. The start reaches each track in the set, the hidden e2 and
  // the unsupported e1 included.
  for (const Track& t : set.array_tracks()) EXPECT_EQ(t->pl_audio_src_track()->range_start_sample, 24000u);
}

TEST_F(AllAudioSrcTracksTest, Texts) {
  AllAudioSrcTracks set;
  EXPECT_TRUE(set.get_embed_audio_info_for_ui().empty());
  set.add_track(wav("s.wav", 2));
  // WAV tracks add nothing to this text, which stays empty until an embedded track is there.
  EXPECT_TRUE(set.get_embed_audio_info_for_ui().empty());
  Track e0 = mov(2, AUDIO_PCM_S24_LE);
  set.add_tracks({e0});
  EXPECT_EQ(set.get_embed_audio_info_for_ui(), std::vector<std::string>{"1 track : Stereo, PCM S24bits LE, 48000 Hz"});
  e0->hide_track_for_mapping();  // hidden tracks still count
  set.add_tracks({mov(2, AUDIO_PCM_S24_LE), mov(2, AUDIO_PCM_S24_LE)});
  // Embedded tracks of one format share a single line with their count. One track of another
  // format, as added next, turns this into a line per track, in set order.
  EXPECT_EQ(set.get_embed_audio_info_for_ui(), std::vector<std::string>{"3 tracks : Stereo, PCM S24bits LE, 48000 Hz"});
  set.add_tracks({mov(1, AUDIO_PCM_S24_LE, 44100), aac()});
  EXPECT_EQ(set.get_embed_audio_info_for_ui(),
            (std::vector<std::string>{"Stereo, PCM S24bits LE, 48000 Hz", "Stereo, PCM S24bits LE, 48000 Hz",
                                      "Stereo, PCM S24bits LE, 48000 Hz", "Mono, PCM S24bits LE, 44100 Hz",
                                      "Stereo, AAC (Unsupported), 48000 Hz"}));

  AllAudioSrcTracks small;
  small.add_track(wav("s.wav", 2));
  small.add_track(aac());
  EXPECT_EQ(small.description(),
            "AllAudioSrcTracks : Layout Cible : Stereo\nTracks :\n(\n    AudioSrcTrack : Demuxer Type : Wav,\n"
            "    AudioSrcTrack : Demuxer Type : Unsupported\n)");
  // 9 is no known layout: the description still comes back, with Unknown as the name, and the
  // error goes to the log. The text is assigned inside the lambda because captured_log returns
  // only the log.
  small.set_out_layout(9);
  std::string text;
  const std::string log = captured_log([&] { text = small.description(); });
  // rfind from position 0 can match only at the start, so this tests the prefix.
  EXPECT_EQ(text.rfind("AllAudioSrcTracks : Layout Cible : Unknown\n", 0), 0u);
  EXPECT_NE(log.find("ERR : Unknown audio channel layout : 9"), std::string::npos);
  EXPECT_STREQ(all_audio_src_tracks_layout_name(AUDIO_LAYOUT_7_1), "7.1 LRCLfeLssRssLrsRrs");
}

}  // namespace
