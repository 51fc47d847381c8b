// The file information panel over movies written by ffmpeg (and, for a size that is not
// a multiple of 4, which ffmpeg refuses to encode, by our own writer): the text of every
// line in each unit, the sound lines, clearing, and where the lines are laid out.
#include "app/views/view_information.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "fixtures/mov_editor.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/harness.h"
#include "platform/ui/window.h"
#include "playback/audio/mov_audio_sources.h"
#include "playback/hap_movie.h"

namespace pelmo::app {
namespace {

using testing::ffmpeg;

// Each test makes small movies with ffmpeg, or patches the atoms of one ffmpeg wrote, then opens
// the result, hands it to the information panel and compares label texts and frames with literal
// values. The panel reads two sources: the movie for the video lines, and the track set for the
// sound lines. Opening a movie empties and refills that shared track set, so external sound has to
// be added after the open and before the refresh. Most tests refresh one panel several times,
// which also shows that lines from the previous movie are replaced.
class Information : public ::testing::Test {
 protected:
  // Runs once before the first fixture object is built, because the window and panel members are
  // created with the fixture and need the UI application to exist by then.
  static void SetUpTestSuite() { testing::ensure_ui_app(); }
  // GTEST_SKIP returns from here and keeps the test body from running, so no test reaches a movie
  // that could not be made.
  void SetUp() override {
    if (!testing::tool_available("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
    window.content_view()->add_subview(panel);
  }

  // Opens a movie as the import does (chunk count from its first frame) with its
  // embedded sound tracks.
  std::shared_ptr<FileToPlay> open(const std::string& path) {
    // The streamed message is evaluated only when the expectation fails, that is when there is an
    // error, so the dereference does not touch an empty value.
    auto file = std::make_shared<FileToPlay>(path);
    EXPECT_FALSE(file->error()) << *file->error();
    file->set_chunk_from_first_frame();
    // The track set belongs to the fixture and outlives a single open. Without this, a second
    // movie in the same test would be listed with the sound tracks of the first, and external
    // files added before the call are dropped too.
    tracks.delete_all_tracks();
    tracks.add_tracks(get_array_mov_audio_tracks(file));
    return file;
  }
  // The argument list is taken by value because the output path is appended to it; ffmpeg expects
  // the output name after the options that apply to it. Callers can therefore reuse their own
  // list.
  std::string movie(const std::string& name, std::vector<std::string> args) {
    const std::string path = dir.file(name);
    args.push_back(path);
    ffmpeg(args);
    return path;
  }
  // Copies the texts out in display order, so that one comparison checks number, order and wording
  // of a group of lines.
  std::vector<std::string> texts(const std::vector<toolkit::ViewLabel*>& labels) {
    std::vector<std::string> out;
    for (auto* l : labels) out.push_back(l->text());
    return out;
  }

  testing::TempDir dir;
  ui::Window window{{500, 800}};
  // The height of 760 is what the layout tests call H: they count positions down from it, so
  // changing it here means changing it there.
  ViewInformation* panel = new ViewInformation({0, 0, 400, 760});
  AllAudioSrcTracks tracks;
};

TEST_F(Information, LinesOfAHapMovie) {
  // 250 frames at 25 a second last exactly 10 seconds, hence the duration 00:00:10:00 with no
  // frames left over.
  auto file = open(movie("clip.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-frames:v", "250",
                                      "-c:v", "hap", "-format", "hap"}));
  panel->set_information_from_file(file.get(), &tracks);

  EXPECT_EQ(panel->ui_src_video_file->filepath(), dir.file("clip.mov"));
  EXPECT_EQ(panel->ui_src_video_file->text(), "clip.mov");
  // The size of the encoded file depends on the ffmpeg build, so the expected number is formatted
  // from the file on disk. The flag matches the unit setting: true here, false after the switch
  // below.
  EXPECT_EQ(panel->ui_filesize->text(),
            "Filesize : " + FileToPlay::size_str(std::filesystem::file_size(dir.file("clip.mov")), true));
  EXPECT_EQ(panel->ui_res->text(), "64 x 48 pixels");
  EXPECT_EQ(panel->ui_multiple_4->text(), "Multiple of 4 resolution : Yes");
  EXPECT_TRUE(panel->ui_arr_view_crop_box.empty());
  EXPECT_EQ(panel->ui_duration->text(), "00:00:10:00 (250 frames)");
  EXPECT_EQ(panel->ui_fps->text(), "25.00 fps");
  EXPECT_EQ(panel->ui_timecode->text(), "Timecode : NA");
  EXPECT_EQ(panel->ui_codec->text(), "HAP (1 chunk)");
  EXPECT_EQ(panel->ui_alpha->text(), "Alpha : No");
  // The bitrate also follows from the encoded size, so only its form is checked: a whole number
  // without prefix, or two decimals with k, M or G.
  EXPECT_TRUE(std::regex_match(panel->ui_bitrate->text(),
                               std::regex(R"(Bitrate : (\d+ |\d+\.\d\d [kMG])bits/s)")))
      << panel->ui_bitrate->text();
  // 16 x 12 blocks of 8 bytes, 8 bits, 25 frames a second.
  EXPECT_EQ(panel->ui_bitrate_gpu->text(), "GPU Bandwidth : 307.20 kbits/s");
  EXPECT_TRUE(panel->ui_lab_title_audio_embeded->is_hidden());
  EXPECT_TRUE(panel->ui_lab_title_audio_external->is_hidden());

  // The units change at the next refresh.
  panel->set_ui_bitrate_unit_bits(false);
  // Three separate switches: the bitrate, the GPU bandwidth and the file size each keep a unit of
  // their own.
  panel->set_ui_bandwidth_gpu_unit_bits(false);
  panel->set_ui_filesize_unit_ki(false);
  EXPECT_EQ(panel->ui_bitrate_gpu->text(), "GPU Bandwidth : 307.20 kbits/s");
  panel->set_information_from_file(file.get(), &tracks);
  // The same rate in bytes: 307200 bits / 8 = 38400 bytes a second, shown with a decimal k as
  // 38.40.
  EXPECT_EQ(panel->ui_bitrate_gpu->text(), "GPU Bandwidth : 38.40 kB/s");
  EXPECT_TRUE(std::regex_match(panel->ui_bitrate->text(), std::regex(R"(Bitrate : (\d+ |\d+\.\d\d [kMG])B/s)")))
      << panel->ui_bitrate->text();
  EXPECT_EQ(panel->ui_filesize->text(),
            "Filesize : " + FileToPlay::size_str(std::filesystem::file_size(dir.file("clip.mov")), false));
}

// Covers the codec name with its chunk count, singular and plural of chunk and frame, fractional
// rates, and timecodes with and without drop frame.
TEST_F(Information, CodecsRatesTimecodesAndSizes) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* codec;
    // The last field counts frames, not hundredths: 110 frames at 50 a second are 2 seconds and 10
    // frames, written 00:00:02:10.
    const char* duration;
    const char* fps;
    // A drop-frame start is shown with semicolons throughout, although ffmpeg is given one only
    // before the frames; a non-drop start keeps its colons.
    const char* timecode;
    // Blocks x bytes x 8 bits x rate. HAPQ: 32 x 16 blocks of 16 bytes at 25 give 1638400, shown
    // as 1.64 M. HAPA: 16 x 12 blocks of 16 bytes at 30000/1001 give about 736543. HAP: 16 x 12
    // blocks of 8 bytes at 50 give 614400.
    const char* gpu_bits;
  } cases[] = {
      {"hapq_chunks.mov",
       {"-f", "lavfi", "-i", "testsrc2=s=128x64:r=25", "-frames:v", "1", "-c:v", "hap", "-format", "hap_q",
        "-chunks", "4"},
       "HAPQ (4 chunks)", "00:00:00:01 (1 frame)", "25.00 fps", "Timecode : NA",
       "GPU Bandwidth : 1.64 Mbits/s"},
      {"alpha_tc.mov",
       {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=30000/1001", "-frames:v", "3", "-timecode", "01:00:00;02",
        "-pix_fmt", "rgba", "-c:v", "hap", "-format", "hap_alpha"},
       "HAPA (1 chunk)", "00:00:00:03 (3 frames)", "29.97 fps", "Start timecode : 01;00;00;02",
       "GPU Bandwidth : 736.54 kbits/s"},
      {"ndf_tc.mov",
       {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=50", "-frames:v", "110", "-timecode", "10:20:30:40", "-c:v",
        "hap"},
       "HAP (1 chunk)", "00:00:02:10 (110 frames)", "50.00 fps", "Start timecode : 10:20:30:40",
       "GPU Bandwidth : 614.40 kbits/s"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto file = open(movie(c.name, c.args));
    // The panel is not cleared between cases, so a line that failed to refresh would still show
    // the text of the case before.
    panel->set_information_from_file(file.get(), &tracks);
    EXPECT_EQ(panel->ui_codec->text(), c.codec);
    EXPECT_EQ(panel->ui_duration->text(), c.duration);
    EXPECT_EQ(panel->ui_fps->text(), c.fps);
    EXPECT_EQ(panel->ui_timecode->text(), c.timecode);
    EXPECT_EQ(panel->ui_bitrate_gpu->text(), c.gpu_bits);
  }
}

TEST_F(Information, VariableRateAndSizeNotAMultipleOf4) {
  // The first ten frames are 1/25 s apart; from frame 10 on the time is doubled, so frame 9 is at
  // 0.36 s, frame 10 at 0.80 s and frame 11 at 0.88 s. The vfr mode keeps these gaps instead of
  // filling them with repeated frames.
  auto vfr = open(movie("vfr.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-frames:v", "20", "-vf",
                                    "setpts='if(lt(N,10),N,N*2)/25/TB'", "-fps_mode", "vfr", "-c:v", "hap"}));
  panel->set_information_from_file(vfr.get(), &tracks);
  // The number itself is left open; what matters is two decimals and the note that the rate
  // varies.
  EXPECT_TRUE(std::regex_match(panel->ui_fps->text(), std::regex(R"(\d+\.\d\d fps \(Variable Fps\))")))
      << panel->ui_fps->text();

