// The keys the video view passes to its owner: every other key is dropped there (it
// reaches neither the owner nor the views behind it). Codes are the program's key codes.
#pragma once

#include <array>
#include <cstdint>

namespace pelmo::app {

// Key-down: arrows, the zoom keys ("+" or "=", "-", keypad + and -), J, K, L, Escape, Z,
// Home, End, Space.
inline constexpr std::array<std::uint16_t, 16> kVideoKeyDownCodes = {
    123, 125, 126, 124, 44, 69, 24, 78, 38, 40, 37, 53, 13, 115, 119, 49};
// Key-up: Space, K, I, O.
inline constexpr std::array<std::uint16_t, 4> kVideoKeyUpCodes = {49, 40, 34, 31};

constexpr bool is_video_key_down(std::uint16_t code) {
  for (std::uint16_t c : kVideoKeyDownCodes)
    if (c == code) return true;
  return false;
}

constexpr bool is_video_key_up(std::uint16_t code) {
  for (std::uint16_t c : kVideoKeyUpCodes)
    if (c == code) return true;
  return false;
}

}  // namespace pelmo::app
