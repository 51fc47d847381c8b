/*
 * Gathers a movie's drawing parameters into one value: size, descriptor and alpha from the file's
 * getters, codecs and crop box from its demuxer.
 */
#include "playback/renderer_video_params.h"

RendererVideoParams renderer_video_params_from_file(FileToPlay* file) {
  // Dereferenced below without a test, so the file must already have its demuxer.
  const Mov_Demuxer* demuxer = file->get_mov_demuxer_p();
  RendererVideoParams p;
  p.width = file->get_width();
  p.height = file->get_height();
  p.hap_descriptor = uint32_t(file->get_hap_descriptor());
  p.codec = demuxer->codec;
  p.sub_codec = demuxer->sub_codec;
  p.have_alpha = file->have_alpha();
  p.have_alpha_premult_black = file->have_alpha_premult_black();
  p.have_alpha_straight = file->have_alpha_straight();
  const PelmoMetadata& meta = demuxer->pel_metadata;
  // The crop numbers below are copied even when these flags are false.
  p.metadata_is_set = meta.is_set;
  p.metadata_have_crop_box = meta.have_crop_box;
  p.crop_box_display_width = meta.crop_box_display_width;
  p.crop_box_display_height = meta.crop_box_display_height;
  p.crop_box_origin_x = meta.crop_box_origin_x;
  p.crop_box_origin_y = meta.crop_box_origin_y;
  return p;
}
