// Start-up, the preferences applied to the views, the state saved at quit, the messages
// for the user and the teardown.
#include <chrono>
#include <cstdio>
#include <thread>

#include "app/controller/main_controller.h"
#include "app/shell/window_layout.h"
#include "app/views/video_view_renderer.h"
#include "platform/base/main_queue.h"
#include "platform/base/worker.h"
#include "platform/ui/application.h"
#include "platform/ui/screens.h"
#include "playback/sound/sound_context.h"
#include "settings/ui/settings_bridge.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"

namespace pelmo::app {

MainControllerEnvironment default_main_controller_environment() {
  MainControllerEnvironment env;
  env.create_sound_context = [] { return sound_context_create(); };
  env.destroy_sound_context = [](SoundIo* s) { sound_context_destroy(s); };
  env.create_renderer = [](ViewVideo& view, std::string* error) {
    return create_video_renderer(view, error);
  };
  return env;
}

MainController::MainController(MainControllerEnvironment env) : env_(std::move(env)) {}

MainController::~MainController() {
  *alive_ = false;
  observers_.clear();
  end_sound();
}

void MainController::end_sound() {
  // The sound library may still call back until its context is gone: end that first.
  end_sound_device_callbacks();
  if (panel_audio_meter_) panel_audio_meter_->stop_refresh_meters();
  if (audio_src_buffer_) audio_src_buffer_->stop_bg_audio_cache_thread();
  if (audio_monitor_) audio_monitor_->stop_bg_thread_audio_process();
  audio_monitor_.reset();
  audio_src_buffer_.reset();
  retired_sound_buffers_.clear();  // their rings come from the context
  if (soundio_ && env_.destroy_sound_context) env_.destroy_sound_context(soundio_);
  soundio_ = nullptr;
}

std::unique_ptr<FrameCompressedBuffer> MainController::make_frame_cache() {
  return std::make_unique<FrameCompressedBuffer>(25, 0);
}

void MainController::replace_frame_cache_in_read() {
  reap_retired_readers();
  if (!frame_compressed_buffer_ || !frame_compressed_buffer_->reader_in_read()) return;
  const uint32_t mode = frame_compressed_buffer_->get_play_mode();
  frame_compressed_buffer_->stop_readers();
  retired_frame_caches_.push_back(std::exchange(frame_compressed_buffer_, make_frame_cache()));
  frame_compressed_buffer_->set_new_play_mode(mode);
}

bool MainController::end_reads_at_quit() {
  if (frame_compressed_buffer_) frame_compressed_buffer_->stop_readers();
  if (audio_src_buffer_) audio_src_buffer_->stop_bg_audio_cache_thread();
  // Each stopped reader ends within a step unless its read hangs.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kQuitReadWait);
  while (pelmo::Worker::stopped_blocks_running() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const std::size_t left = pelmo::Worker::stopped_blocks_running();
  if (left == 0) return true;
  toolkit::log_console(toolkit::format_text("%zu read(s) of the storage still hang: the program ends without waiting for them", left));
  return false;
}

void MainController::awakeFromNib() {
  const auto windows = ui::Application::shared().windows();
  main_window_ = windows.empty() ? nullptr : windows.front();
  settings_ = std::make_shared<GlobalSettings>();
  settings_->load_xml_settings(ui::UiScreenList());
  file_play_obj_.reset();
  is_info_display = false;
  is_controls_display = true;
  is_controls_hide_for_full_screen = false;
  current_frame = 0;
  // No frame is decoded before play starts: the cache's workers decode from the first one
  // while the sound starts, and a tick with no frame ready yet holds the picture. Decoding
  // frames first delayed the sound of a heavy movie by as many decodes.
  frame_compressed_buffer_ = make_frame_cache();
  is_k_press = false;
  first_audio_stream_set = false;
  need_in_out_view = false;
  all_audio_src_tracks_ = std::make_unique<AllAudioSrcTracks>();

  soundio_ = env_.create_sound_context ? env_.create_sound_context() : nullptr;
  if (!soundio_) {
    toolkit::log_console("Failed to create soundio : OOM");
    return;
  }
  // Device changes and a lost sound server reach the audio output control on the main queue.
  install_sound_device_callbacks();

  init_ui_start();

  audio_src_buffer_ = AudioSrcBuffer::init_with_soundio(soundio_);
  audio_monitor_ = AudioMonitor::init_with_soundio(
      soundio_, env_.sound_backends.empty() ? nullptr : env_.sound_backends.data(),
      env_.sound_backends.size());
  if (audio_monitor_->error()) {
    display_error("Audio error", *audio_monitor_->error());
    audio_monitor_.reset();
  } else {
    // Played where nobody hears it: the user who hears nothing learns why.
    if (audio_monitor_->is_fallback_output()) display_warning("Audio error", audio_monitor_->fallback_warning());
    audio_monitor_->create_audio_out_stream();
    if (audio_monitor_->error()) {
      display_error("Audio error out stream", *audio_monitor_->error());
      // A stream that failed but claims to be valid cannot be trusted: the monitor goes.
      // With an invalid stream the monitor stays, silent, so that a later change of the
      // sound devices can open the output again.
      if (audio_monitor_->have_valid_audio_stream()) {
        toolkit::log_console("Unknown error during outstream creation");
        audio_monitor_.reset();
      }
    }
  }
  wire_sound_chain();
  update_after_settings_change(true);
  register_notifications();
  update_menu_view();
}

void MainController::set_window_title(const std::string& title) {
  if (auto* w = main_window()) w->set_title(title);
}

void MainController::init_ui_start() {
  ui::Window* window = main_window();
  if (!window) return;
  set_window_title(toolkit::format_text("Pelmo HAP Player : %s", kVersionText));
  ui::View* content = window->content_view();
  content->layer().set_background_color(toolkit::palette::kWindowBackground);
  window->set_content_min_size({300, 300});

  ui_video = new ViewVideo({0, 0, 30, 40});
  ui_video->set_delegate_view(this);
  content->add_subview(ui_video);
  // Tab walks the transport bar's controls from the picture; Escape gives the keys back.
  window->set_home_key_view(ui_video);
  window->set_keyboard_walks_controls(true);
  ui_info_error = new toolkit::ViewInfoError({0, 0, 350, 150});
  content->add_subview(ui_info_error);

  std::string error;
  renderer_ = env_.create_renderer ? env_.create_renderer(*ui_video, &error) : nullptr;
  if (!renderer_) {
    toolkit::log_console("Fail to create metal renderer");
    return;
  }
  // The view draws straight into its window, and asks for the picture again where it must
  // show it another way (exposed, under a view, read back).
  std::weak_ptr<bool> alive = alive_;
  ui_video->set_redraw([this, alive] {
    if (const auto a = alive.lock(); a && *a) redraw_video();
  });
  ui_progress = new ViewProgressBar({0, 0, 30, 18});
  ui_progress->set_delegate_view(this);
  content->add_subview(ui_progress);
  ui_controls = new ViewBottomCtrl({0, 0, 30, 40}, settings_);
  ui_controls->set_delegate_view(this);
  if (ui_controls->ui_btn_volume) ui_controls->ui_btn_volume->set_delegate_view(this);
  content->add_subview(ui_controls);
  ui_in_out_point = new toolkit::ViewInOutPoint({0, 0, 30, 12});
  ui_in_out_point->set_delegate_view(this);
  content->add_subview(ui_in_out_point);
  ui_information = new ViewInformation({0, 0, 30, 40});
  ui_information->set_alpha(0);
  // Hidden, the panel lets the pointer through to the video under it.
  ui_information->set_ignores_pointer(true);
  content->add_subview(ui_information);
  ui_icone = new toolkit::View_SimpleImage({8, 3, 50, 50}, "ICON_PLAYER_100.png");
  content->add_subview(ui_icone);

  const ui::Rect screen = ui::main_screen_frame().value_or(ui::Rect{0, 0, 0, 0});
  const ui::Rect frame = initial_main_window_frame(screen);
  window->set_frame(frame);
  assign_first_responder_video();
  resize_main_win();
  create_audio_panels(screen, frame);
}

void MainController::update_after_settings_change(bool at_start) {
  GlobalSettings& s = *settings_;
  if (at_start && s.ui_remember_windows_view_settings()) {
    if (!s.view_show_controls()) is_controls_display = false;
    if (ui_controls) ui_controls->set_is_loop(s.is_loop_playback());
    frame_compressed_buffer_->set_new_play_mode(s.is_loop_playback() ? 1 : 0);
    if (s.is_panel_audio_meters_visible() && panel_audio_meter_) panel_audio_meter_->order_front();
    if (s.is_panel_audio_mapping_visible() && panel_audio_mapping_) panel_audio_mapping_->order_front();
    if (renderer_) {
      renderer_->set_crop_box_display_mode(s.view_cropbox_display_mode());
      renderer_->set_background_mode(s.view_bg_mode());
      renderer_->set_channel_mode(s.view_channels());
      renderer_->set_alpha_mode(s.view_alpha_mode());
      renderer_->set_scaling_quality(s.view_scaling_quality());
    }
    if (ui_controls && ui_controls->ui_time_spend_total)
      ui_controls->ui_time_spend_total->set_time_mode(s.ui_timemode());
    if (const auto& main = s.main_window_settings(); main && main_window()) {
      if (main->is_full_screen())
        enter_full_screen();
      else if (main->is_valid_pos())
        ui::window_set_frame(*main_window(), main->get_panel_rect());
    }
    if (const auto& meters = s.audio_meters_settings(); meters && meters->is_valid_pos() && panel_audio_meter_) {
      PanelRect r = meters->get_panel_rect();
      r.width = panel_audio_meter_->frame().width;
      ui::window_set_frame(*panel_audio_meter_, r);
    }
    if (const auto& mapping = s.audio_mapping_settings(); mapping && mapping->is_valid_pos() && panel_audio_mapping_)
      ui::window_set_frame(*panel_audio_mapping_, mapping->get_panel_rect());
    resize_main_win();
  }
  if (ui_information) {
    ui_information->set_ui_bitrate_unit_bits(s.ui_bitrate_unit_bits());
    ui_information->set_ui_bandwidth_gpu_unit_bits(s.ui_bandwidth_gpu_unit_bits());
    ui_information->set_ui_filesize_unit_ki(s.ui_filesize_unit_ki());
  }
  refresh_informations();
  if (!s.allow_hide_embed_audio_tracks()) all_audio_src_tracks_->show_hidden_embed_tracks();
  give_tracks_to_mapping_panel();
  if (renderer_) {
    renderer_->set_color_from_settings(renderer_colors_from_settings(s));
    renderer_->set_display_safe_area(s.is_safe_area_visible() ? 1 : 0);
    renderer_->set_display_video_area(s.is_video_area_visible() ? 1 : 0);
    renderer_->set_display_guide_display_area(s.is_display_window_area_visible() ? 1 : 0);
    redraw_video();
  }
}

void MainController::save_settings_at_quit() {
  GlobalSettings& s = *settings_;
  if (renderer_) {
    s.setView_bg_mode(renderer_->get_background_mode());
    s.setView_channels(renderer_->get_channel_mode());
    s.setView_alpha_mode(renderer_->get_alpha_mode());
    s.setView_scaling_quality(renderer_->get_scaling_quality());
    s.setView_cropbox_display_mode(renderer_->get_cropbox_display_mode());
  }
  const ui::UiSettingsWindow main(main_window());
  s.set_main_win_params(&main);
  // Panels that could not be made (no GPU) keep the places the preferences had for them.
  if (panel_audio_meter_) {
    const ui::UiSettingsWindow meters(panel_audio_meter_.get());
    s.set_panel_audio_meter_params(&meters);
  }
  if (panel_audio_mapping_) {
    const ui::UiSettingsWindow mapping(panel_audio_mapping_.get());
    s.set_panel_audio_mapping_params(&mapping);
  }
  if (ui_controls && ui_controls->ui_time_spend_total)
    s.setUi_timemode(ui_controls->ui_time_spend_total->time_mode);
  s.setView_show_controls(is_controls_display);
  if (ui_controls) s.setIs_loop_playback(ui_controls->is_play_loop());
  s.save_xml_settings();
}

void MainController::viewWillDisappear() { unregister_notifications(); }

void MainController::show_message(const char* log_prefix, const std::string& title,
                                  const std::string& content,
                                  void (toolkit::ViewInfoError::*show)()) {
  toolkit::log_console(std::string(log_prefix) + title);
  toolkit::log_console(content);
  std::weak_ptr<bool> alive = alive_;
  post_to_main([this, alive, title, content, show] {
    const auto a = alive.lock();
    if (!a || !*a || !ui_info_error) return;
    // The banner is called through a local: GCC 12's -fsanitize=vptr, given a member
    // function pointer called on a member reached through a lambda's captured `this`,
    // loads `this` only on the virtual-function path and checks an uninitialised
    // pointer on the other, so the sanitized build read a stale stack address there.
    toolkit::ViewInfoError* const banner = ui_info_error;
    banner->set_title(title, content);
    (banner->*show)();
  });
}

void MainController::display_error(const std::string& title, const std::string& content) {
  show_message("ERROR : ", title, content, &toolkit::ViewInfoError::display_error);
}

void MainController::display_info(const std::string& title, const std::string& content) {
  show_message("INFO : ", title, content, &toolkit::ViewInfoError::display_info);
}

void MainController::display_warning(const std::string& title, const std::string& content) {
  show_message("WARNING : ", title, content, &toolkit::ViewInfoError::display_warning);
}

}  // namespace pelmo::app
