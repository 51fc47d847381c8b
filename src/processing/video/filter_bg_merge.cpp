// Background merge filter: output format, merge kind and kernel chosen at creation; each
// run merges the whole frame or its row slices in parallel.
#include "processing/video/filter_bg_merge.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "media/kernels/kernel_list.h"
#include "platform/base/cpu_info.h"
#include "platform/base/parallel_for.h"
#include "media/console/engine_console.h"

namespace {

// Codes 1 and 4 to 8 are the ones the kernels take. The twin functions below send whatever they do
// not recognise to the float formats, so this test has to come before them.
bool mergeable_format(PixFmt f) { return f == 1 || (f >= 4 && f <= 8); }

PixFmt twin_with_alpha(PixFmt f) {
  if (f == 1 || f == 4) return PIX_FMT_PACKED_RGBA8;
  if (f == 5 || f == 6) return PIX_FMT_PACKED_RGBA16_LE;
  return PIX_FMT_PACKED_RGBA32F_LE;
}

PixFmt twin_without_alpha(PixFmt f) {
  if (f == 1 || f == 4) return PIX_FMT_PACKED_RGBX8;
  if (f == 5 || f == 6) return PIX_FMT_PACKED_RGBX16_LE;
  return PIX_FMT_PACKED_RGBX32F_LE;
}

// The 16-bit format has a single kernel, so the AVX2 flag changes nothing there. Null for other
// formats becomes the "Unknown bg merge src format" error in setup.
PixKernel opaque_kernel_for(PixFmt f, bool avx2) {
  switch (f) {
    case PIX_FMT_PACKED_RGBA8: return avx2 ? pix_premult_opaque_packed_rgba8_avx2 : pix_premult_opaque_packed_rgba8;
    case PIX_FMT_PACKED_RGBA16_LE: return pix_premult_opaque_packed_rgba16;
    case PIX_FMT_PACKED_RGBA32F_LE:
      return avx2 ? pix_premult_opaque_packed_rgba32f_avx2 : pix_premult_opaque_packed_rgba32f;
    default: return nullptr;
  }
}

// Derives the rest of the context from the parameters: output format, slice plan, merge kind,
// kernel and output frame. The frame comes last, after the checks that can reject the parameters,
// so a refused format or mode allocates no picture.
void setup(BgMergeContext* c, const BgMergeParams& p) {
  if (p.bg_mode > 5) throw std::runtime_error("Unknown background bg merge");
  const bool full = p.opacity == 1.0f;  // NaN counts as another opacity
  if (p.bg_mode == 3 && full) {
    // Passed through as it is; an id without a descriptor cannot be copied.
    if (p.pix_fmt > PIX_FMT_UNDEFINED) throw std::runtime_error("Unknown bg merge src format");
    c->out_fmt = p.pix_fmt;
  } else {
    if (!mergeable_format(p.pix_fmt)) throw std::runtime_error("Unknown bg merge src format");
    // Keeping transparency needs somewhere to store the scaled alpha, so even an RGBX input gets
    // an RGBA output. The other backgrounds end opaque and use the RGBX twin of the same depth.
    c->out_fmt = p.bg_mode == 3 ? twin_with_alpha(p.pix_fmt) : twin_without_alpha(p.pix_fmt);
  }
  std::copy(p.bg_custom_col, p.bg_custom_col + 8, c->colors);
  c->use_avx2 = p.allow_avx2 == 1 && pelmo::cpu_has_avx2_fma();

  // The plan depends only on the core count and the height, so it is made once here and reused by
  // each run. A height of 0 has no rows to share out.
  if (p.use_slice_threading && p.height != 0) {
    const uint32_t cores =
        bg_merge_core_count(static_cast<int64_t>(pelmo::physical_core_count()), pelmo::logical_core_count());
    c->slice_count = bg_merge_slice_plan(cores, p.height, c->slice_first, c->slice_rows);
  }

  PixFmtDescriptor d{};
  pix_fmt_get_descriptor(p.pix_fmt, d);  // 39 throws "Can't get pix descriptor : Unknown pixfmt"
  const bool alpha = (d.flags & PIX_FLAG_ALPHA) != 0;
  // Without alpha there is nothing to flatten: full opacity passes the picture on, and another
  // opacity, say 0.5, still has to mix it with the background. With alpha, opacity is tested
  // first, so premultiplied input over black is a pass only at exactly 1.0.
  if (!alpha)
    c->kind = full ? BG_MERGE_PASS : BG_MERGE_OPACITY;
  else if (!full)
    c->kind = BG_MERGE_OPACITY;
  else if ((p.bg_mode == 0 && p.src_alpha_mode == 0) || p.bg_mode == 3)
    c->kind = BG_MERGE_PASS;  // premultiplied colour already is the picture over black
  else
    c->kind = BG_MERGE_FULL;

  const bool straight = p.src_alpha_mode != 0;
  // Over black the background term is zero, so straight input only needs its colour multiplied by
  // alpha. The premultiply kernel does that and takes neither colours nor opacity.
  if (c->kind == BG_MERGE_FULL && p.bg_mode == 0) {
    c->opaque_kernel = opaque_kernel_for(p.pix_fmt, c->use_avx2);
  } else if (c->kind != BG_MERGE_PASS) {
    c->kernel = c->use_avx2 ? bg_merge_kernel_lookup_avx2(c->kind, p.pix_fmt, straight, p.bg_mode, p.in_place != 0)
                            : bg_merge_kernel_lookup(c->kind, p.pix_fmt, straight, p.bg_mode, p.in_place != 0);
  }
  // A lookup may return null. Stopping here keeps filter_bg_merge_slice from calling a null
  // kernel.
  if (c->kind != BG_MERGE_PASS && !c->kernel && !c->opaque_kernel)
    throw std::runtime_error("Unknown bg merge src format");

  // In place, the frame is only a shell that each run points at the input's planes. Marking it as
  // not the owner keeps release from freeing planes that belong to the input. Otherwise it gets
  // planes of its own in the output format.
  c->out_frame = video_frame_alloc();
  if (p.in_place)
    c->out_frame->is_not_owner = true;
  else
    video_frame_alloc_raw(c->out_frame, p.width, p.height, c->out_fmt, true);
}

}  // namespace

