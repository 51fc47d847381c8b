// MainController: the one controller of the player window. It owns the preferences, the
// playback objects (frame cache, sound sources, mixing buffer, output mixer, renderer,
// the open movie), the sound library context and every view of the main window, and it
// is their delegate. One file per concern: start-up and settings, notifications, layout
// and full screen, file import, and the playback calls the import uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/audio/panel_audio_mapping.h"
#include "app/audio/panel_audio_meter.h"
#include "app/transport/frame_stall.h"
#include "app/transport/key_hold_clock.h"
#include "app/transport/sound_take_up.h"
#include "app/transport_clock/playback_clock.h"
#include "app/views/view_bottom_ctrl.h"
#include "app/views/view_information.h"
#include "app/views/view_progress_bar.h"
#include "app/views/view_video.h"
#include "app/transport/screen_latency.h"
#include "app/transport/sound_stall.h"
#include "platform/ui/media_clock.h"
#include "app/windows/dialog_shortcuts.h"
#include "app/windows/splash_screen_win.h"
#include "platform/ui/menus.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/cache/frame_compressed_buffer.h"
#include "playback/file/file_to_play.h"
#include "playback/renderer/video_renderer.h"
#include "playback/sound/audio_monitor_output.h"
#include "playback/sound/audio_src_buffer.h"
#include "settings/global_settings.h"
#include "settings/panel/dialog_prefs.h"
#include "tasks/hardware/dialog_hardware_information.h"
#include "toolkit/dialogs/base_dialog2.h"
#include "toolkit/dialogs/base_non_modal_dialog.h"
#include "toolkit/controls/view_in_out_point.h"
#include "toolkit/controls/view_info_error.h"
#include "toolkit/controls/view_volume_controls.h"
#include "toolkit/images/view_simple_image.h"

struct SoundIo;

