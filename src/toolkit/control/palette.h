// The program's palette and the transparency of disabled controls.
#pragma once

#include "platform/ui/geometry.h"

namespace pelmo::toolkit::palette {

// Window, timeline and dialog background.
inline const ui::Color kWindowBackground = ui::Color::rgb255(6, 11, 14);
// Panel and log background.
inline const ui::Color kPanelBackground = ui::Color::rgb255(50, 64, 77);
// Control background, menu line and group rule.
inline const ui::Color kControlBackground = ui::Color::rgb255(35, 45, 54);
// Highlighted menu line and button rollover.
inline const ui::Color kHighlight = ui::Color::rgb255(69, 88, 106);
// Transport bar and audio panels.
inline const ui::Color kTransportBackground = ui::Color::rgb255(23, 43, 55);
inline const ui::Color kLinkText = ui::Color::rgb255(106, 186, 253);
inline const ui::Color kSecondaryText = ui::Color::rgb255(213, 213, 213);
inline const ui::Color kText = ui::Color::rgb255(255, 255, 255);

}  // namespace pelmo::toolkit::palette

namespace pelmo::toolkit {

// Alpha of a disabled control, by kind.
inline constexpr double kDisabledAlphaLabel = 0.6;
inline constexpr double kDisabledAlphaTextButton = 0.6;
inline constexpr double kDisabledAlphaImageButton = 0.5;
inline constexpr double kDisabledAlphaCheckbox = 0.699999988079071;  // 0.7 in single precision

}  // namespace pelmo::toolkit
