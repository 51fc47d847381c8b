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

void filter_safe_area_destroy(VideoFilter* filter) {
  auto* priv = static_cast<SafeAreaPriv*>(filter->priv);
  if (!priv) return;
  video_frame_free(&priv->work);
  delete priv;
  filter->priv = nullptr;
}

}  // namespace

VideoFilter* filter_safe_area_create(const SafeAreaFilterParams& params) {
  VideoFilterPtr f(video_filter_alloc(VIDEO_FILTER_SAFE_AREA, 1));
  auto* priv = new SafeAreaPriv{};
  f->priv = priv;
  f->destroy = filter_safe_area_destroy;
  priv->action_margin = params.action_margin;
  priv->title_margin = params.title_margin;
  priv->action = guide_color_make(params.action_color);
  priv->title = guide_color_make(params.title_color);
  priv->in_place = params.in_place != 0;
  if (!priv->in_place) priv->work = video_frame_alloc();
  f->process = filter_safe_area_process;
  return f.release();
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
