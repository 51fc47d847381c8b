// Number texts that use "." as decimal separator whatever the user's locale: the
// preferences file must read the same on every machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pelmo {

// printf "%.<decimals>f" in the C locale (8e9 with 6 decimals: "8000000000.000000").
std::string format_fixed(double value, int decimals);

// printf "%llu": unsigned decimal without sign or leading zeros.
std::string format_unsigned(uint64_t value);

// The leading decimal number of `text` in single precision, after leading blanks:
// optional sign, digits, optional "." and digits, optional exponent. 0 when the text
// does not begin with such a number. Too large a value gives an infinity, too small
// a one 0; "inf", "nan" and hexadecimal forms are not numbers here.
float parse_leading_float(std::string_view text);

// Reads the whole text (blanks around it allowed) as a decimal number: optional
// sign, digits, optional "." and digits. Returns its integer part, truncated towards
// zero; nothing when the text is not such a number, when the integer part is
// negative, or when it does not fit in 64 bits. Plain unsigned integers read exactly.
std::optional<uint64_t> parse_unsigned_integer_part(std::string_view text);

}  // namespace pelmo
