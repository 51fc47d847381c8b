// Video-area guide filter: one outline at pixel coordinates.
#include <stdexcept>

#include "processing/video/filter_guide.h"

namespace {

// Settings fixed at creation plus the frame to draw on. The rectangle is stored as given, with no
// check against the size of the frames that arrive later.
struct VideoAreaPriv {
  GuideColor color;
  int32_t left, top, right, bottom;
  bool in_place;
  // Allocated only when in_place is false.
  VideoFrame* work;
};

// What the record holds; the record itself goes with the builder or the filter.
void release(VideoAreaPriv& p) {
  video_frame_free(&p.work);
}

}  // namespace

VideoFilter* filter_guide_video_area_create(const VideoAreaGuideFilterParams& params) {
  VideoFilterBuilder<VideoAreaPriv, release> b(VIDEO_FILTER_GUIDE_VIDEO_AREA, 1);
  VideoAreaPriv* priv = &b.priv();
  priv->color = guide_color_make(params.color);
  priv->left = params.left;
  priv->top = params.top;
  priv->right = params.right;
  priv->bottom = params.bottom;
  priv->in_place = params.in_place != 0;
  if (!priv->in_place) priv->work = video_frame_alloc();
  return b.done(filter_guide_video_area_process);
}

void filter_guide_video_area_process(VideoFilter* filter) {
  VideoFrame* in = filter_guide_check_input(filter);
  auto* priv = static_cast<VideoAreaPriv*>(filter->priv);
  VideoFrame* target = in;
  if (!priv->in_place) {
    // The copy is made anew on each run before drawing, so the input keeps its pixels.
    video_frame_alloc_and_copy(priv->work, in, true);
    target = priv->work;
  }
  draw_rect_outline(target, priv->left, priv->top, priv->right, priv->bottom, priv->color);
  // With in_place this is the input frame itself; otherwise it is the filter's own frame, which
  // the next run overwrites.
  filter->output = target;
}
