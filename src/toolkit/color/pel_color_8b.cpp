/*
 * Holds a colour as four bytes and converts it to and from a dictionary of loosely typed values.
 * Reading goes through component(), which yields a byte or nothing, and the caller supplies the
 * default for each key.
 */
#include "toolkit/color/pel_color_8b.h"

#include <cmath>
#include <optional>

#include "platform/base/log.h"

namespace pelmo::toolkit {
namespace {

std::optional<std::uint8_t> component(const Dict& dict, const char* key) {
  const auto it = dict.find(key);
  if (it == dict.end()) return std::nullopt;
  if (const auto* i = std::get_if<std::int64_t>(&it->second)) {
    // Read as unsigned: a negative number is far above 255.
    const auto u = static_cast<std::uint64_t>(*i);
    if (u >= 256) return std::nullopt;
    return static_cast<std::uint8_t>(u);
  }
  if (const auto* d = std::get_if<double>(&it->second)) {
    // Written as a negated range test so that NaN, which fails every comparison, is refused too.
    // 255.9 passes and is cut to 255; 256.0 and -0.5 are refused.
    if (!(*d >= 0 && *d < 256)) return std::nullopt;
    return static_cast<std::uint8_t>(std::trunc(*d));
  }
  return std::nullopt;
}

}  // namespace

PelColor8b::PelColor8b(unsigned r, unsigned g, unsigned b, unsigned a)
    : red(static_cast<std::uint8_t>(r & 0xFF)),
      green(static_cast<std::uint8_t>(g & 0xFF)),
      blue(static_cast<std::uint8_t>(b & 0xFF)),
      alpha(static_cast<std::uint8_t>(a & 0xFF)) {}

void PelColor8b::set_with(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a) {
  red = r;
  green = g;
  blue = b;
  alpha = a;
}

void PelColor8b::set_grey(std::uint8_t grey) { set_with(grey, grey, grey, 255); }

Dict PelColor8b::get_json_dict() const {
  Dict dict{{"r", std::int64_t{red}}, {"g", std::int64_t{green}}, {"b", std::int64_t{blue}}};
  // Opaque alpha can be left out because set_with_json_dict() reads a missing "a" as 255.
  if (alpha != 255) dict["a"] = std::int64_t{alpha};
  return dict;
}

void PelColor8b::set_with_json_dict(const std::any& object) {
  // The pointer form of any_cast gives null for an empty any or another type instead of throwing.
  const auto* dict = std::any_cast<Dict>(&object);
  if (!dict) {
    log_line("Invalid color json data");
    return;
  }
  // Components fall back one by one, not to their old values: r = 300 with g = 20 alone gives 0,
  // 20, 0, 255.
  red = component(*dict, "r").value_or(0);
  green = component(*dict, "g").value_or(0);
  blue = component(*dict, "b").value_or(0);
  alpha = component(*dict, "a").value_or(255);
}

std::string PelColor8b::description() const {
  // to_string() takes the bytes as integers, so they appear as digits, not characters.
  return "PelColorRGBA8 : RGBA : " + std::to_string(red) + "/" + std::to_string(green) + "/" +
         std::to_string(blue) + "/" + std::to_string(alpha);
}

}  // namespace pelmo::toolkit
