// A picture held in memory: a named picture of the bundle or a picture file given by path
// (PNG, JPEG and the other formats the toolkit reads), read once, with its size in points.
// Views that are handed the picture itself show it as a layer's contents.
#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "platform/ui/geometry.h"
#include "platform/ui/layer.h"

namespace pelmo::ui {

class Picture {
 public:
  // The bundle's picture of that name (its double-resolution version when there is one),
  // or nothing when the bundle has no such picture.
  static std::optional<Picture> named(std::string_view name);
  // The picture in the file (one pixel per point), or nothing when the file cannot be
  // read as a picture.
  static std::optional<Picture> from_file(std::string_view path);

  Size size() const { return size_; }

  struct Native;  // the window-system layer's image
  const Native& native() const { return *native_; }

 private:
  Picture(std::shared_ptr<const Native> native, Size size) : native_(std::move(native)), size_(size) {}
  std::shared_ptr<const Native> native_;
  Size size_;
};

// The picture as the layer's contents, stretched over its bounds.
void set_layer_contents(Layer& layer, const Picture& picture);

}  // namespace pelmo::ui
