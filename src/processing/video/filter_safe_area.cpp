// Safe-area guide filter: the action-safe and title-safe outlines.
#include <stdexcept>

#include "processing/video/filter_guide.h"

namespace {

struct SafeAreaPriv {
  float action_margin, title_margin;
  GuideColor action, title;
  bool in_place;
  VideoFrame* work;  // the copy drawn on, without in_place
};

// What the record holds; the record itself goes with the builder or the filter.
void release(SafeAreaPriv& p) {
  video_frame_free(&p.work);
}

}  // namespace

VideoFilter* filter_safe_area_create(const SafeAreaFilterParams& params) {
  VideoFilterBuilder<SafeAreaPriv, release> b(VIDEO_FILTER_SAFE_AREA, 1);
  SafeAreaPriv* priv = &b.priv();
  priv->action_margin = params.action_margin;
  priv->title_margin = params.title_margin;
  priv->action = guide_color_make(params.action_color);
  priv->title = guide_color_make(params.title_color);
  priv->in_place = params.in_place != 0;
  if (!priv->in_place) priv->work = video_frame_alloc();
  return b.done(filter_safe_area_process);
}

void filter_safe_area_process(VideoFilter* filter) {
  VideoFrame* in = filter_guide_check_input(filter);
  auto* priv = static_cast<SafeAreaPriv*>(filter->priv);
  VideoFrame* target = in;
  if (!priv->in_place) {
    video_frame_alloc_and_copy(priv->work, in, true);
    target = priv->work;
  }
  filter_guide_draw_rect(target, priv->action, priv->action_margin);
  filter_guide_draw_rect(target, priv->title, priv->title_margin);
  filter->output = target;
}
