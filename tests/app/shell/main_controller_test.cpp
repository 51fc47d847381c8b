// The controller as start-up builds it, headless: no GPU, the dummy sound backend, the
// preferences in a folder of the test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/shell/main_window_description.h"
#include "app/shell/notification_names.h"
#include "app/controller/controller_fixture.h"
#include "fixtures/hap_writer.h"
#include "fixtures/mov_editor.h"
#include "fixtures/mov_writer.h"
#include "fixtures/small_hap_movie.h"
#include "platform/ui/application.h"
#include "platform/ui/harness.h"
#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"

namespace pelmo::app {
namespace {

using namespace pelmo::testing;  // NOLINT: the fixtures



void write_wav(const std::string& path) {
  pelmo::testing::WavFmt fmt;
  fmt.channels = 1;
  pelmo::testing::write_bytes(path, pelmo::testing::wav_build_simple(fmt, std::vector<uint8_t>(9600, 0)));
}

// A video track of three 64 x 32 HAP frames.
MovVideoTrack three_frame_video() {
  MovVideoTrack video;
  video.width = 64;
  video.height = 32;
  for (uint32_t i = 0; i < 3; ++i)
    video.frames.push_back(hap_write_frame({hap_write_texture(hap_test_blocks(64, 32, 8, i), {})}));
  return video;
}

class MainControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pelmo::testing::ensure_ui_app();
    ui::Application::shared().set_quit_function([] {});
    setenv("XDG_CONFIG_HOME", prefs_.path().c_str(), 1);
  }
  std::string prefs_file() const {
    return (prefs_.path() / "PelmoHapEncoder" / "pelmo_hap_player_prefs.xml").string();
  }
  // Runs the main queue until the banner shows `content`.
  static bool banner_shows(MainController& c, const std::string& title, const std::string& content) {
    return pelmo::testing::run_until([&] {
      return c.ui_info_error && c.ui_info_error->isShow && c.ui_info_error->ui_labTitle->text() == title &&
             c.ui_info_error->ui_labContent->text() == content;
    }, 5);
  }
  // A small movie opened in `c`: the one a failed import must leave open.
  std::string open_good_movie(MainController& c) {
    const std::string good = media_.file("good.mov");
    write_small_hap_movie(good, {.width = 64, .height = 32});
    c.try_load_files({good}, -1);
    EXPECT_TRUE(c.file_play_obj());
    return good;
  }
  TempDir prefs_;
  TempDir media_;
};

TEST_F(MainControllerTest, WithoutSoundContextTheWindowStaysEmpty) {
  pelmo::testing::LogCapture log;
  MainControllerEnvironment env = app::testing::headless_environment();
  env.create_sound_context = [] { return static_cast<SoundIo*>(nullptr); };
  MainWindowDescription d(env);
  EXPECT_TRUE(log.contains("Failed to create soundio : OOM"));
  EXPECT_TRUE(d.main_window().content_view()->subviews().empty());
  EXPECT_EQ(ui::NotificationCenter::default_center().observer_count(kOpenFileNotif), 0u);
  EXPECT_FALSE(d.controller().audio_monitor());
  // Quitting still works, and writes nothing the controller did not set up.
  ui::Application::shared().terminate();
}

TEST_F(MainControllerTest, RegisteringTwiceLeavesOneObserverPerName) {
  MainWindowDescription d(app::testing::headless_environment());
  auto& center = ui::NotificationCenter::default_center();
  d.controller().register_notifications();
  d.controller().register_notifications();
  for (const char* name : {kOpenFileNotif, kAppWillTerminate, ui::kWindowWillEnterFullScreen,
                           ui::kWindowWillExitFullScreen, kAudioMonitorGain, kAudioMonitorMuteSoloChanged,
                           kAudioOutputEvent, kAudioBufferSeekEnd})
    EXPECT_EQ(center.observer_count(name), 1u) << name;
  d.controller().viewWillDisappear();
  EXPECT_EQ(center.observer_count(kOpenFileNotif), 0u);
}

