/*
 * Keeps a tree of layers with their model values and paints it with animations laid on top. An
 * animatable setter first records an implicit animation from the value now shown to the new one,
 * then stores the new value and reports the change, which climbs to the root and its host view.
 * Painting drops finished animations, then asks the presentation methods, which find the running
 * animation of a property and interpolate between its keyframes. Start times come from
 * media_time_now(), and the settings of implicit animations from a per-thread stack of
 * transactions.
 */
#include "platform/ui/layer.h"

#include "platform/ui/font_native.h"
#include "platform/ui/pictures.h"
#include "platform/ui/view.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "platform/ui/media_clock.h"
#include "platform/ui/view.h"

namespace pelmo::ui {

bool Layer::set_contents_named(std::string_view name) {
  // Contents are stretched over the bounds: the sharper version serves every ratio.
  std::optional<QImage> picture = named_picture_for_ratio(name, 2.0);
  if (!picture) return false;
  set_contents(std::move(picture));
  return true;
}

void Layer::set_font(const Font& font) { set_font(qfont(font)); }
namespace {

// An unset field means that the next transaction outwards is asked, so an inner one can change the
// duration and still inherit disabled actions.
struct TransactionSettings {
  std::optional<bool> disabled;
  std::optional<double> duration;
};
// The back is the innermost transaction. Being per thread, a transaction affects only the layer
// changes made on its own thread.
thread_local std::vector<TransactionSettings> t_transactions;

constexpr double kImplicitDuration = 0.25;

// Position inside the keyframes at time `now`: segment index and fraction.
std::pair<std::size_t, double> locate(const LayerAnimation& a, std::size_t count, double now) {
  // There is no segment to answer with fewer than two keyframes; the presentation methods check
  // the count before they read entry i + 1.
  if (count < 2) return {0, 0};
  // A duration of zero or less counts as already at the end.
  double t = a.duration > 0 ? (now - a.begin_time) / a.duration : 1;
  t = std::clamp(t, 0.0, 1.0);
  for (std::size_t i = 0; i + 1 < count; ++i) {
    // Key times are used only when there is one for each value. Spread evenly, three values at t =
    // 0.75 pass the first segment, which ends at 0.5, and give segment 1 with f = (0.75 - 0.5) /
    // 0.5 = 0.5.
    double k0 = a.key_times.size() == count ? a.key_times[i] : double(i) / (count - 1);
    double k1 = a.key_times.size() == count ? a.key_times[i + 1] : double(i + 1) / (count - 1);
    // The last segment also takes a t beyond its key time; the clamp of f then holds the last
    // value.
    if (t <= k1 || i + 2 == count) {
      // A segment of zero length counts as passed, which avoids a division by zero.
      double f = k1 > k0 ? (t - k0) / (k1 - k0) : 1;
      return {i, std::clamp(f, 0.0, 1.0)};
    }
  }
  return {count - 2, 1};
}

double lerp(double a, double b, double f) { return a + (b - a) * f; }

QColor qcolor(const Color& c) {
  QColor q;
  q.setRgbF(static_cast<float>(std::clamp(c.r, 0.0, 1.0)), static_cast<float>(std::clamp(c.g, 0.0, 1.0)),
            static_cast<float>(std::clamp(c.b, 0.0, 1.0)), static_cast<float>(std::clamp(c.a, 0.0, 1.0)));
  return q;
}

// An animation with hold_at_end never finishes: it supplies its last value until it is removed or
// replaced. Others end at begin_time + duration exactly, and the model value shows from then on.
bool finished(const LayerAnimation& a, double now) {
  return !a.hold_at_end && now >= a.begin_time + a.duration;
}

}  // namespace

// ---- transactions

LayerTransaction::LayerTransaction() { t_transactions.push_back({}); }
// Pops the newest entry, whichever object it came from, so transactions must end in reverse order
// of creation and on the thread that made them, as nested local variables do.
LayerTransaction::~LayerTransaction() { t_transactions.pop_back(); }
void LayerTransaction::disable_actions(bool disabled) { t_transactions.back().disabled = disabled; }
void LayerTransaction::set_animation_duration(double seconds) {
  t_transactions.back().duration = seconds;
}

// The first transaction that says either way decides, from the innermost outwards:
// disable_actions(false) inside a disabled transaction switches actions on again.
bool LayerTransaction::actions_disabled() {
  for (auto it = t_transactions.rbegin(); it != t_transactions.rend(); ++it)
    if (it->disabled) return *it->disabled;
  return false;
}

double LayerTransaction::animation_duration() {
  for (auto it = t_transactions.rbegin(); it != t_transactions.rend(); ++it)
    if (it->duration) return *it->duration;
  return kImplicitDuration;
}

// ---- model

std::shared_ptr<Layer> Layer::create() { return std::shared_ptr<Layer>(new Layer()); }

// Sublayers and the mask can outlive this layer through other owners. Their raw back pointers must
// be cleared, or changed() would climb into freed memory.
Layer::~Layer() {
  for (auto& s : sublayers_) s->superlayer_ = nullptr;
  if (mask_) mask_->superlayer_ = nullptr;
}

// With position (50, 50), anchor (0.5, 0.5) and size 20 x 10 the frame is (40, 45, 20, 10).
Rect Layer::frame() const {
  return {position_.x - anchor_.x * size_.width, position_.y - anchor_.y * size_.height,
          size_.width, size_.height};
}

// Only the root's host is told. In a tree without a host the change is just stored.
void Layer::changed() {
  const Layer* root = this;
  while (root->superlayer_) root = root->superlayer_;
  if (root->host_) root->host_->layer_tree_changed();
}

// A layer without a superlayer changes at once, so values set before add_sublayer() do not
// animate. A duration of zero switches implicit animation off as well.
bool Layer::implicit_allowed() const {
  return superlayer_ != nullptr && !LayerTransaction::actions_disabled() &&
         LayerTransaction::animation_duration() > 0;
}

// The keys are indexed by LayerProperty and must keep the enum's order: Scale, value 2, gives
// "transform". An explicit animation under the same key is replaced.
void Layer::implicit(LayerProperty property, LayerAnimation a) {
  static const char* const kKeys[] = {"frame", "opacity", "transform", "backgroundColor",
                                      "contents"};
  a.property = property;
  a.duration = LayerTransaction::animation_duration();
  add_animation(kKeys[static_cast<int>(property)], std::move(a));
}

void Layer::set_frame(Rect f) {
  // Compared with the model, not with what is shown: setting the same target again leaves a
  // running animation alone.
  if (f == frame()) return;
  if (implicit_allowed()) {
    LayerAnimation a;
    // Starts from what is shown now, so a change in the middle of an animation does not jump. This
    // must come before the model is updated, since presentation_frame() falls back on the model.
    a.frames = {presentation_frame(media_time_now()), f};
    implicit(LayerProperty::Frame, std::move(a));
  }
  size_ = {f.width, f.height};
  // The inverse of frame(): x = 40, width 20 and anchor 0.5 give position 50.
  position_ = {f.x + anchor_.x * f.width, f.y + anchor_.y * f.height};
  changed();
}

// Shifts the frame by the change of position, so a move animates as a frame change does.
void Layer::set_position(Point p) {
  Rect f = frame();
  f.x += p.x - position_.x;
  f.y += p.y - position_.y;
  set_frame(f);
}

void Layer::set_anchor_point(Point anchor) {
  // The position stays; the frame moves around it.
  anchor_ = anchor;
  changed();
}

void Layer::set_opacity(double opacity) {
  if (opacity == opacity_) return;
  if (implicit_allowed()) {
    LayerAnimation a;
    a.values = {presentation_opacity(media_time_now()), opacity};
    implicit(LayerProperty::Opacity, std::move(a));
  }
  opacity_ = opacity;
  changed();
}

void Layer::set_scale(double scale) {
  if (scale == scale_) return;
  if (implicit_allowed()) {
    LayerAnimation a;
    a.values = {presentation_scale(media_time_now()), scale};
    implicit(LayerProperty::Scale, std::move(a));
  }
  scale_ = scale;
  changed();
}

void Layer::set_background_color(std::optional<Color> color) {
  if (color == background_) return;
  if (implicit_allowed()) {
    LayerAnimation a;
    // No colour counts as transparent black here, so that a fade to or from nothing has two ends;
    // the model still keeps the empty value.
    Color clear{0, 0, 0, 0};
    a.colors = {presentation_background(media_time_now()).value_or(clear), color.value_or(clear)};
    implicit(LayerProperty::BackgroundColor, std::move(a));
  }
  background_ = color;
  changed();
}

// There is no test for an equal picture, unlike in the other animatable setters: each call may
// start a new fade.
void Layer::set_contents(std::optional<QImage> picture) {
  if (implicit_allowed()) {
    LayerAnimation a;
    // Only the old picture goes into the animation, and it must be taken before contents_ is
    // replaced; paint_content() reads the new one from the model.
    a.from_contents = contents_;
    implicit(LayerProperty::Contents, std::move(a));
  }
  contents_ = std::move(picture);
  changed();
}

void Layer::set_hidden(bool hidden) {
  if (hidden == hidden_) return;
  hidden_ = hidden;
  changed();
}

void Layer::set_masks_to_bounds(bool clip) {
  masks_to_bounds_ = clip;
  changed();
}

void Layer::set_mask(std::shared_ptr<Layer> mask) {
  // Clearing the pointer first also serves when the same mask is set again:
  // remove_from_superlayer() then finds no parent and leaves mask_ in place.
  if (mask_) mask_->superlayer_ = nullptr;
  mask_ = std::move(mask);
  if (mask_) {
    mask_->remove_from_superlayer();
    mask_->superlayer_ = this;
  }
  changed();
}

void Layer::set_text(std::string text) {
  text_ = std::move(text);
  changed();
}
void Layer::set_font(QFont font) {
  font_ = std::move(font);
  changed();
}
void Layer::set_text_color(Color color) {
  text_color_ = color;
  changed();
}
void Layer::set_text_alignment(TextAlignment alignment) {
  alignment_ = alignment;
  changed();
}

void Layer::add_sublayer(std::shared_ptr<Layer> layer) {
  if (!layer || layer.get() == this) return;
  // A layer has one parent at a time. Adding a layer that is already a sublayer here moves it to
  // the end, where it is painted last, on top.
  layer->remove_from_superlayer();
  layer->superlayer_ = this;
  sublayers_.push_back(std::move(layer));
  changed();
}

void Layer::remove_from_superlayer() {
  // Kept in a local variable because this layer may be gone by the time the parent reports the
  // change.
  Layer* parent = superlayer_;
  if (!parent) return;
  superlayer_ = nullptr;
  if (parent->mask_.get() == this) {
    parent->mask_.reset();  // may destroy this layer: touch nothing afterwards
  } else {
    // Holds the layer alive while the parent's reference is erased.
    auto self = shared_from_this();
    std::erase(parent->sublayers_, self);
  }
  parent->changed();
}

// ---- animations

void Layer::add_animation(const std::string& key, LayerAnimation animation) {
  // Overwrites the caller's begin_time: an animation starts when it is added.
  animation.begin_time = media_time_now();
  animations_[key] = std::move(animation);
  changed();
}

void Layer::remove_animation(const std::string& key) {
  if (animations_.erase(key)) changed();
}

void Layer::remove_all_animations() {
  animations_.clear();
  changed();
}

std::vector<std::string> Layer::animation_keys() const {
  std::vector<std::string> keys;
  for (const auto& [k, a] : animations_) keys.push_back(k);
  return keys;
}

// A held animation counts as running, so the answer stays true until it is removed.
bool Layer::has_running_animations(double now) const {
  for (const auto& [k, a] : animations_)
    if (!finished(a, now)) return true;
  for (const auto& s : sublayers_)
    if (s->has_running_animations(now)) return true;
  return mask_ && mask_->has_running_animations(now);
}

// When two keys animate one property, the one started last wins; at equal times it is the later
// key in the map's order. The pointer leads into animations_ and is good only until that entry is
// removed or replaced.
const LayerAnimation* Layer::running(LayerProperty property, double now) const {
  const LayerAnimation* found = nullptr;
  for (const auto& [k, a] : animations_)
    if (a.property == property && !finished(a, now) && now >= a.begin_time &&
        (!found || a.begin_time >= found->begin_time))
      found = &a;
  return found;
}

void Layer::drop_finished(double now) {
  std::erase_if(animations_, [now](const auto& kv) { return finished(kv.second, now); });
}

Rect Layer::presentation_frame(double now) const {
  const LayerAnimation* a = running(LayerProperty::Frame, now);
  if (!a || a->frames.size() < 2) return frame();
  auto [i, f] = locate(*a, a->frames.size(), now);
  const Rect& r0 = a->frames[i];
  const Rect& r1 = a->frames[i + 1];
  return {lerp(r0.x, r1.x, f), lerp(r0.y, r1.y, f), lerp(r0.width, r1.width, f),
          lerp(r0.height, r1.height, f)};
}

double Layer::presentation_opacity(double now) const {
  const LayerAnimation* a = running(LayerProperty::Opacity, now);
  if (!a || a->values.size() < 2) return opacity_;
  auto [i, f] = locate(*a, a->values.size(), now);
  return lerp(a->values[i], a->values[i + 1], f);
}

double Layer::presentation_scale(double now) const {
  const LayerAnimation* a = running(LayerProperty::Scale, now);
  if (!a || a->values.size() < 2) return scale_;
  auto [i, f] = locate(*a, a->values.size(), now);
  return lerp(a->values[i], a->values[i + 1], f);
}

std::optional<Color> Layer::presentation_background(double now) const {
  const LayerAnimation* a = running(LayerProperty::BackgroundColor, now);
  if (!a || a->colors.size() < 2) return background_;
  auto [i, f] = locate(*a, a->colors.size(), now);
  const Color& c0 = a->colors[i];
  const Color& c1 = a->colors[i + 1];
  return Color{lerp(c0.r, c1.r, f), lerp(c0.g, c1.g, f), lerp(c0.b, c1.b, f),
               lerp(c0.a, c1.a, f)};
}

// ---- painting

void Layer::paint_content(QPainter& p, double w, double h, bool flipped, double now) const {
  // Painted from back to front: background, contents, text, sublayers. The painter's origin is
  // already at the layer's corner.
  if (auto bg = presentation_background(now)) p.fillRect(QRectF(0, 0, w, h), qcolor(*bg));
  QRectF box(0, 0, w, h);
  const LayerAnimation* fade = running(LayerProperty::Contents, now);
  double f = 1;
  // A contents animation has no value list, so two keyframes are assumed and the fraction is the
  // progress of the fade.
  if (fade) f = locate(*fade, 2, now).second;
  if (fade && fade->from_contents && f < 1) {
    // At f = 0.25 the old picture is drawn at 0.75 of the painter's opacity and the new one at
    // 0.25. The opacity is put back each time, so text and sublayers do not fade along.
    double keep = p.opacity();
    p.setOpacity(keep * (1 - f));
    p.drawImage(box, *fade->from_contents);
    p.setOpacity(keep);
  }
  if (contents_) {
    double keep = p.opacity();
    p.setOpacity(keep * f);
    p.drawImage(box, *contents_);
    p.setOpacity(keep);
  }
  if (!text_.empty()) {
    p.setFont(font_);
    p.setPen(qcolor(text_color_));
    int align = alignment_ == TextAlignment::Center  ? Qt::AlignHCenter
                : alignment_ == TextAlignment::Right ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    p.drawText(box, align | Qt::AlignTop | Qt::TextSingleLine, QString::fromStdString(text_));
  }
  // Sublayers need this layer's shown height to turn their y-up frames into the painter's y-down
  // coordinates.
  for (const auto& s : sublayers_) s->paint(p, h, flipped, now, false);
}

void Layer::paint(QPainter& p, double parent_height, bool flipped, double now,
                  bool is_root) const {
  // Comes before the test for hidden, so a hidden layer still sheds its own finished animations,
  // though painting does not reach its sublayers.
  const_cast<Layer*>(this)->drop_finished(now);
  if (hidden_) return;
  Rect f = presentation_frame(now);
  double opacity = presentation_opacity(now);
  if (opacity <= 0 || f.width <= 0 || f.height <= 0) return;
  p.save();
  // The painter's y runs down: in an unflipped parent 100 high, a frame with y = 10 and height 20
  // starts at 100 - 10 - 20 = 70. A root is not moved, so the painter must already stand at its
  // corner.
  if (!is_root) p.translate(f.x, flipped ? f.y : parent_height - f.y - f.height);
  double s = presentation_scale(now);
  if (s != 1) {
    // Scales about the centre of the shown frame, whatever the anchor point is.
    p.translate(f.width / 2, f.height / 2);
    p.scale(s, s);
    p.translate(-f.width / 2, -f.height / 2);
  }
  // Opacities multiply down the tree: 0.5 inside 0.5 shows at 0.25.
  p.setOpacity(p.opacity() * opacity);
  // Set after the transforms, so the clip moves and scales with the layer; intersecting keeps the
  // clips of the layers around it.
  if (masks_to_bounds_) p.setClipRect(QRectF(0, 0, f.width, f.height), Qt::IntersectClip);
  if (!mask_) {
    paint_content(p, f.width, f.height, flipped, now);
  } else {
    // Draw into a picture of its own, then keep only what the mask's alpha covers.
    qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // Sizes in device pixels, rounded up and at least 1: a width of 10.2 at ratio 2 gives 21. With
    // the ratio set on the images, painting goes on in layer units.
    QSize px(std::max(1, int(std::ceil(f.width * dpr))), std::max(1, int(std::ceil(f.height * dpr))));
    QImage layer_img(px, QImage::Format_ARGB32_Premultiplied);
    layer_img.setDevicePixelRatio(dpr);
    layer_img.fill(Qt::transparent);
    QImage mask_img(px, QImage::Format_ARGB32_Premultiplied);
    mask_img.setDevicePixelRatio(dpr);
    mask_img.fill(Qt::transparent);
    {
      // Each painter has a block of its own, so it has ended before its image is painted on again
      // or read.
      QPainter lp(&layer_img);
      lp.setRenderHints(p.renderHints());
      paint_content(lp, f.width, f.height, flipped, now);
    }
    {
      QPainter mp(&mask_img);
      // The mask is painted as an ordinary layer, with its own frame and opacity; a hidden mask
      // leaves its picture transparent, so nothing of this layer shows.
      mask_->paint(mp, f.height, flipped, now, false);
    }
    {
      QPainter lp(&layer_img);
      lp.setCompositionMode(QPainter::CompositionMode_DestinationIn);
      lp.drawImage(QPointF(0, 0), mask_img);
    }
    // The inner painter did not inherit p's opacity, so it is applied once here, to the finished
    // picture as a whole.
    p.drawImage(QPointF(0, 0), layer_img);
  }
  p.restore();
}

}  // namespace pelmo::ui