  // ffmpeg encodes HAP only at sizes that are multiples of 4.
  write_hap_movie(dir.file("odd.mov"), testing::kHapVariants[0], 66, 48, 2, 1);
  auto odd = open(dir.file("odd.mov"));
  panel->set_information_from_file(odd.get(), &tracks);
  EXPECT_EQ(panel->ui_res->text(), "66 x 48 pixels");
  EXPECT_EQ(panel->ui_multiple_4->text(), "Multiple of 4 resolution : No");
}

TEST_F(Information, CropBoxMetadataLines) {
  const std::string path =
      movie("crop.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-frames:v", "2", "-c:v", "hap"});
  // The crop box is added to the finished file, inside the user data of its moov atom, so this has
  // to happen before the movie is opened. The last four values are the window, 48 x 32, and its
  // origin, 8 x 4.
  testing::mov_patch_append_to_moov(path, testing::mov_atom("udta", testing::mov_pely(1, 0, 1, 48, 32, 8, 4)));
  auto file = open(path);
  panel->set_information_from_file(file.get(), &tracks);
  // The group is one heading and two indented lines; the heading ends in a space, which the
  // comparison includes.
  EXPECT_EQ(texts(panel->ui_arr_view_crop_box),
            (std::vector<std::string>{"Crop Box Metadata : ", "   Display window : 48 x 32 px",
                                      "   Origin file data (Top Left) : 8 x 4 px"}));
  // A movie without metadata removes them.
  auto plain = open(movie("plain.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-frames:v", "2", "-c:v", "hap"}));
  panel->set_information_from_file(plain.get(), &tracks);
  EXPECT_TRUE(panel->ui_arr_view_crop_box.empty());
}