TEST_F(MainControllerTest, OpenFileRequestImportsMovieAndWavs) {
  MainWindowDescription d(app::testing::headless_environment());
  MainController& c = d.controller();
  EXPECT_EQ(d.main_window().title(), "Pelmo HAP Player : 2.1.1");
  const std::string a = media_.file("a.mov"), b = media_.file("b.mov"), w = media_.file("c.wav");
  write_small_hap_movie(a, {.width = 64, .height = 32});
  write_small_hap_movie(b, {.width = 32, .height = 32});
  write_wav(w);
  c.try_load_files({a, b, w}, -1);
  ASSERT_TRUE(c.file_play_obj());
  EXPECT_EQ(c.file_play_obj()->get_filepath(), a);
  EXPECT_EQ(d.main_window().title(), "Pelmo HAP Player 2.1.1 : " + a);
  EXPECT_EQ(c.all_audio_src_tracks()->get_nb_ext_wav_files(), 1u);

  // A file handed over by the system arrives as one notification and is imported.
  ui::NotificationCenter::default_center().post(kOpenFileNotif, b);
  EXPECT_EQ(c.file_play_obj()->get_filepath(), b);
  EXPECT_EQ(c.all_audio_src_tracks()->get_nb_ext_wav_files(), 0u);  // the previous movie's sources went
  pelmo::testing::LogCapture log;
  ui::NotificationCenter::default_center().post(kOpenFileNotif);
  EXPECT_TRUE(log.contains("Error : open file nil"));

  // A frame past the movie's end is refused with a log line; the position stays.
  c.refresh_pause_frame(2);
  EXPECT_EQ(c.current_frame, 2u);
  c.refresh_pause_frame(3);
  EXPECT_TRUE(log.contains("Refresh pause frame : invalid frame request : 3"));
  EXPECT_EQ(c.current_frame, 2u);
}

TEST_F(MainControllerTest, FailedImportsKeepThePreviousMovie) {
  MainWindowDescription d(app::testing::headless_environment());
  MainController& c = d.controller();
  const std::string good = open_good_movie(c);
  ASSERT_TRUE(c.file_play_obj());
  const std::string title = d.main_window().title();

  c.try_load_files({media_.file("notes")}, -1);
  EXPECT_TRUE(banner_shows(c, "File Import Error", "Unsupported extension ()"));
  c.try_load_files({media_.file("x.mov"), media_.file("y.txt")}, -1);
  EXPECT_TRUE(banner_shows(c, "File Import Error", "Unsupported extension (txt)"));

  // Damaged movies: cut short, without its movie atom, another codec.
  const std::string cut = media_.file("cut.mov");
  auto bytes = read_file(good);
  bytes.resize(bytes.size() / 3);
  write_file(cut, bytes);
  const std::string no_moov = media_.file("nomoov.mov");
  write_file(no_moov, std::vector<uint8_t>{0, 0, 0, 16, 'm', 'd', 'a', 't', 1, 2, 3, 4, 5, 6, 7, 8});
  const std::string avc = media_.file("avc.mov");
  write_small_hap_movie(avc, {.width = 64, .height = 32, .codec = "avc1"});
  for (const auto& bad : {cut, no_moov, avc}) {
    c.try_load_files({bad, media_.file("never.wav")}, -1);
    EXPECT_TRUE(pelmo::testing::run_until([&] {
      return c.ui_info_error->isShow && c.ui_info_error->ui_labTitle->text() == "File import error";
    }, 5)) << bad;
    EXPECT_FALSE(c.ui_info_error->ui_labContent->text().empty()) << bad;
    EXPECT_EQ(c.file_play_obj()->get_filepath(), good) << bad;
    EXPECT_EQ(d.main_window().title(), title);
  }
}

// A damaged copy of a 640 x 360 movie whose track header and sample description claim
// 65535 x 65535 is refused at import, before anything of that size is allocated, and the
// open movie stays; an honest 4K movie opens.
TEST_F(MainControllerTest, AHeaderClaimingAnotherPictureIsRefusedAtImport) {
  MainWindowDescription d(app::testing::headless_environment());
  MainController& c = d.controller();
  const std::string good = open_good_movie(c);
  ASSERT_TRUE(c.file_play_obj());
  const std::string title = d.main_window().title();

  MovVideoTrack lying;
  lying.width = lying.height = 65535;
  for (uint32_t i = 0; i < 3; ++i)
    lying.frames.push_back(hap_write_frame({hap_write_texture(hap_test_blocks(640, 360, 8, i), {})}));
  MovSpec spec;
  spec.video.push_back(lying);
  const std::string damaged = media_.file("damaged.mov");
  mov_write(damaged, spec);
  c.try_load_files({damaged}, -1);
  EXPECT_TRUE(banner_shows(c, "File import error", "Error read first frame (not a 65535 x 65535 picture)"));
  EXPECT_EQ(c.file_play_obj()->get_filepath(), good);
  EXPECT_EQ(d.main_window().title(), title);

  const std::string large = media_.file("large.mov");
  write_small_hap_movie(large, {.width = 4096, .height = 2160, .frames = 1});
  c.try_load_files({large}, -1);
  ASSERT_TRUE(c.file_play_obj());
  EXPECT_EQ(c.file_play_obj()->get_filepath(), large);
  EXPECT_EQ(c.file_play_obj()->get_width(), 4096u);
  EXPECT_EQ(c.current_frame, 0u);
}

