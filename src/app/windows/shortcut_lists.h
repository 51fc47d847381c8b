// The texts of the keyboard shortcuts panel: one column per list. Keys are named as they
// are pressed here: "Ctrl", "Alt", "Shift".
#pragma once

#include <array>

namespace pelmo::app::shortcut_lists {

// The size is written out, so one text too many fails to compile, while one too few leaves a null
// pointer at the end, from which no std::string for DialogShortcuts::create_label_group can be
// built.
inline constexpr std::array<const char*, 15> kNavigation = {
    "Space : Play/Pause",
    "L : Play Forward / Increase play forward speed",
    "K : Pause",
    "J : Play backward / Increase play backward speed",
    "Left / Right arrow : Prev/Next frame",
    "Shift Left / Right arrow : 10 frames before/after",
    "Alt Shift Left / Right arrow : 1s before/after",
    "Home : Go to start",
    "End : Go to end",
    "i : Set in point",
    "o : Set out point",
    "Alt i : Reset in point",
    "Alt o : Reset out point",
    "Shift i : Go to in point",
    "Shift o : Go to out point",
};

// These are display texts only: changing one here does not change the key that triggers the
// action.
inline constexpr std::array<const char*, 4> kView = {
    "Double click : Toggle fullscreen mode",
    "Esc : Output full screen",
    "Ctrl i : Show/Hide informations",
    "Ctrl O : Open file",
};

// Wheel, plus and minus come in pairs; the Alt entry of each is the one that zooms on the cursor.
inline constexpr std::array<const char*, 9> kPanZoom = {
    "Space clic dragged : Pan mode",
    "Middle mouse clic dragged : Pan",
    "Middle mouse wheel : Zoom +/-",
    "Alt Middle mouse wheel : Zoom +/- on cursor",
    "Ctrl + : Zoom +",
    "Alt Ctrl + : Zoom + on cursor",
    "Ctrl - : Zoom -",
    "Alt Ctrl - : Zoom - on cursor",
    "Shift Z : Zoom fit",
};

}  // namespace pelmo::app::shortcut_lists
