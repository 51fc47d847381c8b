// The audio output control of the main controller, headless on the dummy sound backend:
// device changes, output gain, the chain rebuilt after the mapping panel's changes, and
// the callbacks of the sound library ended with the controller.
#include <cmath>

#include "app/controller/controller_fixture.h"
#include "fixtures/wav_writer.h"
#include "playback/sound/sound_context.h"

namespace pelmo::app::testing {
namespace {

using pelmo::testing::run_for;
using pelmo::testing::run_until;

TEST_F(ControllerTest, FirstDeviceEventIsSilentAndLaterOnesAreShown) {
  desc_ = std::make_unique<MainWindowDescription>(environment());
  MainController& c = controller();
  ASSERT_TRUE(c.audio_monitor());
  // The device scan made while the output was created arrives as the first event.
  ASSERT_TRUE(run_until([&] { return c.first_audio_stream_set; }, 5));
  run_for(0.2);
  EXPECT_FALSE(c.ui_info_error->isShow);

  ui::NotificationCenter::default_center().post(kAudioOutputEvent);
  EXPECT_TRUE(banner_shows(c, "Sound output changed", "New output card : " + c.audio_monitor()->get_out_device_name()));
  EXPECT_TRUE(c.audio_monitor()->have_valid_audio_stream());

  // A change reported by the library itself goes the same way, through the main queue.
  c.ui_info_error->hide_view();
  sound_context_hooks(c.soundio()).on_devices_change();
  EXPECT_FALSE(c.ui_info_error->isShow);
  EXPECT_TRUE(banner_shows(c, "Sound output changed", "New output card : " + c.audio_monitor()->get_out_device_name()));

  // Once the controller stopped listening, changes reach nobody.
  c.ui_info_error->hide_view();
  c.viewWillDisappear();
  sound_context_hooks(c.soundio()).on_devices_change();
  run_for(0.2);
  EXPECT_FALSE(c.ui_info_error->isShow);
}

TEST_F(ControllerTest, DeviceEventPausesPlay) {
  MainController& c = open(60, true);
  c.set_coeff_play(1);
  ui::NotificationCenter::default_center().post(kAudioOutputEvent);
  EXPECT_EQ(c.get_coeff_play(), 0);
  EXPECT_FALSE(c.audio_monitor()->is_bg_process_running());
}

TEST_F(ControllerTest, LostSoundServerPausesAndIsShown) {
  MainController& c = open(60, true);
  c.set_coeff_play(1);
  sound_context_hooks(c.soundio()).on_backend_disconnect(SoundIoErrorBackendDisconnected);
  EXPECT_TRUE(banner_shows(c, "Sound output changed error", "Sound output lost"));
  EXPECT_EQ(c.get_coeff_play(), 0);
}

TEST_F(ControllerTest, ControllerEndsTheSoundCallbacksBeforeTheContext) {
  SoundIo* ctx = nullptr;
  bool destroyed_with_callbacks = true;
  MainControllerEnvironment env = environment();
  env.create_sound_context = [&] { return ctx = sound_context_create(); };
  env.destroy_sound_context = [&](SoundIo* s) {
    destroyed_with_callbacks = static_cast<bool>(sound_context_hooks(s).on_devices_change) ||
                               static_cast<bool>(sound_context_hooks(s).on_backend_disconnect);
    sound_context_destroy(s);
  };
  {
    MainWindowDescription d(env);
    ASSERT_TRUE(ctx);
    // A change on its way to the main queue when the controller goes.
    sound_context_hooks(ctx).on_devices_change();
  }
  EXPECT_FALSE(destroyed_with_callbacks);
  int events = 0;
  auto reg = ui::NotificationCenter::default_center().add_observer(
      this, kAudioOutputEvent, [&](const ui::Notification&) { ++events; });
  run_for(0.2);
  EXPECT_EQ(events, 0);
}

TEST_F(ControllerTest, ListeningWithoutContextIsLogged) {
  MainControllerEnvironment env = environment();
  env.create_sound_context = [] { return static_cast<SoundIo*>(nullptr); };
  MainWindowDescription d(env);
  pelmo::testing::LogCapture log;
  d.controller().start_listen_thread_devices_changed();
  d.controller().stop_listen_thread_devices_changed();
  EXPECT_TRUE(log.contains("Error : can't listen output device (NULL)"));
  EXPECT_TRUE(log.contains("Error : can't stop listen output device (NULL)"));
}

TEST_F(ControllerTest, GainNotificationSetsTheOutputGain) {
  desc_ = std::make_unique<MainWindowDescription>(environment());
  MainController& c = controller();
  ASSERT_TRUE(c.audio_monitor());
  ui::NotificationCenter::default_center().post(kAudioMonitorGain, -6.0f);
  const float at_minus_6 = c.audio_monitor()->get_coeff_gain_ecoute();
  EXPECT_NEAR(at_minus_6, std::pow(10.0f, -6.0f / 20.0f), 1e-3);
  c.viewVolumeMuted();
  EXPECT_EQ(c.audio_monitor()->get_coeff_gain_ecoute(), 0.0f);
  c.viewVolumeGainChanged(0.0f);
  EXPECT_NEAR(c.audio_monitor()->get_coeff_gain_ecoute(), 1.0f, 1e-6);
  // Not a number: nothing changes.
  ui::NotificationCenter::default_center().post(kAudioMonitorGain, std::string("loud"));
  EXPECT_NEAR(c.audio_monitor()->get_coeff_gain_ecoute(), 1.0f, 1e-6);
}

// The dummy backend's output device offering only 2.1, three channels, which the output
// cannot play ("Unsupported Output Channel Count : 3"), until the guard goes.
class ThreeChannelOutputOnly {
 public:
  explicit ThreeChannelOutputOnly(SoundIo* ctx)
      : device_(soundio_get_output_device(ctx, soundio_default_output_device_index(ctx))) {
    if (!device_) return;
    layouts_ = device_->layouts;
    layout_count_ = device_->layout_count;
    for (int i = 0; i < layout_count_; ++i)
      if (layouts_[i].channel_count == 3) {
        device_->layouts = &layouts_[i];
        device_->layout_count = 1;
        break;
      }
  }
  ~ThreeChannelOutputOnly() {
    if (!device_) return;
    device_->layouts = layouts_;
    device_->layout_count = layout_count_;
    soundio_device_unref(device_);
  }
  bool ready() const { return device_ && device_->layout_count == 1; }