// A movie shown otherwise than its frames are (non-square pixels, a turned track) says how
// under its picture size, as ffprobe reads it: the track header's size is the size before
// its matrix turns the picture. The lines after them move down; a plain movie removes them.
TEST_F(Information, PixelAspectAndRotationLines) {
  // The square-pixel source is used twice: edited in the cases below, and unedited at the end,
  // where the extra lines must go away.
  const std::string path =
      movie("plain.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-frames:v", "2", "-c:v", "hap"});
  // The filter changes the pixel shape, not the frames: they stay 64 wide, and 64 x 21 / 16 = 84
  // is the width to display.
  const std::string sar = movie("sar.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-frames:v", "2", "-vf",
                                            "setsar=21/16", "-c:v", "hap"});
  const std::string pasp = "Pixel aspect : 21:16";
  struct Case {
    const char* name;
    std::string source;
    uint16_t width, height;  // the track header's; 0 leaves it
    int32_t b, c;            // the matrix's quarter turn; 0 leaves it
    std::vector<std::string> lines;
  };
  // Two ways lead to the same aspect: ffmpeg's own marking, or a track header 84 wide over frames
  // 64 wide, since 84/64 = 21/16. The matrix values are 16.16 fixed point, so 0x10000 is 1. A
  // quarter turn swaps the sides after the aspect is applied: 84 x 48 becomes 48 x 84.
  const Case cases[] = {
      {"ffmpeg's anamorphic movie", sar, 0, 0, 0, 0, {pasp, "Display size : 84 x 48 pixels"}},
      {"anamorphic by its track header", path, 84, 48, 0, 0, {pasp, "Display size : 84 x 48 pixels"}},
      {"turned a quarter left", path, 0, 0, -0x10000, 0x10000,
       {"Rotation : 270 degrees clockwise", "Display size : 48 x 64 pixels"}},
      {"turned a quarter right", path, 0, 0, 0x10000, -0x10000,
       {"Rotation : 90 degrees clockwise", "Display size : 48 x 64 pixels"}},
      {"anamorphic and turned", sar, 0, 0, 0x10000, -0x10000,
       {pasp, "Rotation : 90 degrees clockwise", "Display size : 48 x 84 pixels"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from its source and writes the result under another name, so the
    // edits of one case do not carry over into the next.
    testing::MovEdit edit(c.source);
    if (c.width) edit.set_track_size("vide", c.width, c.height);
    // b alone decides whether the matrix is replaced; the turned cases set b and c together with
    // opposite signs, and the zeros around them complete the quarter turn.
    if (c.b) edit.set_track_matrix("vide", 0, c.b, c.c, 0);
    edit.write(dir.file("shown.mov"));
    auto file = open(dir.file("shown.mov"));
    panel->set_information_from_file(file.get(), &tracks);
    // The size line keeps the size of the stored frames in every case; aspect and rotation show up
    // only in the lines below it.
    EXPECT_EQ(panel->ui_res->text(), "64 x 48 pixels");
    EXPECT_EQ(texts(panel->ui_arr_view_display), c.lines);
  }
  auto wide = open(sar);
  panel->set_information_from_file(wide.get(), &tracks);
  const double H = 760;
  // The two extra lines take the places 195 and 220 below the top, 25 apart, and push the duration
  // from 195 to 245.
  EXPECT_EQ(panel->ui_arr_view_display[0]->frame().y, H - 195);
  EXPECT_EQ(panel->ui_arr_view_display[1]->frame().y, H - 220);
  EXPECT_EQ(panel->ui_duration->frame().y, H - 245);

  auto plain = open(path);
  panel->set_information_from_file(plain.get(), &tracks);
  EXPECT_TRUE(panel->ui_arr_view_display.empty());
  // With the extra lines gone the duration moves back up, so the layout is computed anew at each
  // refresh and does not add to earlier offsets.
  EXPECT_EQ(panel->ui_duration->frame().y, H - 195);
}

// The tracks left out are named under the video lines: the video tracks other than the one
// shown (the first enabled one) and the disabled sound tracks, which are not played.
TEST_F(Information, TracksLeftOutLines) {
  // The maps put the second input first: video track 1 is the 32 x 16 picture and track 2 the 64 x
  // 48 one, so the size line tells which track is shown. The sample rates, 48000 then 44100, tell
  // the sound tracks apart in the same way.
  const std::string path = movie(
      "tracks.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-f", "lavfi", "-i", "testsrc2=s=32x16:r=25",
                     "-f", "lavfi", "-i", "sine=sample_rate=48000", "-f", "lavfi", "-i", "sine=sample_rate=44100",
                     "-frames:v", "3", "-t", "0.12", "-map", "1:v", "-map", "0:v", "-map", "2:a", "-map", "3:a",
                     "-c:v", "hap", "-c:a", "pcm_s16le"});
  struct Case {
    const char* name;
    // Indexed by position among the tracks of the same kind, from 0, while the panel's texts count
    // from 1.
    std::vector<bool> video_enabled, sound_enabled;
    const char* size;
    std::vector<std::string> left_out;
    std::vector<std::string> sound;
  };
  // A track left out while enabled is just "not shown"; a disabled one says so as well. With no
  // enabled video track the first is shown anyway and is not listed, while disabled sound has no
  // such fallback and leaves the sound list empty.
  const Case cases[] = {
      {"first of each enabled", {true, true}, {true, true}, "32 x 16 pixels", {"Video track 2 : not shown"},
       {"Mono, PCM S16bits LE, 48000 Hz", "Mono, PCM S16bits LE, 44100 Hz"}},
      {"first video track disabled", {false, true}, {true, false}, "64 x 48 pixels",
       {"Video track 1 : disabled, not shown", "Audio track 2 : disabled, not played"},
       {"1 track : Mono, PCM S16bits LE, 48000 Hz"}},
      {"every track disabled: the first video track is shown", {false, false}, {false, false}, "32 x 16 pixels",
       {"Video track 2 : disabled, not shown", "Audio track 1 : disabled, not played",
        "Audio track 2 : disabled, not played"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::MovEdit edit(path);
    // Both flags are written in each case, so the result does not depend on which tracks ffmpeg
    // enabled.
    for (size_t k = 0; k < 2; ++k) edit.set_track_enabled("vide", c.video_enabled[k], k);
    for (size_t k = 0; k < 2; ++k) edit.set_track_enabled("soun", c.sound_enabled[k], k);
    edit.write(dir.file("edited.mov"));
    auto file = open(dir.file("edited.mov"));
    panel->set_information_from_file(file.get(), &tracks);
    EXPECT_EQ(panel->ui_res->text(), c.size);
    EXPECT_EQ(texts(panel->ui_arr_view_left_out), c.left_out);
    EXPECT_EQ(texts(panel->ui_arr_audio_view_embeded), c.sound);
    // One of the two video tracks is left out in every case, so the warning stays the same;
    // disabled sound tracks add none.
    EXPECT_EQ(file->get_mov_parser_warning(), std::vector<std::string>{"1 video track ignored"});
    // The first of these lines follows the GPU bandwidth at the plain step of 25, without the 5
    // extra points that a new section title gets.
    EXPECT_EQ(panel->ui_arr_view_left_out[0]->frame().y, panel->ui_bitrate_gpu->frame().y - 25);
  }
}

TEST_F(Information, EmbeddedAndExternalSoundLines) {
  // Two alike stereo tracks, then one more in another format.
  const std::vector<std::string> video = {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-f", "lavfi",
                                          "-i", "sine=f=440:sample_rate=48000", "-frames:v", "5", "-t",
                                          "0.2", "-c:v", "hap", "-ac", "2", "-c:a", "pcm_s16le"};
  auto args = video;
  // ffmpeg enables only the first sound track unless each is marked default.
  args.insert(args.end(), {"-map", "0:v", "-map", "1:a", "-map", "1:a", "-disposition:a", "default"});
  auto two = open(movie("two_tracks.mov", args));
  panel->set_information_from_file(two.get(), &tracks);
  EXPECT_FALSE(panel->ui_lab_title_audio_embeded->is_hidden());
  // Tracks of one format are merged into a single line with their count; the mixed movie further
  // down gets a line per track and no count.
  EXPECT_EQ(texts(panel->ui_arr_audio_view_embeded),
            std::vector<std::string>{"2 tracks : Stereo, PCM S16bits LE, 48000 Hz"});
  EXPECT_TRUE(panel->ui_lab_title_audio_external->is_hidden());

  // The options with a stream index give the two sound tracks different sample formats and channel
  // counts, so they cannot be merged.
  args = {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-f", "lavfi", "-i", "sine=f=440:sample_rate=48000",
          "-f", "lavfi", "-i", "sine=f=220:sample_rate=44100", "-frames:v", "5", "-t", "0.2", "-c:v", "hap",
          "-map", "0:v", "-map", "1:a", "-map", "2:a", "-c:a:0", "pcm_s16le", "-ac:a:0", "1",
          "-c:a:1", "pcm_s24le", "-ac:a:1", "2", "-disposition:a", "default"};
  auto mixed = open(movie("mixed_tracks.mov", args));

  // Two external WAV files after the embedded tracks.
  ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=48000", "-t", "0.1", "-ac", "1", "-c:a", "pcm_s16le",
          dir.file("voice.wav")});
  // The space and the extra dot in the name check that the link keeps the whole path.
  ffmpeg({"-f", "lavfi", "-i", "sine=sample_rate=96000", "-t", "0.1", "-ac", "6", "-c:a", "pcm_s24le",
          dir.file("music 5.1.wav")});
  // Added after the open above, which empties the track set; the set then holds the two embedded
  // tracks and these two files.
  for (const char* name : {"voice.wav", "music 5.1.wav"}) {
    auto track = AudioSrcTrack::init_with_wav_filepath(dir.file(name));
    ASSERT_FALSE(track->error()) << *track->error();
    tracks.add_track(track);
  }
  panel->set_information_from_file(mixed.get(), &tracks);
  EXPECT_EQ(texts(panel->ui_arr_audio_view_embeded),
            (std::vector<std::string>{"Mono, PCM S16bits LE, 48000 Hz", "Stereo, PCM S24bits LE, 44100 Hz"}));
  EXPECT_FALSE(panel->ui_lab_title_audio_external->is_hidden());
  const auto& ext = panel->ui_arr_audio_view_external;
  // Each external file takes two entries, its link and then its description, so links are at 0 and
  // 2. The assertion stops the test before a shorter list is indexed.
  ASSERT_EQ(ext.size(), 4u);
  auto* link1 = dynamic_cast<toolkit::ViewFileLink2*>(ext[0]);
  auto* link2 = dynamic_cast<toolkit::ViewFileLink2*>(ext[2]);
  ASSERT_TRUE(link1 && link2);
  EXPECT_EQ(link1->filepath(), dir.file("voice.wav"));
  EXPECT_EQ(link2->filepath(), dir.file("music 5.1.wav"));
  EXPECT_EQ(dynamic_cast<toolkit::ViewLabel*>(ext[1])->text(), "Mono, PCM S16bits LE, 48000 Hz");
  // One and two channels are named Mono and Stereo; six are given as a number.
  EXPECT_EQ(dynamic_cast<toolkit::ViewLabel*>(ext[3])->text(), "6 channels, PCM S24bits LE, 96000 Hz");

  // Without a track set the sound lines go.
  panel->set_information_from_file(mixed.get(), nullptr);
  // The movie still has its embedded tracks, yet their lines go too: the panel takes the sound
  // lines from the track set, not from the file.
  EXPECT_TRUE(panel->ui_arr_audio_view_embeded.empty());
  EXPECT_TRUE(panel->ui_arr_audio_view_external.empty());
  EXPECT_TRUE(panel->ui_lab_title_audio_embeded->is_hidden());
  EXPECT_TRUE(panel->ui_lab_title_audio_external->is_hidden());
}

