/*
 * Creates, names, copies and frees player layouts. A PlayerLayout owns a C struct whose strings,
 * pictures and vertices are raw pointers, so the destructor releases each of them before the
 * struct itself. A copy therefore needs strings and pictures of its own, or both layouts would
 * free the same memory.
 */
#include "playback/player_layout.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <random>

#include "platform/base/log.h"

const char* player_layout_mode_name(uint32_t mode) {
  switch (mode) {
    case PLAYER_LAYOUT_DEFAULT:
      return "Default";
    case PLAYER_LAYOUT_IMAGE_OVERLAY:
      return "Image Overlay";
    case PLAYER_LAYOUT_2D_VERTEX:
      return "2D Vertex";
    case PLAYER_LAYOUT_UV_MAP:
      return "UV Map";
    default:
      return "Unknown Template";
  }
}

// str_clone is the media processing library's (one definition for both libraries).

std::string player_layout_new_uuid() {
  std::random_device rd;
  uint8_t b[16];
  for (int i = 0; i < 16; i += 4) {
    const uint32_t r = rd();
    std::memcpy(b + i, &r, 4);
  }
  // Sets the version and variant bits of a random UUID: the third group then starts with 4 and the
  // fourth with 8, 9, A or B.
  b[6] = uint8_t((b[6] & 0x0F) | 0x40);
  b[8] = uint8_t((b[8] & 0x3F) | 0x80);
  // 32 hex digits, 4 hyphens and the terminator.
  char text[37];
  std::snprintf(text, sizeof text,
                "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                b[15]);
  return text;
}

PlayerLayout::PlayerLayout() : PlayerLayout(PLAYER_LAYOUT_DEFAULT) {}

// The mode's name serves as the first ui_name_, so an unlisted mode starts out as "Unknown
// Template".
PlayerLayout::PlayerLayout(uint32_t mode) : obj_c_(new PlayerLayoutC) {
  obj_c_->layout_mode = mode;
  ui_name_ = player_layout_mode_name(mode);
  uuid_ = player_layout_new_uuid();
}

// Strings must come from new[]. The pointers are cleared after the delete, so an image can be
// released and then filled again, as mutable_copy does.
static void release_image(PlayerLayoutImgC& img) {
  for (char*& s : img.strings) {
    delete[] s;
    s = nullptr;
  }
  if (img.picture) video_frame_free(&img.picture);
}

PlayerLayout::~PlayerLayout() {
  for (PlayerLayoutImgC& img : obj_c_->images) release_image(img);
  for (char* s : obj_c_->vertex_grid.strings) delete[] s;
  delete[] obj_c_->vertex_grid.vertices;
  delete obj_c_;
}

void PlayerLayout::update_uuid() { uuid_ = player_layout_new_uuid(); }

// The copy keeps the same uuid; call update_uuid on it when it is to count as a layout of its own.
std::unique_ptr<PlayerLayout> PlayerLayout::mutable_copy() const {
  auto copy = std::make_unique<PlayerLayout>();
  copy->ui_name_ = ui_name_;
  copy->export_suffix_ = export_suffix_;
  copy->uuid_ = uuid_;
  PlayerLayoutC* d = copy->obj_c_;
  const PlayerLayoutC* s = obj_c_;
  d->layout_mode = s->layout_mode;
  d->draw_width = s->draw_width;
  d->draw_height = s->draw_height;
  d->draw_video = s->draw_video;
  d->video_opacity = s->video_opacity;
  for (int i = 0; i < 3; ++i) {
    PlayerLayoutImgC& di = d->images[i];
    const PlayerLayoutImgC& si = s->images[i];
    // Frees what the new layout's image may already hold before its pointers are overwritten.
    release_image(di);
    di.enabled = si.enabled;
    di.fit_mode = si.fit_mode;
    di.value = si.value;
    for (int k = 0; k < 3; ++k) di.flags[k] = si.flags[k];
    for (int k = 0; k < 3; ++k) di.strings[k] = str_clone(si.strings[k]);
    // An image without a picture leaves the copy's null.
    if (si.picture) {
      di.picture = video_frame_alloc();
      video_frame_alloc_and_copy(di.picture, si.picture, false);
    }
  }
  // The grid's float array has no fixed size per quad, so only its count travels.
  for (int k = 0; k < 2; ++k) d->vertex_grid.strings[k] = str_clone(s->vertex_grid.strings[k]);
  d->vertex_grid.quad_count = s->vertex_grid.quad_count;
  d->flags[0] = s->flags[0];
  d->flags[1] = s->flags[1];
  d->output_width = s->output_width;
  d->output_height = s->output_height;
  return copy;
}
