// Video-area guide filter: one outline at pixel coordinates.
#include <stdexcept>

#include "processing/video/filter_guide.h"

namespace {

struct VideoAreaPriv {
  GuideColor color;
  int32_t left, top, right, bottom;
  bool in_place;
  VideoFrame* work;
};

void filter_guide_video_area_destroy(VideoFilter* filter) {
  auto* priv = static_cast<VideoAreaPriv*>(filter->priv);
  if (!priv) return;
  video_frame_free(&priv->work);
  delete priv;
  filter->priv = nullptr;
}

}  // namespace

VideoFilter* filter_guide_video_area_create(const VideoAreaGuideFilterParams& params) {
  VideoFilterPtr f(video_filter_alloc(VIDEO_FILTER_GUIDE_VIDEO_AREA, 1));
  auto* priv = new VideoAreaPriv{};
  f->priv = priv;
  f->destroy = filter_guide_video_area_destroy;
  priv->color = guide_color_make(params.color);
  priv->left = params.left;
  priv->top = params.top;
  priv->right = params.right;
  priv->bottom = params.bottom;
  priv->in_place = params.in_place != 0;
  if (!priv->in_place) priv->work = video_frame_alloc();
  f->process = filter_guide_video_area_process;
  return f.release();
}

void filter_guide_video_area_process(VideoFilter* filter) {
  VideoFrame* in = filter_guide_check_input(filter);
  auto* priv = static_cast<VideoAreaPriv*>(filter->priv);
  VideoFrame* target = in;
  if (!priv->in_place) {
    video_frame_alloc_and_copy(priv->work, in, true);
    target = priv->work;
  }
  draw_rect_outline(target, priv->left, priv->top, priv->right, priv->bottom, priv->color);
  filter->output = target;
}