 private:
  SoundIoDevice* device_;
  SoundIoChannelLayout* layouts_ = nullptr;
  int layout_count_ = 0;
};

// Start-up found no sound system; the volume is set meanwhile. A device change brings one
// whose output does not open, then a later change opens it: that mixer plays the open
// movie's sound (its peaks reach the meters' ring) at the volume set before it existed.
TEST_F(ControllerTest, MixerMadeByADeviceChangePlaysTheMovieOnceItsOutputOpens) {
  struct Case {
    bool muted;
    float coeff;
  };
  for (const Case& k : {Case{false, std::pow(10.0f, -6.0f / 20.0f)}, Case{true, 0.0f}}) {
    SCOPED_TRACE(k.muted ? "muted" : "at -6 dB");
    MainControllerEnvironment env = environment();
    env.sound_backends = {SoundIoBackendCoreAudio};  // not on this system
    MainController& c = open(env, 250, true);
    ASSERT_FALSE(c.audio_monitor());
    c.viewVolumeGainChanged(-6.0f);
    if (k.muted) c.viewVolumeMuted();

    // The sound system appears: its scan comes to the controller as a device change.
    SoundIo* ctx = c.soundio();
    const SoundIoBackend dummy = SoundIoBackendDummy;
    bool fallback = false;
    ASSERT_EQ(sound_context_connect(ctx, &dummy, 1, &fallback), 0);
    soundio_flush_events(ctx);
    {
      ThreeChannelOutputOnly unplayable(ctx);
      ASSERT_TRUE(unplayable.ready());
      EXPECT_TRUE(banner_shows(c, "Sound output changed error", "Unsupported Output Channel Count : 3"));
      ASSERT_TRUE(c.audio_monitor());
      EXPECT_FALSE(c.audio_monitor()->have_valid_audio_stream());
    }
    ui::NotificationCenter::default_center().post(kAudioOutputEvent);
    AudioMonitor* m = c.audio_monitor();
    ASSERT_TRUE(m);
    ASSERT_TRUE(m->have_valid_audio_stream());
    EXPECT_FLOAT_EQ(m->get_coeff_gain_ecoute(), k.coeff);

    c.set_coeff_play(1);
    ASSERT_TRUE(m->is_bg_process_running());
    float peak = 0;
    EXPECT_TRUE(run_until([&] {
      uint32_t count = 0;
      void* planes[kAudioMonitorMaxChannels] = {};
      audio_planar_ring_buffer_read_ptrs(m->dst_peak_ring_buffer(), &count, planes);
      if (count > 0) peak = static_cast<const float*>(planes[0])[0];
      return peak > 0;
    }, 10));
    c.pause_video();
    desc_.reset();
  }
}

TEST_F(ControllerTest, MappingChangesRebuildTheChain) {
  MainController& c = open(60, true);
  ASSERT_TRUE(c.audio_src_buffer()->have_audio_buffering());
  EXPECT_EQ(c.audio_src_buffer()->dst_layout(), c.all_audio_src_tracks()->get_out_layout());

  c.set_coeff_play(1);
  c.PanelAudioMap_LayoutChange(AUDIO_LAYOUT_5_1);
  EXPECT_EQ(c.get_coeff_play(), 0);
  EXPECT_EQ(c.all_audio_src_tracks()->get_out_layout(), AUDIO_LAYOUT_5_1);
  EXPECT_EQ(c.audio_src_buffer()->dst_layout(), AUDIO_LAYOUT_5_1);
  EXPECT_EQ(c.audio_src_buffer()->dst_nb_planes(), 6u);
  // The rebuilt chain plays.
  sound_starts_.clear();
  c.set_coeff_play(1);
  EXPECT_EQ(sound_starts_.size(), 1u);
  EXPECT_TRUE(c.audio_monitor()->is_bg_process_running());

  c.PanelAudioMap_MappingChange();
  EXPECT_EQ(c.get_coeff_play(), 0);
  EXPECT_FALSE(c.audio_monitor()->is_bg_process_running());

  // Without its only track (an embedded one is hidden, not dropped) the movie plays silent.
  c.PanelAudioMap_DeleteTrack(0);
  EXPECT_FALSE(c.audio_src_buffer()->have_audio_buffering());
  sound_starts_.clear();
  c.set_coeff_play(1);
  EXPECT_TRUE(sound_starts_.empty());
  c.pause_video();
}

TEST_F(ControllerTest, FilesDroppedOnTheMappingPanelAreInsertedWhereShown) {
  MainController& c = open(30, false);
  pelmo::testing::WavFmt fmt;
  fmt.channels = 1;
  for (const char* name : {"a.wav", "b.wav", "c.wav"})
    pelmo::testing::write_bytes(media_.file(name),
                                pelmo::testing::wav_build_simple(fmt, std::vector<uint8_t>(9600, 0)));
  c.PanelAudioMap_DropFiles({media_.file("a.wav"), media_.file("c.wav")}, -1);
  c.PanelAudioMap_DropFiles({media_.file("b.wav")}, 1);
  const auto tracks = c.all_audio_src_tracks()->get_wav_tracks_for_render();
  ASSERT_EQ(tracks.size(), 3u);
  std::vector<std::string> names;
  for (const auto& t : tracks) names.push_back(t->get_filepath());
  EXPECT_EQ(names, (std::vector<std::string>{media_.file("a.wav"), media_.file("b.wav"), media_.file("c.wav")}));
}

}  // namespace
}  // namespace pelmo::app::testing
