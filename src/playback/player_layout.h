// How the renderer composes the view: whether and how opaquely the movie is drawn, plus room
// for richer compositions chosen by a layout mode (kept as data: the renderer's layout is
// always the default one).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/frame/video_frame.h"

enum : uint32_t {
  PLAYER_LAYOUT_DEFAULT = 0,
  PLAYER_LAYOUT_IMAGE_OVERLAY = 1,
  PLAYER_LAYOUT_2D_VERTEX = 2,
  PLAYER_LAYOUT_UV_MAP = 3,
};

struct PlayerLayoutImgC {
  bool enabled = false;
  uint32_t fit_mode = 1;  // 1 fit, 2 fill (cropping texture coordinates), other: stretch
  float value = 1.0f;
  char* strings[3] = {};
  uint32_t values[2] = {};
  bool flags[3] = {true, false, false};
  VideoFrame* picture = nullptr;  // owned
};

struct PlayerLayoutVertex2d {
  char* strings[2] = {};
  float* vertices = nullptr;  // owned
  uint32_t quad_count = 0;
};

struct PlayerLayoutC {
  uint32_t layout_mode = PLAYER_LAYOUT_DEFAULT;
  uint32_t draw_width = 0, draw_height = 0;
  bool draw_video = true;
  float video_opacity = 1.0f;
  PlayerLayoutImgC images[3];
  PlayerLayoutVertex2d vertex_grid;
  bool flags[2] = {true, false};
  uint32_t output_width = 1920, output_height = 1080;
};

// Name of a layout mode; "Unknown Template" above 3.
const char* player_layout_mode_name(uint32_t mode);

// Duplicate of a text (null for null); logs "Fail to alloc str clone : (%zu)" and answers
// null when memory is exhausted.
char* str_clone(const char* text);

class PlayerLayout {
 public:
  PlayerLayout();  // mode Default
  explicit PlayerLayout(uint32_t mode);
  ~PlayerLayout();
  PlayerLayout(const PlayerLayout&) = delete;
  PlayerLayout& operator=(const PlayerLayout&) = delete;

  // A new, independent layout with the same values and identifier.
  std::unique_ptr<PlayerLayout> mutable_copy() const;

  void update_uuid();
  bool is_default_render() const { return obj_c_->layout_mode == PLAYER_LAYOUT_DEFAULT; }
  bool is_image_overlay() const { return obj_c_->layout_mode == PLAYER_LAYOUT_IMAGE_OVERLAY; }
  bool is_default_render_or_image_overlay() const {
    return is_default_render() || is_image_overlay();
  }
  bool need_draw_video() const { return obj_c_->draw_video && obj_c_->video_opacity > 0.0f; }

  PlayerLayoutC* obj_c() const { return obj_c_; }
  const std::string& ui_name() const { return ui_name_; }
  const std::string& export_suffix() const { return export_suffix_; }
  const std::string& uuid() const { return uuid_; }
  void set_ui_name(std::string v) { ui_name_ = std::move(v); }
  void set_export_suffix(std::string v) { export_suffix_ = std::move(v); }

 private:
  PlayerLayoutC* obj_c_;
  std::string ui_name_, export_suffix_, uuid_;
};

// A new random (version 4) UUID in its text form.
std::string player_layout_new_uuid();
