/*
 * Supplies the functions an expression can call by name and the arithmetic behind its operators. A
 * name is found by binary search in a table built once and shared by all callers; each entry
 * carries a function pointer with its signature erased, and its type code tells how many arguments
 * the function takes. Factorials and combinations are worked out in 64-bit integers, checked
 * before each multiplication, and come back as doubles.
 */
#include "toolkit/numbers/expression/expr_builtins.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// 2^32 - 1. Operands are held to it before conversion, as converting a double beyond the integer's
// range is undefined.
constexpr double kLargestOperand = 4294967295.0;
constexpr uint64_t kMax64 = std::numeric_limits<uint64_t>::max();

double fn_abs(double a) { return std::fabs(a); }
double fn_acos(double a) { return std::acos(a); }
double fn_asin(double a) { return std::asin(a); }
double fn_atan(double a) { return std::atan(a); }
double fn_atan2(double a, double b) { return std::atan2(a, b); }
double fn_ceil(double a) { return std::ceil(a); }
double fn_cos(double a) { return std::cos(a); }
double fn_cosh(double a) { return std::cosh(a); }
double fn_e() { return 2.718281828459045; }
double fn_exp(double a) { return std::exp(a); }
double fn_floor(double a) { return std::floor(a); }
double fn_ln(double a) { return std::log(a); }
double fn_log10(double a) { return std::log10(a); }
double fn_pi() { return 3.141592653589793; }
double fn_sin(double a) { return std::sin(a); }
double fn_sinh(double a) { return std::sinh(a); }
double fn_sqrt(double a) { return std::sqrt(a); }
double fn_tan(double a) { return std::tan(a); }
double fn_tanh(double a) { return std::tanh(a); }

// Erases the signature so that functions of different arity fit one table. The pointer must be
// cast back to its true type before a call, so the P0, P1 or P2 beside it has to match the
// function.
template <class F>
ExprFn fn(F f) {
  return reinterpret_cast<ExprFn>(f);
}

constexpr int P0 = EXPR_FUNCTION0 | EXPR_FLAG_PURE;
constexpr int P1 = (EXPR_FUNCTION0 + 1) | EXPR_FLAG_PURE;
constexpr int P2 = (EXPR_FUNCTION0 + 2) | EXPR_FLAG_PURE;

}  // namespace

const ExprVariable* expr_builtins() {
  // Built on first use: function addresses are no constant expressions.
  static const ExprVariable table[EXPR_BUILTIN_COUNT] = {
      {"abs", nullptr, fn(fn_abs), P1, nullptr},
      {"acos", nullptr, fn(fn_acos), P1, nullptr},
      {"asin", nullptr, fn(fn_asin), P1, nullptr},
      {"atan", nullptr, fn(fn_atan), P1, nullptr},
      {"atan2", nullptr, fn(fn_atan2), P2, nullptr},
      {"ceil", nullptr, fn(fn_ceil), P1, nullptr},
      {"cos", nullptr, fn(fn_cos), P1, nullptr},
      {"cosh", nullptr, fn(fn_cosh), P1, nullptr},
      {"e", nullptr, fn(fn_e), P0, nullptr},
      {"exp", nullptr, fn(fn_exp), P1, nullptr},
      {"fac", nullptr, fn(expr_fac), P1, nullptr},
      {"floor", nullptr, fn(fn_floor), P1, nullptr},
      {"ln", nullptr, fn(fn_ln), P1, nullptr},
      {"log", nullptr, fn(fn_log10), P1, nullptr},
      {"log10", nullptr, fn(fn_log10), P1, nullptr},
      {"ncr", nullptr, fn(expr_ncr), P2, nullptr},
      {"npr", nullptr, fn(expr_npr), P2, nullptr},
      {"pi", nullptr, fn(fn_pi), P0, nullptr},
      {"pow", nullptr, fn(expr_power), P2, nullptr},
      {"sin", nullptr, fn(fn_sin), P1, nullptr},
      {"sinh", nullptr, fn(fn_sinh), P1, nullptr},
      {"sqrt", nullptr, fn(fn_sqrt), P1, nullptr},
      {"tan", nullptr, fn(fn_tan), P1, nullptr},
      {"tanh", nullptr, fn(fn_tanh), P1, nullptr},
  };
  return table;
}

const ExprVariable* expr_find_builtin(const char* name, size_t length) {
  const std::string_view wanted(name, length);
  const ExprVariable* begin = expr_builtins();
  const ExprVariable* end = begin + EXPR_BUILTIN_COUNT;
  // Gives the first name not below the wanted one, which may be a longer name: "at" lands on
  // "atan". Hence the equality test that follows.
  const ExprVariable* it = std::lower_bound(
      begin, end, wanted,
      [](const ExprVariable& entry, std::string_view key) { return std::string_view(entry.name) < key; });
  if (it == end || std::string_view(it->name) != wanted) return nullptr;
  return it;
}

double expr_fac(double x) {
  // Tested before truncation, so -0.5 gives NaN, not 0! = 1.
  if (std::isnan(x) || x < 0.0) return NAN;
  if (x > kLargestOperand) return INFINITY;
  const uint64_t n = static_cast<uint64_t>(x);
  uint64_t product = 1;
  for (uint64_t i = 2; i <= n; ++i) {
    // Dividing the limit tests the product without overflowing. 20! is about 2.43e18 and still
    // fits; at i = 21 the limit is about 8.78e17, so the answer is infinity.
    if (product > kMax64 / i) return INFINITY;
    product *= i;
  }
  return static_cast<double>(product);
}

double expr_ncr(double n, double r) {
  if (std::isnan(n) || std::isnan(r) || n < r || n < 0.0 || r < 0.0) return NAN;
  if (n > kLargestOperand || r > kLargestOperand) return INFINITY;
  const uint64_t big_n = static_cast<uint64_t>(n);
  uint64_t small_r = static_cast<uint64_t>(r);
  // C(N, R) equals C(N, N - R), so the smaller count is used. For ncr(10, 8), R becomes 2 and the
  // value goes 1, 9, 9 * 10 / 2 = 45.
  if (small_r > big_n / 2) small_r = big_n - small_r;
  // After step i the value is C(N - R + i, i), at least 2^i: the loop leaves 64 bits within
  // 64 steps unless R is small.
  uint64_t value = 1;
  for (uint64_t i = 1; i <= small_r; ++i) {
    const uint64_t factor = big_n - small_r + i;
    if (value > kMax64 / factor) return INFINITY;
    // Multiplying first keeps the division exact, since the quotient is itself a binomial
    // coefficient.
    value = value * factor / i;
  }
  return static_cast<double>(value);
}

// NaN from expr_ncr carries through the product: npr(2, 3) is NaN, though fac(3) is 6.
double expr_npr(double n, double r) { return expr_ncr(n, r) * expr_fac(r); }

double expr_add(double a, double b) { return a + b; }
double expr_sub(double a, double b) { return a - b; }
double expr_mul(double a, double b) { return a * b; }
double expr_divide(double a, double b) { return a / b; }
double expr_remainder(double a, double b) { return std::fmod(a, b); }
double expr_power(double a, double b) { return std::pow(a, b); }
double expr_negate(double a) { return -a; }
double expr_comma(double, double b) { return b; }
