// A colour as four 8-bit components, with a dictionary form for storing it: keys "r",
// "g" and "b", and "a" only when the colour is not opaque.
#pragma once

#include <any>
#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace pelmo::toolkit {

// A value of a stored dictionary: a whole number, a real number or a text.
using DictValue = std::variant<std::int64_t, double, std::string>;
using Dict = std::map<std::string, DictValue>;

class PelColor8b {
 public:
  PelColor8b() = default;  // opaque black
  // Each value keeps its low 8 bits (257 gives 1).
  PelColor8b(unsigned r, unsigned g, unsigned b, unsigned a = 255);

  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  std::uint8_t alpha = 255;

  void set_with(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);
  void set_grey(std::uint8_t grey);  // opaque
  void set_a(std::uint8_t a) { alpha = a; }

  Dict get_json_dict() const;
  // A dictionary sets the four components; a missing key, a value that is not a
  // number or a number outside 0..255 gives 0 (alpha 255). Anything else logs
  // "Invalid color json data" and changes nothing.
  void set_with_json_dict(const std::any& object);

  bool is_equal_to_color(const PelColor8b& other) const { return *this == other; }
  bool operator==(const PelColor8b&) const = default;
  // "PelColorRGBA8 : RGBA : r/g/b/a"
  std::string description() const;
};

}  // namespace pelmo::toolkit
