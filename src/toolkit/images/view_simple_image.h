// View_SimpleImage: one picture in a layer of its own, a named picture of the bundle or a
// picture file. The picture keeps its aspect ratio inside the view (mode 0), is stretched
// over it (mode 1) or covers it (any other mode), changes with a cross-fade, and is not
// loaded again when the same name is set again. Clicks go to a delegate (a double click's
// second release as a double click), or to a target-action; the tooltip notification is
// posted while the pointer is over the view.
//
//   auto* icon = new View_SimpleImage({8, 3, 50, 50}, "ICON_PLAYER_100.png");
//   parent->add_subview(icon);
//   icon->set_frame(...); icon->resize_view();   // the owner lays the picture out again
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/ui/layer.h"
#include "platform/ui/picture.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {

class ViewSimpleImageDelegate : public virtual DelegateProtocol {
 public:
  // A single click, with the event's modifier flags as they are.
  virtual void ViewSimpleImage_Clic(long tag_view, std::uint64_t modifiers) = 0;
  // The second release of a double click (the first one has sent ViewSimpleImage_Clic).
  virtual void ViewSimpleImage_DoubleClic(long tag_view) = 0;
  virtual void ViewSimpleImage_RightClic(long tag_view, const ui::MouseEvent& event) = 0;
};

// How the picture is placed in the bounds.
enum ViewSimpleImageMode : unsigned {
  kViewSimpleImageFit = 0,      // whole picture visible, centred, aspect kept
  kViewSimpleImageStretch = 1,  // the picture takes the bounds
  kViewSimpleImageFill = 2,     // (any other value) covers the bounds, centred, aspect kept
};

class View_SimpleImage : public Control {
 public:
  explicit View_SimpleImage(ui::Rect frame);
  // With the picture of that name shown (an empty name leaves the view empty).
  View_SimpleImage(ui::Rect frame, std::string_view image_name);

  void set_delegate_view(ViewSimpleImageDelegate* delegate) { delegate_view_ = delegate; }
  ViewSimpleImageDelegate* delegate_view() const { return delegate_view_.get(); }

  unsigned mode() const { return mode_; }
  void set_mode(unsigned mode) { mode_ = mode; }

  // A picture of the bundle by name, cross-fading over `fade_seconds` (none when 0 or
  // less). An empty name empties the view. The same name again changes nothing (while
  // the cache check is on). A missing picture logs "Can't find image : NAME", answers
  // false and leaves the view as it was.
  bool set_image_named(std::string_view name, double fade_seconds = 1.0);
  // The same with a picture file given by path.
  bool set_ext_image_named(std::string_view path, double fade_seconds = 1.0);

  // Shows the picture itself, cross-fading over `fade_seconds` (none when 0 or less), and
  // places it. The cached name is left as it is.
  void set_content_with_fade_duration(const ui::Picture& picture, double fade_seconds);
  // Logs "Set content View Simple Image deprecated", then shows the picture with a fade
  // of 1 second.
  void set_content(const ui::Picture& picture);

  // Places the picture for the current bounds, mode and ratio; owners call it after
  // they change the frame.
  void resize_view() override;

  // True when `name` is the picture shown and the cache check is on.
  bool can_reuse_cache(std::string_view name) const;
  void clear_cache_path() { cache_img_path_.clear(); }
  void set_use_check_cache_path(bool on) { use_check_cache_path_ = on; }
  const std::string& cache_img_path() const { return cache_img_path_; }

  // Width / height of the picture shown (1 before any).
  double layer_ratio() const { return layer_ratio_; }
  ui::Layer& layer_image() { return *layer_image_; }

 protected:
  bool mouse_up(const ui::MouseEvent& event) override;
  bool right_mouse_up(const ui::MouseEvent& event) override;

 private:
  enum class Source { Bundle, File };
  bool set_picture(Source source, std::string_view name, double fade_seconds);

  WeakDelegate<ViewSimpleImageDelegate> delegate_view_;
  unsigned mode_ = kViewSimpleImageFit;
  std::shared_ptr<ui::Layer> layer_image_;
  double layer_ratio_ = 1.0;
  bool use_check_cache_path_ = true;
  std::string cache_img_path_;
};

}  // namespace pelmo::toolkit
