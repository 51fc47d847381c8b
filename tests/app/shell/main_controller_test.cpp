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