TEST_F(MainControllerTest, WavsNeedAMovieAndTheWarningsComeTogether) {
  MainWindowDescription d(app::testing::headless_environment());
  MainController& c = d.controller();
  const std::string w = media_.file("x_L.wav");
  write_wav(w);
  c.try_load_files({w}, -1);
  EXPECT_TRUE(banner_shows(c, "File import error", "Mov HAP need to be imported before wav files"));

  c.settings()->setWarn_about_codec_hap(true);
  c.settings()->setWarn_about_not_multiple_4(true);
  const std::string m = media_.file("x.mov");
  write_small_hap_movie(m, {.width = 66, .height = 30});
  write_wav(media_.file("x_R.wav"));
  c.settings()->setImport_auto_load_wave_files(true);
  c.try_load_files({m}, -1);
  EXPECT_TRUE(banner_shows(c, "File import Warning", "Codec HAP\nNot multiple 4"));
  // Without sound of its own the movie takes the WAV files named after it, L then R.
  const auto tracks = c.all_audio_src_tracks()->get_wav_tracks_for_render();
  ASSERT_EQ(tracks.size(), 2u);
}

// Each refusal names its own reason: a WAV file whose format is not read, a movie of sound
// alone; a movie sound track of no channels is counted with the unsupported ones.
TEST_F(MainControllerTest, ImportMessagesNameTheirReason) {
  MainWindowDescription d(app::testing::headless_environment());
  MainController& c = d.controller();
  const std::string good = open_good_movie(c);

  WavFmt twelve_bits;
  twelve_bits.bits = 12;
  WavFmt mu_law;
  mu_law.tag = 7;
  mu_law.bits = 8;
  write_bytes(media_.file("twelve.wav"), wav_build_simple(twelve_bits, std::vector<uint8_t>(960, 0)));
  write_bytes(media_.file("mulaw.wav"), wav_build_simple(mu_law, std::vector<uint8_t>(960, 0)));
  MovSpec sound_only;
  MovSoundTrack sound;
  sound.data.assign(48000 / 25 * 4 * 3, 0);
  sound_only.sound.push_back(sound);
  mov_write(media_.file("sound_only.mov"), sound_only);
  const struct {
    std::vector<std::string> files;
    const char* title;
    const char* content;
  } refusals[] = {
      {{media_.file("twelve.wav")}, "Wav file import error", "Audio track error : Unsupported bits per sample : 12"},
      {{media_.file("mulaw.wav")}, "Wav file import error", "Audio track error : Unsupported audio format : mu-law"},
      {{media_.file("sound_only.mov")}, "File import error", "No HAP video track"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.content);
    c.try_load_files(r.files, -1);
    EXPECT_TRUE(banner_shows(c, r.title, r.content)) << c.ui_info_error->ui_labContent->text();
    EXPECT_EQ(c.file_play_obj()->get_filepath(), good);
    EXPECT_EQ(c.all_audio_src_tracks()->get_nb_ext_wav_files(), 0u);
  }

  // A sound track of no channels beside a good one: the movie opens with one track to play
  // and the banner counts the other.
  c.settings()->setWarn_about_unsupported_audio(true);
  MovSpec spec;
  const MovVideoTrack video = three_frame_video();
  spec.video.push_back(video);
  spec.sound.push_back(sound);
  MovSoundTrack silent = sound;
  silent.channels = 0;
  spec.sound.push_back(silent);
  const std::string no_channels = media_.file("no_channels.mov");
  mov_write(no_channels, spec);
  c.try_load_files({no_channels}, -1);
  ASSERT_EQ(c.file_play_obj()->get_filepath(), no_channels);
  EXPECT_TRUE(banner_shows(c, "File import Warning", "1 unsupported audio track"))
      << c.ui_info_error->ui_labContent->text();
  EXPECT_EQ(c.all_audio_src_tracks()->get_number_supported_audio_tracks(), 1u);
}

