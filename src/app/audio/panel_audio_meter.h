// The floating panel of peak meters: one meter per channel of the output layout (up to 8)
// over a dB scale from 0 to -48, with a name, a solo and a mute button and a clip lamp per
// channel. While its timer runs it drains the output mixer's peak ring every 0.04 s into
// the meter states and has the GPU renderer draw them. Mute and solo changes are posted as
// "audioMonitorMuteSoloChanged"; the owner then reads the masks.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "app/audio/panel_audio_meter_track_descriptor.h"
#include "app/audio/renderer_audio_meters.h"
#include "app/audio/view_btn_mute_solo.h"
#include "app/shell/notification_names.h"
#include "platform/ui/timer.h"
#include "platform/ui/window.h"
#include "processing/audio/audio_monitor.h"

struct AudioPlanarRingBuffer;

namespace pelmo::toolkit {
class ViewLabel;
}

namespace pelmo::app {

class ViewAudioMeterRedClip;
class ViewGpuAudioMeters;

class PanelAudioMeter : public ui::Window, public ViewMuteSoloDelegate {
 public:
  // The panel, hidden; null (with "Fail to create metal renderer" logged) when its GPU
  // renderer cannot be made.
  static std::unique_ptr<PanelAudioMeter> init_panel();
  ~PanelAudioMeter() override;

  void set_channel_layout(AudioLayout layout, uint64_t disable_mask);
  // Not owned; the output mixer's peak ring (one float plane per output channel).
  void set_src_peak_buf(AudioPlanarRingBuffer* ring);
  void start_timer_refresh();
  void stop_refresh_meters();
  void invalidate_timer_refresh();
  void clear_peak_meter();

  uint64_t get_mute_output_channels() const;
  uint64_t get_no_need_peak_channels() const;
  bool is_in_solo_mode() const;

  void refresh_ui_for_layout();
  void resize_window();
  void refresh_meters();
  void act_timer_refresh();

  // ViewMuteSoloDelegate
  void viewBtnMuteChanged(uint32_t channel) override;
  void viewBtnSoloChanged(uint32_t channel) override;

  // Accessors.
  AudioLayout layout() const { return layout_; }
  uint32_t layout_channel_count() const { return layout_channel_count_; }
  uint64_t nb_channel_display() const { return nb_channel_display_; }
  const MeterDescriptors& arr_tracks_descriptor() const { return descriptors_; }
  const std::array<toolkit::ViewLabel*, 9>& arr_lab_db_values() const { return lab_db_; }
  const std::array<toolkit::ViewLabel*, kMaxMeters>& arr_lab_channels() const { return lab_channels_; }
  const std::array<ViewBtnMuteSolo*, kMaxMeters>& arr_btn_mute() const { return btn_mute_; }
  const std::array<ViewBtnMuteSolo*, kMaxMeters>& arr_btn_solo() const { return btn_solo_; }
  const std::array<ViewAudioMeterRedClip*, kMaxMeters>& arr_red_clip() const { return red_clip_; }
  ViewGpuAudioMeters* ui_gpu_meters() const { return gpu_view_; }
  RendererAudioMeters* metal_renderer() const { return renderer_.get(); }
  bool is_timer_running() const { return timer_refresh_.is_active(); }

 private:
  PanelAudioMeter();
  bool build();

  AudioLayout layout_ = AUDIO_LAYOUT_STEREO;
  uint32_t layout_channel_count_ = 0;
  MeterDescriptors descriptors_{};
  std::array<toolkit::ViewLabel*, 9> lab_db_{};
  std::array<toolkit::ViewLabel*, kMaxMeters> lab_channels_{};
  std::array<ViewBtnMuteSolo*, kMaxMeters> btn_mute_{};
  std::array<ViewBtnMuteSolo*, kMaxMeters> btn_solo_{};
  std::array<ViewAudioMeterRedClip*, kMaxMeters> red_clip_{};
  ViewGpuAudioMeters* gpu_view_ = nullptr;
  std::unique_ptr<RendererAudioMeters> renderer_;
  AudioPlanarRingBuffer* src_peak_ring_buffer_ = nullptr;
  std::vector<void*> plane_ptrs_;
  ui::Timer timer_refresh_;
  uint64_t nb_channel_display_ = 8;
};

}  // namespace pelmo::app