TEST_F(Information, NoMovieClearsEveryLine) {
  auto file = open(movie("sound.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-f", "lavfi", "-i",
                                       "sine", "-frames:v", "3", "-t", "0.12", "-c:v", "hap", "-c:a",
                                       "pcm_s16le"}));
  panel->set_information_from_file(file.get(), &tracks);
  // Makes sure there is something to clear; otherwise the checks for empty lists below would pass
  // without proving anything.
  ASSERT_FALSE(panel->ui_arr_audio_view_embeded.empty());
  panel->set_information_from_file(nullptr, &tracks);
  // The track set passed along still holds the movie's sound, but without a movie its lines are
  // not shown either.
  EXPECT_FALSE(panel->ui_src_video_file->filepath());
  for (auto* line : {panel->ui_filesize, panel->ui_res, panel->ui_multiple_4, panel->ui_duration, panel->ui_fps,
                     panel->ui_timecode, panel->ui_codec, panel->ui_alpha, panel->ui_bitrate, panel->ui_bitrate_gpu})
    EXPECT_EQ(line->text(), "");
  EXPECT_TRUE(panel->ui_arr_audio_view_embeded.empty());
  EXPECT_TRUE(panel->ui_lab_title_audio_embeded->is_hidden());
  // The panel's own title is fixed text and survives the clearing.
  EXPECT_EQ(panel->ui_lab_title->text(), "Information");
}

