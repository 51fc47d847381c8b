// How text sits in its rectangle: horizontal alignment and where a line too long for
// its width loses characters (an ellipsis "…" marks the cut).
#pragma once

namespace pelmo::ui {

enum class TextAlignment { Left, Center, Right };

enum class Truncation { None, Head, Middle, Tail };

}  // namespace pelmo::ui
