// The fonts of the application bundle, by the names the widgets ask for (the file names
// under resources/fonts).
#pragma once

namespace pelmo::toolkit {

inline constexpr const char* kFontRegular = "Roboto-Regular";
inline constexpr const char* kFontItalic = "Roboto-Italic";
inline constexpr const char* kFontLightItalic = "Roboto-LightItalic";
inline constexpr const char* kFontBold = "Roboto-Bold";

}  // namespace pelmo::toolkit