uint32_t bg_merge_core_count(int64_t physical, uint64_t logical) {
  // Raising 0 to 1 means the fallbacks below still report at least one core.
  if (logical == 0) logical = 1;
  if (physical < 1) {
    engine_printf("ERR invalid physical count : %lld\n", static_cast<long long>(physical));
    return static_cast<uint32_t>(std::min<uint64_t>(logical, UINT32_MAX));
  }
  // Values below 1 have already returned, so the cast to unsigned cannot turn a negative count
  // into a huge one. With 8 physical and 16 logical cores the result is 8; with 16 and 8 it prints
  // the error and also gives 8.
  if (static_cast<uint64_t>(physical) > logical) {
    engine_printf("ERR invalid physical count : %lld. Logicial count inf : %llu\n", static_cast<long long>(physical),
                static_cast<unsigned long long>(logical));
    return static_cast<uint32_t>(std::min<uint64_t>(logical, UINT32_MAX));
  }
  return static_cast<uint32_t>(std::min<int64_t>(physical, UINT32_MAX));
}

uint32_t bg_merge_slice_plan(uint32_t cores, uint32_t height, uint32_t first[kBgMergeMaxSlices],
                             uint32_t rows[kBgMergeMaxSlices]) {
  uint32_t s = std::min(cores, kBgMergeMaxSlices);
  if (s == 0) s = 1;
  // Here height is at most 64, so the one-row slices fit the arrays. 16 cores and 5 rows give 5
  // slices; height 0 writes nothing and returns 0.
  if (s >= height) {
    for (uint32_t i = 0; i < height; ++i) {
      first[i] = i;
      rows[i] = 1;
    }
    return height;
  }
  // The slices are contiguous and cover the height exactly. For 6 slices of 1000 rows, base is 166
  // and extra is 4: four slices of 167 rows and two of 166, starting at 0, 167, 334, 501, 668 and
  // 834.
  const uint32_t base = height / s, extra = height % s;
  uint32_t at = 0;
  for (uint32_t i = 0; i < s; ++i) {
    first[i] = at;
    rows[i] = base + (i < extra ? 1 : 0);
    at += rows[i];
  }
  return s;
}

namespace {

// What the record holds; the record itself goes with the builder or the filter.
void release(BgMergeContext& p) {
  video_frame_free(&p.out_frame);  // a frame that does not own its planes keeps them
}

}  // namespace

// Copies the plain parameters into the context, then lets setup derive the rest. Later runs read
// only the context, so changing params after creation has no effect.
VideoFilter* filter_bg_merge_create(const BgMergeParams& params) {
  VideoFilterBuilder<BgMergeContext, release> b(VIDEO_FILTER_BG_MERGE, 1);
  BgMergeContext* c = &b.priv();
  c->in_fmt = params.pix_fmt;
  c->width = params.width;
  c->height = params.height;
  c->bg_mode = params.bg_mode;
  c->src_alpha_mode = params.src_alpha_mode;
  c->opacity = params.opacity;
  c->in_place = params.in_place;
  c->use_slice_threading = params.use_slice_threading;
  setup(c, params);
  b.node().output = c->out_frame;
  return b.done(filter_bg_merge_process);
}

