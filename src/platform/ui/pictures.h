// Named pictures of the bundle (resources/pictures). A name is looked up as given and,
// without an extension, with ".png" added; a missing name answers nothing.
#pragma once

#include <QImage>

#include <optional>
#include <string>
#include <string_view>

namespace pelmo::ui {

std::optional<QImage> named_picture(std::string_view name);

// Tests: make a name answer nothing, and make every name visible again.
void hide_picture_name(std::string name);
void unhide_picture_names();

}  // namespace pelmo::ui
