// Pictures read from files given by path (PNG, JPEG and the other formats the toolkit
// reads), beside the bundle's named pictures: for views that show a picture of the
// user's.
#pragma once

#include <optional>
#include <string_view>

#include "platform/ui/geometry.h"
#include "platform/ui/layer.h"

namespace pelmo::ui {

// Size in points (one pixel per point) of the picture in the file, or nothing when the
// file cannot be read as a picture.
std::optional<Size> picture_file_size(std::string_view path);

// Makes the picture of the file the layer's contents; false, changing nothing, when the
// file cannot be read as a picture.
bool set_layer_contents_from_file(Layer& layer, std::string_view path);

}  // namespace pelmo::ui