// The kernel, slice plan and output frame were fixed for one size and format at creation, so a
// frame that differs in any of them is refused before its pixels are read.
void filter_bg_merge_check_input(const VideoFrame* frame, const BgMergeContext* c) {
  if (!frame) throw std::runtime_error("Invalid no frame bg merge");
  if (frame->width != c->width) {
    engine_printf("Invalid src width bg merge : Found : %u ; Expected : %u\n", frame->width, c->width);
    throw std::runtime_error("Invalid src width bg merge");
  }
  if (frame->height != c->height) {
    engine_printf("Invalid src height bg merge : Found : %u ; Expected : %u\n", frame->height, c->height);
    throw std::runtime_error("Invalid src height bg merge");
  }
  if (frame->pix_fmt != c->in_fmt) {
    engine_printf("Invalid src pix fmt bg merge : Found : %s ; Expected : %s\n", pix_fmt_name(frame->pix_fmt),
                pix_fmt_name(c->in_fmt));
    throw std::runtime_error("Invalid src pix fmt bg merge");
  }
}

void filter_bg_merge_slice(uint32_t first_row, uint32_t rows, const BgMergeSliceJob& job) {
  if (rows == 0) return;
  uint8_t* dst[4] = {};
  const uint8_t* src[4] = {};
  for (int i = 0; i < 4; ++i) {
    // The kernel counts rows from the pointers it gets, so they are moved to the slice's first
    // row. That row number is still passed on, since the checkerboard must line up across slices.
    // A plane with no data or no positive linesize stays null.
    if (job.out->data[i] && job.out->linesize[i] > 0) dst[i] = job.out->data[i] + first_row * job.out->linesize[i];
    if (job.in->data[i] && job.in->linesize[i] > 0) src[i] = job.in->data[i] + first_row * job.in->linesize[i];
  }
  if (job.opaque_kernel)
    job.opaque_kernel(dst, src, job.out->linesize, job.in->linesize, job.width, rows);
  else
    job.kernel(dst, src, job.out->linesize, job.in->linesize, job.width, rows, job.opacity, job.first_col, first_row,
               job.colors);
}

void filter_bg_merge_process(VideoFilter* filter) {
  auto* c = static_cast<BgMergeContext*>(filter->priv);
  if (!c) throw std::runtime_error("Invalid intern data");
  const VideoFrame* in = filter->inputs && filter->nb_inputs ? filter->inputs[0] : nullptr;
  filter_bg_merge_check_input(in, c);
  VideoFrame* out = c->out_frame;
  // The shell takes over the input's planes before the output format and frame number are set, so
  // those two assignments have the last word.
  if (c->in_place) video_frame_ref_copy(out, in);
  out->pix_fmt = c->out_fmt;
  out->frame_number = in->frame_number;

  if (c->kind != BG_MERGE_PASS) {
    // The planes must hold every row the kernel touches.
    const uint64_t bytes = c->in_fmt == 1 || c->in_fmt == 4 ? 1 : c->in_fmt <= 6 ? 2 : 4;
    // Computed in 64 bits because width times 16 bytes can exceed 32. A 1920-pixel row of 16-bit
    // samples is 1920 x 4 x 2 = 15360 bytes.
    const uint64_t row_bytes = uint64_t{c->width} * 4 * bytes;
    for (const VideoFrame* f : {in, static_cast<const VideoFrame*>(out)}) {
      // A negative linesize counts as 0 and so fails the row test for any non-zero width. The last
      // row needs only row_bytes, not a whole linesize. data_size is compared with row_bytes
      // first, so the subtraction cannot wrap.
      const uint64_t ls = f->linesize[0] > 0 ? static_cast<uint64_t>(f->linesize[0]) : 0;
      if (c->height != 0 && (!f->data[0] || ls < row_bytes || f->data_size[0] < row_bytes ||
                             (c->height - 1) * ls > f->data_size[0] - row_bytes))
        throw std::runtime_error("Invalid src planes bg merge");
    }
    // The slices share this one job by reference and only read it; each writes its own rows. It
    // lives on the stack, so it must outlast the parallel loop.
    BgMergeSliceJob job{in, out, c->width, c->opacity, 0, {}, c->kernel, c->opaque_kernel};
    std::copy(c->colors, c->colors + 8, job.colors);
    if (c->use_slice_threading) {
      if (c->slice_count != 0)
        pelmo::parallel_for(c->slice_count,
                            [&](size_t i) { filter_bg_merge_slice(c->slice_first[i], c->slice_rows[i], job); });
    } else {
      filter_bg_merge_slice(0, c->height, job);
    }
  } else if (!c->in_place) {
    // A pass in place has nothing to move, as the output already refers to the input's planes.
    video_frame_copy_data(out, in);
  }
  filter->output = out;
}