namespace pelmo::app {

inline constexpr const char* kVersionText = "2.1.1";

// What start-up builds on; tests replace the sound context and the renderer.
struct MainControllerEnvironment {
  std::function<SoundIo*()> create_sound_context;  // default: sound_context_create
  std::function<void(SoundIo*)> destroy_sound_context;
  // Null with `error` set when no renderer can be made on the view.
  std::function<std::unique_ptr<VideoRenderer>(ViewVideo&, std::string* error)> create_renderer;
  // Sound backends to try, in order; empty: the default order.
  std::vector<SoundIoBackend> sound_backends;
  // Called by the playback clock each time it showed a frame, with that frame (already
  // the controller's current frame) and the media clock's time. Empty by default.
  std::function<void(uint32_t frame, double media_time)> on_clock_tick;
  // Called each time the sound starts at a frame: the time it starts from, and for a
  // one-frame preview the length of sound played (0 for play). Empty by default.
  std::function<void(double start_time, float preview_seconds)> on_sound_start;
  // video view input: the clock the Space tap is timed with, in seconds.
  std::function<double()> media_time = [] { return ui::media_time_now(); };
};
MainControllerEnvironment default_main_controller_environment();

class MainController : public ui::WindowDelegate,
                       public ViewVideoDelegate,
                       public ViewProgressBarDelegate,
                       public ViewControlsDelegate,
                       public toolkit::ViewInOutPointDelegate,
                       public toolkit::ViewVolumeControlsDelegate,
                       public PanelAudioMapDelegate,
                       public toolkit::BaseNonModalDialogDelegate {
 public:
  explicit MainController(MainControllerEnvironment env = default_main_controller_environment());
  ~MainController() override;
  MainController(const MainController&) = delete;
  MainController& operator=(const MainController&) = delete;

  // ---- start-up, settings, shutdown
  // Start-up: takes the application's first window as the main window.
  void awakeFromNib();
  void init_ui_start();
  void update_after_settings_change(bool at_start);
  void save_settings_at_quit();
  void viewWillDisappear();
  // The teardown's sound steps, in order: the output and the threads that feed it stopped,
  // then the sound library's context destroyed (its own threads with it). The destructor
  // runs them; so does an end of the program that destroys nothing (the display went away).
  // Afterwards nothing plays and no sound thread runs. Main thread; later calls do nothing.
  void end_sound();
  // At the end of the program, once the state is saved: every reader of the movie and its
  // sound (the frame cache's, the pause frame's, the sound source's, the sheets' tasks')
  // asked to stop and given a moment (kQuitReadWait). False when one is still in a read then
  // (a storage that hangs): the program must end without destroying anything, as that read
  // writes into what it was given once it comes back. Main thread.
  bool end_reads_at_quit();
  static constexpr double kQuitReadWait = 0.5;

  // ---- messages for the user, from any thread
  void display_error(const std::string& title, const std::string& content);
  void display_info(const std::string& title, const std::string& content);
  void display_warning(const std::string& title, const std::string& content);

  // ---- notifications
  void register_notifications();
  void unregister_notifications();
  void act_notif_open_file(const ui::Notification& notification);
  void act_notif_enter_full_screen(const ui::Notification& notification);
  void act_notif_exit_full_screen(const ui::Notification& notification);

  // ---- layout and full screen
  void resize_main_win();
  void assign_first_responder_video();
  bool is_full_screen() const;
  void toggle_full_screen();
  void enter_full_screen();
  void exit_full_screen();
  void update_controls_visibility_full_screen();
  // WindowDelegate
  void window_did_resize(ui::Window& window) override;
  void window_will_close(ui::Window& window) override;

  // ---- import
  void try_load_files(const std::vector<std::string>& paths, int64_t index_audio_insert);
  // The banner shows that the sound plays where nobody hears it (no sound server).
  bool banner_shows_output_warning() const;
  void openDocument();
  void refresh_informations();

  // ---- the picture: drawing and the paused frame (main_controller_playback.cpp)
  void refresh_pause_frame(uint32_t frame);
  // Uploads the pause frame and draws it; `decoded_here` when it was decoded on this thread.
  void show_pause_frame(bool decoded_here);
  void refresh_in_out_point_view();
  void redraw_video();
  // Lays out and draws once the video view can present (it cannot before it is shown).
  void draw_when_view_ready(int tries_left = 100);

  // ---- transport and playback clock (main_controller_transport.cpp)
  int32_t get_coeff_play() const;
  void set_coeff_play(int32_t step);
  void pause_video();
  void act_play_pause();
  void set_play_mode(uint32_t mode);
  void start_timer_refresh();
  void invalidate_timer_refresh();
  // One tick of the playback clock, `due_tick` the clock's tick that is due.
  void act_timer_refresh(uint64_t due_tick);
  const PlaybackClock& playback_clock() const { return timer_refresh_play_; }
  void refresh_ui_controls_for_current_f();
  uint32_t get_frame_from(uint32_t frame, int64_t offset);
  void seek_to_frame_by_offset(int64_t offset);
  void seek_to_start();
  void seek_to_end();
  void seek_to_next_f();
  void seek_to_next_10f();
  void seek_to_next_sec();
  void seek_to_prev_f();
  void seek_to_prev_10f();
  void seek_to_prev_sec();
  uint32_t get_last_out_frame_num() const;
  void set_new_in_point(uint32_t frame);
  void set_new_out_point(uint32_t frame);
  void reset_in_point();
  void reset_out_point();
  void refresh_audio_range();
  void act_notif_end_audio_seek();
  void invalidate_timer_stop_after_seek();
  void end_play_at_range_end();
  bool keep_sound_on_pause_ = false;  // a pause at the range's end stops the sound later
  // ViewProgressBarDelegate, ViewControlsDelegate (position), ViewInOutPointDelegate
  void viewProgressClicProgress(std::uint32_t frame) override;
  void viewControlsClicStart() override;
  void viewControlsClicGoToIn() override;
  void viewControlsClicPrevFrame() override;
  void viewControlsClicPrev10Frames() override;
  void viewControlsClicPrevSecond() override;
  void viewControlsClicPlayReverse() override;
  void viewControlsClicPlay() override;
  void viewControlsClicNextFrame() override;
  void viewControlsClicNext10Frames() override;
  void viewControlsClicNextSecond() override;
  void viewControlsClicEnd() override;
  void viewControlsClicGoToOut() override;
  void viewControlsClicPlayMode(std::uint32_t mode) override;
  void viewControlsClicSetIn() override;
  void viewControlsClicSetOut() override;
  void viewControlsClicResetIn() override;
  void viewControlsClicResetOut() override;
  void viewControlsSetNewTimeFrame(std::uint32_t frame) override;
  void viewControlsSetNewTimeFrameOffset(std::int64_t offset) override;
  void viewControlsTimemodeChanged() override;
  void ViewInOutPointDelegate_SetIn(std::int32_t frame) override;
  void ViewInOutPointDelegate_SetOut(std::int32_t frame) override;

  // ---- audio output control (main_controller_audio.cpp)
  void rebuild_audio_processing();
  void audio_monitor_start(bool is_seek);
  // Stops the sound; `drop_queue`: at once, the device's queue dropped (a pause while
  // playing), otherwise after the device played out what it was given.
  void audio_monitor_pause(bool drop_queue = false);
  void act_notif_view_audio_gain_output_changed(const ui::Notification& notification);
  void act_notif_view_audio_mute_solo_changed();
  void start_listen_thread_devices_changed();
  void stop_listen_thread_devices_changed();
  void act_event_audio_out_changed();
  // ViewVolumeControlsDelegate
  void viewVolumeGainChanged(float gain_db) override;
  void viewVolumeMuted() override;
  // PanelAudioMapDelegate
  void PanelAudioMap_LayoutChange(uint32_t layout) override;
  void PanelAudioMap_DeleteTrack(uint32_t row_index) override;
  void PanelAudioMap_MappingChange() override;
  void PanelAudioMap_DropFiles(const std::vector<std::string>& paths, int64_t at_index) override;

  // ---- menus and view commands (main_controller_menus.cpp)
  // Titles, check marks and enabled states of the menu bar, from the current state.
  void update_menu_view();
  // Every item of `items` gets its mark when its position equals `index`.
  static void set_check_for_index(std::int64_t index, const std::vector<ui::MenuItem>& items);
  // Menu actions; those with a tag take the chosen item's tag.
  void act_menu_show_hide_information();
  void act_menu_show_hide_controls();
  void act_menu_show_hide_safe_area();
  void act_menu_show_hide_video_area();
  void act_menu_show_hide_cropbox_display_area();
  void act_menu_cropbox_display_mode(std::int64_t tag);
  void act_menu_bg(std::int64_t tag);
  void act_menu_alpha_mode(std::int64_t tag);
  void act_menu_channels(std::int64_t tag);
  void act_menu_scaling(std::int64_t tag);
  void act_menu_zoom(std::int64_t tag);
  void act_menu_fps_mode(std::int64_t tag);
  void act_menu_center_video();
  void act_menu_audio_meters();
  void act_menu_audio_mapping();
  void act_menu_about();
  // Toggles, also used by the transport bar and the context menu.
  void show_hide_information();
  void show_hide_controls();
  void show_hide_safe_area();
  void show_hide_video_area();
  void show_hide_cropbox_display_area();
  // The "View Parameters" menu, built from the current state, popped up over the video
  // view for a right click on the picture.
  void show_view_context_menu(const ui::MouseEvent& event);
  ui::MenuDesc view_context_menu_desc();
  // The snapshot button's menu.
  ui::MenuDesc snapshot_context_menu_desc();
  void snapshot_current_frame();
  void viewControlsClicInformation() override;
  void viewControlsClicSnapshot() override;
  void viewControlsRightClicSnapshot(const ui::MouseEvent& event) override;
  // The menu-bar items the controller keeps in line, set by the main window description
  // (empty until then: every call on them does nothing).
  ui::MenuItem menu_showHide_info, menu_showHideControls, menu_safeArea, menu_videoArea,
      menu_cropBoxDisplayWindowArea, menu_cropBoxDisplayMode, menu_cropBoxDisplay_VideoData,
      menu_cropBoxDisplay_VideoDataInsideDisplayWindow, menu_bg_black, menu_bg_white, menu_bg_custom_color,
      menu_bg_checkerboard, menu_bg_custom_checkerboard, menu_alpha_premult, menu_alpha_straight,
      menu_channels_rgba, menu_channels_rgb, menu_channels_alpha, menu_scaling_nearest, menu_scaling_linear,
      menu_scaling_bicubic, menu_center_video, menu_zoom_fit, menu_zoom_12_5, menu_zoom_25, menu_zoom_50,
      menu_zoom_100, menu_zoom_200, menu_zoom_400, menu_showHide_AudioMeters, menu_showHide_AudioMapping;
  // The ten interpretation-rate items, by tag; their marks follow the open movie's rate.
  std::vector<ui::MenuItem> menu_fps_items;

  // ---- video view input (main_controller_input.cpp)
  void viewVideoRightClic(const ui::MouseEvent& event) override { show_view_context_menu(event); }
  void viewVideoPressValidKey(const ui::KeyEvent& event) override;
  void viewVideoUpValidKey(const ui::KeyEvent& event) override;
  void ViewVideo_MousePress(ui::Point point) override;
  void ViewVideo_MouseDragged(ui::Point point) override;
  void ViewVideo_MouseRelease(ui::Point point) override;
  void ViewVideo_MiddleMousePress(ui::Point point) override;
  void ViewVideo_MiddleMouseDragged(ui::Point point) override;
  void ViewVideo_MiddleMouseRelease(ui::Point point) override;
  void viewVideoTrackpadMove(const ui::ScrollEvent& event) override;
  void viewVideoTrackpadZoom(const ui::MagnifyEvent& event) override;
  void viewVideoMouseScroll(const ui::ScrollEvent& event) override;
  // The event's window position as a point of the video view (flipped: y down).
  ui::Point get_video_mouse_pix_pos_from_event(const ui::ScrollEvent& event) const;
  ui::Point get_video_mouse_pix_pos_from_event(const ui::MagnifyEvent& event) const;
  ui::Point get_video_mouse_pix_pos_from_event(const ui::MouseEvent& event) const;
  // The video view shows the cursor the renderer asks for (arrow, open or closed hand).
  void update_cursor_if_need();
  // The renderer recomputes its geometry after a zoom or pan, and draws.
  void refresh_scale_factor_pos_video();

  // ---- panels and dialogs of the main window (main_controller_dialogs.cpp)
  // Kept panels: created at the first command, then brought to the front.
  void act_menu_shortcuts();
  void act_menu_hardware_info();
  void act_menu_prefs();
  // Sheets of the main window, one new dialog per command.
  void act_menu_file_test();
  void act_menu_audio_analyse();
  void act_menu_benchmark();
  void act_context_menu_snapshot_params();
  // At quit, before the state is saved: each analysis sheet closes as its Close button
  // does (its running task stopped and waited for, its choices kept in the preferences).
  void close_analysis_sheets();
  // BaseNonModalDialogDelegate: the preferences panel (tag 1) was confirmed or cancelled.
  void BaseNonModalDialogDelegate_CloseOk(std::uint64_t tag) override;
  void BaseNonModalDialogDelegate_CloseCancel(std::uint64_t tag) override;
  DialogShortcuts* dialog_shortcuts() const { return dialog_shortcuts_.get(); }
  tasks::DialogHardwareInformation* dialog_hardware_info() const { return dialog_hardware_info_.get(); }
  prefs::DialogPrefs* dialog_prefs() const { return dialog_prefs_.get(); }
  SplashScreenWin* about_win() const { return about_win_.get(); }
  // The sheet dialogs still open (the one shown first, then those waiting their turn).
  const std::vector<std::unique_ptr<toolkit::BaseDialog2>>& open_sheets() const { return sheets_; }

  // ---- full screen and drops (main_controller_layout.cpp, main_controller_import.cpp)
  void viewControlsClicFullScreen() override { toggle_full_screen(); }
  void viewVideoDoubleClick() override { toggle_full_screen(); }
  void viewVideoDropFile(const std::vector<std::string>& paths) override { try_load_files(paths, -1); }

  // ---- state (plain fields with accessors of the same names)
  bool is_info_display = false;
  bool is_controls_display = true;
  bool is_controls_hide_for_full_screen = false;
  bool is_k_press = false;
  bool need_in_out_view = false;
  bool first_audio_stream_set = false;
  uint32_t current_frame = 0;

  ui::Window* main_window() const { return main_window_.get(); }
  const std::shared_ptr<GlobalSettings>& settings() const { return settings_; }
  const std::shared_ptr<FileToPlay>& file_play_obj() const { return file_play_obj_; }
  FrameCompressedBuffer* frame_compressed_buffer() const { return frame_compressed_buffer_.get(); }
  VideoRenderer* renderer() const { return renderer_.get(); }
  AllAudioSrcTracks* all_audio_src_tracks() const { return all_audio_src_tracks_.get(); }
  AudioMonitor* audio_monitor() const { return audio_monitor_.get(); }
  AudioSrcBuffer* audio_src_buffer() const { return audio_src_buffer_.get(); }
  SoundIo* soundio() const { return soundio_; }

  // The views of the main window, owned by its content view; null until built.
  ViewVideo* ui_video = nullptr;
  ViewProgressBar* ui_progress = nullptr;
  ViewBottomCtrl* ui_controls = nullptr;
  toolkit::ViewInOutPoint* ui_in_out_point = nullptr;
  ViewInformation* ui_information = nullptr;
  toolkit::View_SimpleImage* ui_icone = nullptr;
  toolkit::ViewInfoError* ui_info_error = nullptr;
  // The floating audio panels; null when they could not be made (the meters need a GPU).
  PanelAudioMeter* panel_audio_meter() const { return panel_audio_meter_.get(); }
  PanelAudioMapping* panel_audio_mapping() const { return panel_audio_mapping_.get(); }

 private:
  void show_message(const char* log_prefix, const std::string& title, const std::string& content,
                    void (toolkit::ViewInfoError::*show)());
  void create_audio_panels(const ui::Rect& screen, const ui::Rect& window_frame);
  void give_tracks_to_mapping_panel();
  void set_window_title(const std::string& title);

  MainControllerEnvironment env_;
  ui::WeakRef<ui::Window> main_window_;
  std::shared_ptr<GlobalSettings> settings_;
  std::shared_ptr<FileToPlay> file_play_obj_;
  std::unique_ptr<FrameCompressedBuffer> frame_compressed_buffer_;
  std::unique_ptr<VideoRenderer> renderer_;
  std::unique_ptr<AllAudioSrcTracks> all_audio_src_tracks_;
  std::unique_ptr<AudioSrcBuffer> audio_src_buffer_;
  std::unique_ptr<AudioMonitor> audio_monitor_;
  // The frame caches and sound buffers given up while one of their readers was still in a
  // read that hangs: that read writes into them once it comes back, so they are kept until
  // it has, then destroyed (reap_retired_readers).
  std::vector<std::unique_ptr<FrameCompressedBuffer>> retired_frame_caches_;
  std::vector<std::unique_ptr<AudioSrcBuffer>> retired_sound_buffers_;
  // A new movie, or a new sound reading, never waits for such a read: the cache, or the
  // sound buffer (wired to the output; its caller fills it), is replaced by a new one.
  void replace_frame_cache_in_read();
  // The frame cache of a movie: 25 slots, nothing decoded before play starts.
  static std::unique_ptr<FrameCompressedBuffer> make_frame_cache();
  void replace_sound_buffer_in_read();
  // Maps the sound sources into the sound buffer anew (an error leaves it empty, told) and
  // connects the output to it.
  void fill_sound_buffer();
  void reap_retired_readers();
  SoundIo* soundio_ = nullptr;
  std::unique_ptr<PanelAudioMeter> panel_audio_meter_;
  std::unique_ptr<PanelAudioMapping> panel_audio_mapping_;
  std::vector<ui::NotificationRegistration> observers_;
  // Lives as long as the controller: the banner calls posted from other threads check it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

  // transport and playback clock
  AccessFrame access_frame() const;
  // Starts the sound of a play at `step` from the current frame's time, or from `from`
  // (source seconds) for a run that takes up where the sound before it ended; right after
  // what the device was given last when `after_last_run`.
  void start_sound_for_step(int32_t step, std::optional<double> from = std::nullopt, bool after_last_run = false);
  // A change of step while the sound plays and the new step has sound: the new run takes up
  // where the sound given to the device ends. Answers the frame the picture goes on from;
  // empty when there was nothing to take up (the sound is then still running).
  std::optional<uint32_t> take_up_sound_for_step(int32_t step);
  // The frame whose sound plays at source time `t` at `step`, inside the range, and how far
  // its sound has gone there: the clock's origin lies that much before t is heard.
  SoundFrame sound_frame_at(double t, int32_t step);
  // The frames play runs through now: the in/out range, and whether it loops.
  FrameSpan frame_span() const;
  // When the sound plays, the moment its first sample is heard, less the lead above: the
  // clock's origin.
  std::optional<double> sound_heard_at();
  PlaybackClock timer_refresh_play_;
  bool clock_follows_sound_ = false;  // the sound of this play runs
  double sound_clock_lead_ = 0;       // seconds from the clock's origin to the first sample heard
  // Where a pause left the sound, and the frame then on screen: a play from that frame takes
  // up there. Anything that shows another frame forgets it.
  struct SoundResume {
    double time;
    uint32_t frame;
  };
  std::optional<SoundResume> sound_resume_;
  // A pause drops the sound the device still queued: once the output knows how much, where
  // the sound was heard last becomes the pause's resume, its frame the picture (`tries`
  // left, 5 ms apart).
  void follow_sound_heard(SoundResume given, int tries);
  // A play asked for before that is known waits for it, briefly: it takes up where the sound
  // was heard, not past the sound the pause dropped.
  void await_sound_heard();
  ui::Timer timer_sound_heard_;
  // From a tick to its picture on the screen, measured at each tick: the clock ticks that
  // much before the sound so that the picture appears with it. Kept from play to play.
  void note_screen_latency();
  // A still picture's draw begun at `draw_started` (steady seconds) and handed to the window
  // system since: measured too while paused, so a play on a new path starts measured.
  void note_still_screen_latency(double draw_started);
  ScreenPath screen_path() const;
  ScreenLatency screen_latency_;
  // Ticks with no frame ready hold the picture; one that lasts is told with its cause.
  FrameStallWatch frame_stall_;
  bool report_frame_stall(bool disk_only);
  // When a read found the movie's file or a WAV source's changed on disk: pauses (or keeps
  // paused) and tells the user which; true then.
  bool stop_for_changed_file();
  std::optional<std::string> changed_file_message() const;
  // Whether this tick waits for a sound that stopped; false when the clock does not follow
  // the sound.
  bool sound_stalls();
  SoundStall sound_stall_;
  double last_tick_at_ = 0;  // steady seconds at the start of the last tick that drew
  ui::Timer timer_stop_after_seek_;
  // Where a play at `step` from pause starts: the frame on screen then, the frame its ticks
  // count from and, when it takes up a paused sound, that sound's source time.
  struct PlayStart {
    uint32_t first;  // the frame on screen as play starts
    SoundFrame from;
    std::optional<double> resume;
  };
  PlayStart play_start(int32_t step);
  // Starts play at step `c` from the frame on screen, taking up a paused sound left there.
  void start_play_from_pause(int32_t c);
  // A play started from pause that has shown no new frame yet.
  bool play_begun_ = false;
  // The play runs as started from a pause, with no change of speed since.
  bool play_from_pause_ = false;
  // A change of speed now is one from a pause: the play from a pause has shown no new frame,
  // or less than a frame of its sound has been heard.
  bool change_comes_from_pause();
  // While paused, the frames a play with Space would show first are decoded ahead, shortly
  // after the last move, so that stepping is not slowed by them.
  void schedule_preroll();
  void preroll_play();
  ui::Timer timer_preroll_;

  // audio output control
  void wire_sound_chain();
  // The sound of play from `t` source seconds at `step`, or a one-frame preview.
  void start_sound_at(double t, int32_t step, bool is_seek, bool after_last_run);
  // Source seconds after the last sound of the run the device was given, inside the
  // range; empty without a run of play. Final once the run's feeding stopped.
  std::optional<double> sound_run_end();
  struct SoundRun {
    double start;
    int32_t step;
  };
  std::optional<SoundRun> sound_run_;  // the run of play the mixer plays or last played
  // The output of a run whose sound is in the ring: the mixer, the device, the meters.
  void start_sound_output(double t, int32_t step, bool is_seek, bool after_last_run);
  // A play whose first second of sound was still being read when it started (a slow share,
  // a busy machine): the output and the clock start once it is in the ring, so the picture
  // and the sound start together; told and paused when it has not come in kSoundWait.
  struct AwaitedSound {
    double start;
    int32_t step;
    bool after_last_run;
  };
  std::optional<AwaitedSound> sound_awaited_;
  static constexpr double kSoundWait = 2.5;
  ui::Timer timer_sound_awaited_;
  void act_sound_first_step_ended();
  void act_sound_never_came();
  void forget_awaited_sound();
  // The output mixer reads the mixing buffer's ring in the tracks' layout; the meters read
  // its peaks and give it their masks.
  void connect_audio_monitor_to_chain();
  // The output volume, kept for a mixer made later: gain in dB, and whether it is muted.
  void set_output_gain_db(float db);
  float output_gain_db_ = 0.0f;
  bool output_muted_ = false;
  void install_sound_device_callbacks();
  void end_sound_device_callbacks();
  void act_sound_backend_lost();
  bool devices_listening_ = false;

  // video view input
  // The pointer now, as a point of the video view: for the zoom keys with Option.
  ui::Point video_pointer_position() const;
  double current_media_time() const;
  KeyHoldClock space_hold_;  // times the Space tap
  void zoom_key(bool zoom_in, bool at_pointer);

  // ---- menus, panels and dialogs of the main window
  void set_view_mode(void (VideoRenderer::*set)(uint32_t), uint32_t mode);
  void begin_sheet(std::unique_ptr<toolkit::BaseDialog2> dialog);
  // The sound sources, lent to a dialog that never outlives the controller.
  std::shared_ptr<AllAudioSrcTracks> lent_audio_tracks() const;
  std::unique_ptr<SplashScreenWin> about_win_;
  std::unique_ptr<DialogShortcuts> dialog_shortcuts_;
  std::unique_ptr<tasks::DialogHardwareInformation> dialog_hardware_info_;
  std::unique_ptr<prefs::DialogPrefs> dialog_prefs_;
  std::vector<std::unique_ptr<toolkit::BaseDialog2>> sheets_;
};

}  // namespace pelmo::app