// What the movie leaves out is told in the banner: a second video track, and an edit list
// at a media rate the player does not apply.
TEST_F(MainControllerTest, TracksAndEditsLeftOutAreTold) {
  MainWindowDescription d(app::testing::headless_environment());
  MainController& c = d.controller();
  MovSpec spec;
  const MovVideoTrack video = three_frame_video();
  spec.video = {video, video};
  const std::string path = media_.file("two_videos.mov");
  mov_write(path, spec);
  c.try_load_files({path}, -1);
  ASSERT_EQ(c.file_play_obj()->get_filepath(), path);
  EXPECT_TRUE(banner_shows(c, "File import Warning", "1 video track ignored")) << c.ui_info_error->ui_labContent->text();

  MovEdit edit(path);
  // A movie header of 1000 units a second, which edit lists count in.
  auto& moov = edit.root_atom("moov").children;
  moov.insert(moov.begin(), mov_node("mvhd", MovBytes{}.be32(0).be32(0).be32(0).be32(1000).be32(120).zeros(80)));
  edit.set_edit_list("vide", {{240, 0, 0x8000}});
  const std::string slow = media_.file("slow.mov");
  edit.write(slow);
  c.try_load_files({slow}, -1);
  ASSERT_EQ(c.file_play_obj()->get_filepath(), slow);
  EXPECT_TRUE(banner_shows(c, "File import Warning",
                           "1 video track ignored\nEdit list with a media rate other than 1 ignored : the whole "
                           "media is played"))
      << c.ui_info_error->ui_labContent->text();
  EXPECT_EQ(c.file_play_obj()->get_duration_f(), 3u);
}

// The files given at launch (a file manager passes them in any order) are one request, as
// a drop of them is: the movie first, then its WAV files; of two movies the first opens.
TEST_F(MainControllerTest, FilesGivenAtLaunchAreOneRequestInAnyOrder) {
  const std::string clip = media_.file("clip.mov"), other = media_.file("other.mov"), wav = media_.file("sound.wav");
  write_small_hap_movie(clip, {.width = 64, .height = 32});
  write_small_hap_movie(other, {.width = 32, .height = 32});
  write_wav(wav);
  const struct {
    std::vector<std::string> files;
    std::string movie;
    uint64_t wavs;
  } launches[] = {
      {{wav, clip}, clip, 1},
      {{clip, wav}, clip, 1},
      {{clip, other}, clip, 0},
      {{other, wav, clip}, other, 1},
  };
  for (const auto& l : launches) {
    SCOPED_TRACE(l.files.front() + " first");
    MainWindowDescription d(app::testing::headless_environment());
    MainController& c = d.controller();
    std::vector<std::string> args = {"pelmo-hap-player"};
    args.insert(args.end(), l.files.begin(), l.files.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ui::Application::shared().deliver_launch_paths(static_cast<int>(args.size()), argv.data());
    ASSERT_TRUE(pelmo::testing::run_until([&] { return c.file_play_obj() != nullptr; }, 10));
    // Whatever else is still queued runs too: a request path by path would open more.
    pelmo::testing::run_until([] { return false; }, 0.3);
    EXPECT_EQ(c.file_play_obj()->get_filepath(), l.movie);
    EXPECT_EQ(c.all_audio_src_tracks()->get_nb_ext_wav_files(), l.wavs);
    EXPECT_FALSE(c.ui_info_error->isShow && c.ui_info_error->ui_labTitle->text() == "File import error")
        << c.ui_info_error->ui_labContent->text();
  }
}

TEST_F(MainControllerTest, QuittingWritesThePreferences) {
  {
    MainWindowDescription d(app::testing::headless_environment());
    d.controller().is_controls_display = false;
    ui::NotificationCenter::default_center().post(kAppWillTerminate);
  }
  std::ifstream in(prefs_file());
  ASSERT_TRUE(in.good());
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("view_show_controls"), std::string::npos);
  MainWindowDescription again(app::testing::headless_environment());
  EXPECT_FALSE(again.controller().settings()->view_show_controls());
}

// Headless there is no GPU, so the meters and mapping panels are never made: quitting must
// keep the places the preferences had for them instead of writing empty ones.
TEST_F(MainControllerTest, QuittingWithoutThePanelsKeepsTheirSavedPlaces) {
  struct Placed : SettingsWindow {
    PanelRect frame() const override { return {40, 60, 144, 500}; }
    bool is_full_screen() const override { return false; }
    bool is_visible() const override { return true; }
  } placed;
  {
    MainWindowDescription d(app::testing::headless_environment());
    ASSERT_EQ(d.controller().panel_audio_meter(), nullptr);
    d.controller().settings()->set_panel_audio_meter_params(&placed);
    d.controller().settings()->set_panel_audio_mapping_params(&placed);
    ui::NotificationCenter::default_center().post(kAppWillTerminate);
  }
  MainWindowDescription again(app::testing::headless_environment());
  for (const auto& panel : {again.controller().settings()->audio_meters_settings(),
                            again.controller().settings()->audio_mapping_settings()}) {
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->get_panel_rect().x, 40);
    EXPECT_EQ(panel->get_panel_rect().height, 500);
    EXPECT_TRUE(panel->is_visible());
  }
}

}  // namespace
}  // namespace pelmo::app
