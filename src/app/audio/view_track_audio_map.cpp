/*
 * Keeps the toggles of a row and the routing of its track in step. The masks are read from the
 * track at construction and in refresh_mapping_from_track; a click travels the other way, from the
 * routing line into the track and then to the delegate. Lines of a track that is not PCM are
 * disabled and get no delegate. The columns are laid out from the right edge, starting from the
 * width the routing lines ask for.
 */
#include "app/audio/view_track_audio_map.h"

#include "app/audio/audio_channel_names.h"
#include "platform/ui/layer.h"
#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/control/control_support.h"
#include "toolkit/text/view_file_link2.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {

ViewTrackAudioMap* ViewTrackAudioMap::init_with_src_track(std::shared_ptr<AudioSrcTrack> track) {
  // Checked ahead of the constructor, which dereferences the track straight away.
  if (!track || track->channels() == 0) {
    toolkit::log_console("Err : invalid channel count (0)");
    return nullptr;
  }
  return new ViewTrackAudioMap(std::move(track));
}

ViewTrackAudioMap::ViewTrackAudioMap(std::shared_ptr<AudioSrcTrack> track)
    : View({0, 0, 100, 40}), src_track_(std::move(track)) {
  // The platform's blue until the owner gives the row its index.
  layer().set_background_color(ui::Color::rgb255(10, 132, 255));

  auto del = toolkit::ViewBtnImage::init_btn({0, 0, 16, 16}, toolkit::ViewBtnImage::ImageNames{"DELETE_01.png"});
  del->set_selector_action(&ViewTrackAudioMap::act_btn_delete, this);
  btn_delete_ = del.release();
  add_subview(btn_delete_);

  src_file_link_ = new toolkit::ViewFileLink2({0, 0, 70, 25}, 0);
  src_file_link_->set_filepath(src_track_->src_filepath());
  add_subview(src_file_link_);

  // The index counts from 0 and the label from 1.
  const uint32_t track_number = src_track_->pl_audio_src_track()->mov_track_index + 1;
  lab_track_num_ = new toolkit::ViewLabel({0, 0, 40, 25}, "Tr " + two_digit_number(track_number), 5);
  lab_track_num_->set_hidden(src_track_->is_external_wav_track());
  add_subview(lab_track_num_);

  const bool is_pcm = src_track_->is_pcm();
  for (uint32_t i = 0; i < src_track_->channels(); ++i) {
    auto* line = new ViewTrackAudioChannelMap({0, 0, 50, 40}, i);
    if (is_pcm) {
      // The mask is loaded before the delegate is attached, so filling the toggles cannot write
      // back into the track.
      line->set_enabled_channel(src_track_->get_enabled_user_channel_mask(i));
      line->set_delegate_view(this);
    } else {
      line->disable_mapping();
    }
    view_channels_.push_back(line);
    add_subview(line);
  }
}

double ViewTrackAudioMap::get_height() const { return src_track_->channels() * 40.0; }

void ViewTrackAudioMap::set_new_layout(AudioLayout layout) {
  for (auto* line : view_channels_) line->set_layout(layout);
  // The number of outputs changes the width of the lines, so everything to their left has to move
  // as well.
  resize_view();
}

void ViewTrackAudioMap::set_visible_index(uint32_t index) {
  // Besides choosing the stripe colour, this index is what act_btn_delete reports, so the owner
  // must keep it current as rows come and go.
  visible_track_index_ = index;
  refresh_bg_color();
}

void ViewTrackAudioMap::refresh_bg_color() {
  layer().set_background_color(visible_track_index_ % 2 == 0 ? ui::Color::rgb255(18, 33, 42)
                                                             : ui::Color::rgb255(15, 28, 36));
}

void ViewTrackAudioMap::hide_delete_btn() { btn_delete_->set_hidden(true); }

void ViewTrackAudioMap::refresh_mapping_from_track() {
  // Toggles of other sources stay off and disabled.
  if (!src_track_->is_pcm()) return;
  for (uint32_t i = 0; i < view_channels_.size(); ++i)
    view_channels_[i]->set_enabled_channel(src_track_->get_enabled_user_channel_mask(i));
}

void ViewTrackAudioMap::act_btn_delete() {
  if (auto* d = delegate_view_.get()) d->ViewAudioMap_DeleteTrack(visible_track_index_);
}

void ViewTrackAudioMap::ViewAudioChannelMap_Channel(uint32_t channel, uint64_t mapping_change) {
  // The track is updated first because ViewAudioMap_MappingChange carries no details: a delegate
  // that looks at the track then finds the new routing.
  src_track_->set_user_audio_mapping(mapping_change, channel);
  if (auto* d = delegate_view_.get()) d->ViewAudioMap_MappingChange();
}

void ViewTrackAudioMap::resize_view() {
  const double w_row = bounds().width, h_row = bounds().height;
  const double w = btn_delete_->frame().width;
  btn_delete_->set_frame({0, h_row - w, w, w});
  const double e = view_channels_.empty() ? 0 : view_channels_.front()->get_expected_width();
  // In a row 400 wide with lines of 119, the lines start at 400 - 5 - 119 = 276. A track label 40
  // wide then starts at 231, and with a 16-point delete button the link gets 231 - 5 - 21 = 205
  // points.
  const double x_ch = w_row - 5 - e;
  double r = x_ch;
  if (!src_track_->is_external_wav_track()) {
    const ui::Rect lab = lab_track_num_->frame();
    const double x = x_ch - (5 + lab.width);
    // Centres the label on the first routing line, whose frame starts at h_row - 40, rather than
    // on the whole row.
    lab_track_num_->set_frame(
        {x, toolkit::round_half_away((40 - lab.height) / 2 + (h_row - 40)), lab.width, lab.height});
    r = x;
  }
  const double link_w = r - 5 - (w + 5);
  // With 5 points or less left over, the link is hidden; it returns when a later resize gives it
  // room.
  if (link_w <= 5) {
    src_file_link_->set_hidden(true);
  } else {
    const double link_h = src_file_link_->frame().height;
    src_file_link_->set_hidden(false);
    src_file_link_->set_frame({w + 5, h_row - 5 - link_h, link_w, link_h});
    src_file_link_->resize_content();
  }
  for (size_t i = 0; i < view_channels_.size(); ++i) {
    // The first channel has the highest y: in a row 80 high, channel 0 is at 40 and channel 1 at
    // 0. The frame is set before resize_view because the line centres its content on its own
    // height.
    view_channels_[i]->set_frame({x_ch, h_row - 40.0 * double(i + 1), e, 40});
    view_channels_[i]->resize_view();
  }
}

}  // namespace pelmo::app
