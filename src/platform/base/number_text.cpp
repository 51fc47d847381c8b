#include "platform/base/number_text.h"

#include <locale.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace pelmo {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

size_t skip_digits(std::string_view s, size_t i) {
  while (i < s.size() && is_digit(s[i])) ++i;
  return i;
}

// One C locale for the life of the program; newlocale is thread-safe and the static
// is initialised once.
locale_t c_locale() {
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  return loc;
}

}  // namespace

std::string format_fixed(double value, int decimals) {
  // Largest double in fixed form: 309 digits, sign, point and the decimals.
  char buf[320 + 64];
  if (decimals < 0) decimals = 0;
  if (decimals > 64) decimals = 64;
  auto res = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, decimals);
  if (res.ec != std::errc()) return std::string();
  return std::string(buf, res.ptr);
}

std::string format_unsigned(uint64_t value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof(buf), value);
  return std::string(buf, res.ptr);
}

float parse_leading_float(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && is_blank(text[i])) ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  const size_t int_begin = i;
  i = skip_digits(text, i);
  size_t mantissa_digits = i - int_begin;
  if (i < text.size() && text[i] == '.') {
    const size_t frac_begin = i + 1;
    const size_t frac_end = skip_digits(text, frac_begin);
    mantissa_digits += frac_end - frac_begin;
    i = frac_end;
  }
  if (mantissa_digits == 0) return 0.0f;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const size_t exp_end = skip_digits(text, j);
    if (exp_end > j) i = exp_end;  // an "e" without digits is not part of the number
  }
  // strtof_l rounds correctly and gives HUGE_VALF or 0 out of range; the span holds
  // only the decimal forms checked above, so no hexadecimal or "inf" can slip in.
  const std::string number(text.substr(start, i - start));
  const locale_t loc = c_locale();
  if (loc == static_cast<locale_t>(0)) return 0.0f;
  return strtof_l(number.c_str(), nullptr, loc);
}

std::optional<uint64_t> parse_unsigned_integer_part(std::string_view text) {
  size_t begin = 0, end = text.size();
  while (begin < end && is_blank(text[begin])) ++begin;
  while (end > begin && is_blank(text[end - 1])) --end;
  const std::string_view s = text.substr(begin, end - begin);

  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t int_begin = i;
  i = skip_digits(s, i);
  const size_t int_end = i;
  size_t frac_digits = 0;
  if (i < s.size() && s[i] == '.') {
    const size_t frac_end = skip_digits(s, i + 1);
    frac_digits = frac_end - (i + 1);
    i = frac_end;
  }
  if (i != s.size() || (int_end == int_begin && frac_digits == 0)) return std::nullopt;

  uint64_t value = 0;
  if (int_end > int_begin) {
    auto res = std::from_chars(s.data() + int_begin, s.data() + int_end, value);
    if (res.ec != std::errc()) return std::nullopt;  // 2^64 or more
  }
  if (negative && value != 0) return std::nullopt;
  return value;
}

}  // namespace pelmo