TEST_F(Information, LinesAreLaidOutTopDown) {
  const std::string path = movie("layout.mov", {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=25", "-f", "lavfi",
                                                "-i", "sine", "-frames:v", "3", "-t", "0.12", "-c:v", "hap",
                                                "-c:a", "pcm_s16le"});
  // The crop lines are optional, so having them here checks that everything after them moves down
  // by three lines, 75 points.
  testing::mov_patch_append_to_moov(path, testing::mov_atom("udta", testing::mov_pely(1, 0, 1, 48, 32, 8, 4)));
  auto file = open(path);
  ffmpeg({"-f", "lavfi", "-i", "sine", "-t", "0.1", "-c:a", "pcm_s16le", dir.file("ext.wav")});
  tracks.add_track(AudioSrcTrack::init_with_wav_filepath(dir.file("ext.wav")));
  panel->set_information_from_file(file.get(), &tracks);

  // Bottom edges (y up) from the top of a 760-point panel: 725, then 25 lower each, with 5
  // more after the title, the file size and the GPU bandwidth line.
  const double H = 760;
  // Below the sound the steps differ: the external title is 40 under the last embedded line (475
  // to 515), its first link 30 under the title, and the description the usual 25 under its link.
  struct Case {
    const char* name;
    ui::View* view;
    double y;
  } cases[] = {
      {"title", panel->ui_lab_title, H - 35},
      {"file link", panel->ui_src_video_file, H - 65},
      {"file size", panel->ui_filesize, H - 90},
      {"video", panel->ui_lab_title_video_information, H - 120},
      {"size", panel->ui_res, H - 145},
      {"multiple of 4", panel->ui_multiple_4, H - 170},
      {"crop title", panel->ui_arr_view_crop_box[0], H - 195},
      {"crop origin", panel->ui_arr_view_crop_box[2], H - 245},
      {"duration", panel->ui_duration, H - 270},
      {"fps", panel->ui_fps, H - 295},
      {"timecode", panel->ui_timecode, H - 320},
      {"codec", panel->ui_codec, H - 345},
      {"alpha", panel->ui_alpha, H - 370},
      {"bitrate", panel->ui_bitrate, H - 395},
      {"gpu", panel->ui_bitrate_gpu, H - 420},
      {"audio title", panel->ui_lab_title_audio_embeded, H - 450},
      {"audio line", panel->ui_arr_audio_view_embeded[0], H - 475},
      {"external title", panel->ui_lab_title_audio_external, H - 515},
      {"external link", panel->ui_arr_audio_view_external[0], H - 545},
      {"external description", panel->ui_arr_audio_view_external[1], H - 570},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Lines share one column: 20 from the left and 375 wide, ending 5 points short of the panel's
    // 400.
    EXPECT_EQ(c.view->frame(), (ui::Rect{20, c.y, 375, 20}));
  }
  // The link's text area is as wide as the line, not just as wide as the short file name.
  EXPECT_EQ(panel->ui_src_video_file->text_frame().width, 375);
}

}  // namespace
}  // namespace pelmo::app
