// Layers: a small retained tree of drawing state that its view paints under its
// subviews. A layer's frame is in its superlayer's coordinates, y up unless the owning
// view is flipped. Changes of a sublayer's animatable properties animate for 0.25 s
// unless a transaction switches actions off or sets another duration; explicit
// animations change what is shown while the model values are already the new ones.
#pragma once

#include <QFont>
#include <QImage>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/font.h"
#include "platform/ui/geometry.h"
#include "platform/ui/text_style.h"

namespace pelmo::ui {

class View;

enum class LayerProperty { Frame, Opacity, Scale, BackgroundColor, Contents };


// A basic animation has two values, a keyframe animation more, with optional key times
// (fractions of the duration, one per value; evenly spaced when empty). Only the value
// list that matches the property is read.
struct LayerAnimation {
  LayerProperty property = LayerProperty::Scale;
  std::vector<double> values;       // Opacity, Scale
  std::vector<Rect> frames;         // Frame
  std::vector<Color> colors;        // BackgroundColor
  std::vector<double> key_times;
  double duration = 0.25;
  bool hold_at_end = false;  // keeps the last value after the end until removed
  // Filled in by add_animation():
  double begin_time = 0;
  std::optional<QImage> from_contents;  // Contents: the picture faded out
};

class Layer : public std::enable_shared_from_this<Layer> {
 public:
  static std::shared_ptr<Layer> create();
  ~Layer();  // sublayers held elsewhere become roots
  Layer(const Layer&) = delete;
  Layer& operator=(const Layer&) = delete;

  // Geometry: the frame is position - anchor * size, with the anchor in unit coordinates
  // of the layer (0.5, 0.5 by default).
  Rect frame() const;
  void set_frame(Rect frame);
  Point position() const { return position_; }
  void set_position(Point p);
  Point anchor_point() const { return anchor_; }
  void set_anchor_point(Point anchor);
  Size bounds_size() const { return size_; }

  double opacity() const { return opacity_; }
  void set_opacity(double opacity);
  // A uniform scale about the layer's centre (the press animations).
  double scale() const { return scale_; }
  void set_scale(double scale);
  std::optional<Color> background_color() const { return background_; }
  void set_background_color(std::optional<Color> color);
  const std::optional<QImage>& contents() const { return contents_; }
  void set_contents(std::optional<QImage> picture);  // stretched over the bounds
  // The bundle's picture of that name (for the layer's scale) as contents; answers
  // false and changes nothing when the bundle has no such picture.
  bool set_contents_named(std::string_view name);
  void clear_contents() { set_contents(std::nullopt); }
  bool has_contents() const { return contents_.has_value(); }

  bool is_hidden() const { return hidden_; }
  void set_hidden(bool hidden);
  bool masks_to_bounds() const { return masks_to_bounds_; }
  void set_masks_to_bounds(bool clip);
  // The alpha of the mask's contents, laid over this layer's bounds at the mask's frame,
  // is the alpha of this layer and its sublayers; outside the mask nothing is drawn.
  std::shared_ptr<Layer> mask() const { return mask_; }
  void set_mask(std::shared_ptr<Layer> mask);

  // Text: one line, not wrapped, from the top of the bounds.
  const std::string& text() const { return text_; }
  void set_text(std::string text);
  void set_font(QFont font);
  void set_font(const Font& font);
  const QFont& qt_font() const { return font_; }  // for the layer
  void set_text_color(Color color);
  void set_text_alignment(TextAlignment alignment);

  void add_sublayer(std::shared_ptr<Layer> layer);
  void remove_from_superlayer();
  const std::vector<std::shared_ptr<Layer>>& sublayers() const { return sublayers_; }
  Layer* superlayer() const { return superlayer_; }

  // Explicit animations, by key; a new one replaces the one under the same key.
  void add_animation(const std::string& key, LayerAnimation animation);
  void remove_animation(const std::string& key);
  void remove_all_animations();
  std::vector<std::string> animation_keys() const;
  bool has_running_animations(double now) const;  // in this layer's subtree

  // What is drawn at time `now` (media clock): the model value unless an animation runs.
  Rect presentation_frame(double now) const;
  double presentation_opacity(double now) const;
  double presentation_scale(double now) const;
  std::optional<Color> presentation_background(double now) const;

  // Called by the view that owns the layer tree.
  void set_host(View* view) { host_ = view; }
  void paint(class QPainter& painter, double parent_height, bool flipped, double now,
             bool is_root) const;

 private:
  Layer() = default;
  void changed();
  bool implicit_allowed() const;
  void implicit(LayerProperty property, LayerAnimation animation);
  const LayerAnimation* running(LayerProperty property, double now) const;
  void drop_finished(double now);
  void paint_content(QPainter& painter, double width, double height, bool flipped,
                     double now) const;

  Point position_{0, 0};
  Point anchor_{0.5, 0.5};
  Size size_{0, 0};
  double opacity_ = 1;
  double scale_ = 1;
  std::optional<Color> background_;
  std::optional<QImage> contents_;
  bool hidden_ = false;
  bool masks_to_bounds_ = false;
  std::shared_ptr<Layer> mask_;
  std::string text_;
  QFont font_;
  Color text_color_{1, 1, 1, 1};
  TextAlignment alignment_ = TextAlignment::Left;
  std::vector<std::shared_ptr<Layer>> sublayers_;
  Layer* superlayer_ = nullptr;
  View* host_ = nullptr;
  std::map<std::string, LayerAnimation> animations_;
};

// Settings for the layer changes made while it lives (innermost transaction wins):
// actions off (no implicit animation) or another implicit duration.
class LayerTransaction {
 public:
  LayerTransaction();
  ~LayerTransaction();
  LayerTransaction(const LayerTransaction&) = delete;
  LayerTransaction& operator=(const LayerTransaction&) = delete;

  void disable_actions(bool disabled = true);
  void set_animation_duration(double seconds);

  static bool actions_disabled();
  static double animation_duration();  // 0.25 s outside any transaction
};

}  // namespace pelmo::ui
