/*
 * Shows one picture in a sublayer and keeps that sublayer's frame in step with the view. Both
 * naming setters go through set_picture(), which loads the picture, remembers its name and hands
 * it to set_content_with_fade_duration(); that records the ratio, swaps the contents and calls
 * resize_view(). The ratio has to be stored before the layout runs, because the layout reads it.
 */
#include "toolkit/images/view_simple_image.h"

#include <optional>

#include "toolkit/control/control_support.h"

namespace pelmo::toolkit {

View_SimpleImage::View_SimpleImage(ui::Rect frame) : Control(frame) {
  layer_image_ = ui::Layer::create();
  layer_image_->set_frame(bounds());
  layer().add_sublayer(layer_image_);
}

View_SimpleImage::View_SimpleImage(ui::Rect frame, std::string_view image_name)
    : View_SimpleImage(frame) {
  set_image_named(image_name);
}

bool View_SimpleImage::can_reuse_cache(std::string_view name) const {
  return !name.empty() && use_check_cache_path_ && !cache_img_path_.empty() &&
         cache_img_path_ == name;
}

bool View_SimpleImage::set_image_named(std::string_view name, double fade_seconds) {
  return set_picture(Source::Bundle, name, fade_seconds);
}

bool View_SimpleImage::set_ext_image_named(std::string_view path, double fade_seconds) {
  return set_picture(Source::File, path, fade_seconds);
}

bool View_SimpleImage::set_picture(Source source, std::string_view name, double fade_seconds) {
  if (name.empty()) {
    // Forgetting the name lets the same picture be loaded again after the view was emptied.
    cache_img_path_.clear();
    ui::LayerTransaction transaction;
    transaction.disable_actions();
    layer_image_->clear_contents();
    return true;
  }
  if (can_reuse_cache(name)) return true;
  const std::optional<ui::Picture> picture =
      source == Source::Bundle ? ui::Picture::named(name) : ui::Picture::from_file(name);
  if (!picture) {
    log_console(format_text("Can't find image : %.*s", int(name.size()), name.data()));
    return false;
  }
  // Stored only once the load has succeeded, so a name that fails does not replace the previous
  // one.
  cache_img_path_ = std::string(name);
  set_content_with_fade_duration(*picture, fade_seconds);
  return true;
}

void View_SimpleImage::set_content_with_fade_duration(const ui::Picture& picture, double fade_seconds) {
  const ui::Size size = picture.size();
  // A picture without height gets ratio 1, which avoids dividing by zero.
  layer_ratio_ = size.height > 0 ? size.width / size.height : 1.0;
  {
    ui::LayerTransaction transaction;
    if (fade_seconds <= 0)
      transaction.disable_actions();
    else
      transaction.set_animation_duration(fade_seconds);
    ui::set_layer_contents(*layer_image_, picture);
  }
  resize_view();
}

void View_SimpleImage::set_content(const ui::Picture& picture) {
  log_console("Set content View Simple Image deprecated");
  set_content_with_fade_duration(picture, 1.0);
}

// In a 100 x 50 view a square picture (r = 1, w / h = 2) gets {25, 0, 50, 50} in fit mode and {0,
// -25, 100, 100} in fill mode. A view without height, or one with exactly the picture's ratio,
// gives the layer the whole bounds.
void View_SimpleImage::resize_view() {
  const double w = bounds().width, h = bounds().height, r = layer_ratio_;
  ui::Rect f = bounds();
  if (mode_ != kViewSimpleImageStretch && h > 0 && r != w / h) {
    const bool wider = r > w / h;
    if (mode_ == kViewSimpleImageFit ? !wider : wider)
      f = {(w - r * h) / 2, 0, r * h, h};  // as high as the view
    else
      f = {0, (h - w / r) / 2, w, w / r};  // as wide as the view
  }
  ui::LayerTransaction transaction;
  transaction.disable_actions();
  layer_image_->set_frame(f);
}

bool View_SimpleImage::mouse_up(const ui::MouseEvent& event) {
  if (ViewSimpleImageDelegate* d = delegate_view_.get()) {
    if (event.click_count == 1)
      d->ViewSimpleImage_Clic(tag_view(), event.modifiers);
    else
      d->ViewSimpleImage_DoubleClic(tag_view());
  } else {
    // The target-action is used only without a delegate, and then whatever the click count.
    perform_selector_action();
  }
  return true;
}

bool View_SimpleImage::right_mouse_up(const ui::MouseEvent& event) {
  if (ViewSimpleImageDelegate* d = delegate_view_.get()) d->ViewSimpleImage_RightClic(tag_view(), event);
  return true;
}

}  // namespace pelmo::toolkit
