// Named pictures of the bundle (resources/pictures). A name is looked up as given and,
// without an extension, with ".png" added; a missing name answers nothing. A picture
// may come with a double-resolution version "NAME@2x.png" for device pixel ratios of 2.
#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/geometry.h"

namespace pelmo::ui {

std::optional<QImage> named_picture(std::string_view name);

// The picture to draw at a device pixel ratio: from 1.5 up, "NAME@2x.EXT" when the
// bundle has it, else the picture of that name.
std::optional<QImage> named_picture_for_ratio(std::string_view name, double device_pixel_ratio);

// Size in points: the picture's pixels, or half of them when only a "@2x" picture exists.
std::optional<Size> named_picture_point_size(std::string_view name);

// Tests: make a name answer nothing, and make every name visible again.
void hide_picture_name(std::string name);
void unhide_picture_names();

}  // namespace pelmo::ui
