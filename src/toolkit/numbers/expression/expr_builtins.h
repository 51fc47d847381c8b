// The functions and constants every expression may use, and the operators the parser
// builds its nodes with.
#pragma once

#include <cstddef>

#include "toolkit/numbers/expression/expr_node.h"

// 24 pure functions, in byte order of their names for binary search: abs acos asin atan
// atan2 ceil cos cosh e exp fac floor ln log log10 ncr npr pi pow sin sinh sqrt tan tanh.
// log is the base-10 logarithm, ln the natural one.
constexpr size_t EXPR_BUILTIN_COUNT = 24;
const ExprVariable* expr_builtins();

// The built-in of that name (case-sensitive), or nullptr.
const ExprVariable* expr_find_builtin(const char* name, size_t length);

// Factorial of x truncated toward zero: NaN below 0 (and for NaN), +infinity above
// 4294967295 or once the product leaves 64 bits (fac(21)).
double expr_fac(double x);
// Combinations of r among n, on 64-bit integers: NaN when n < r, n < 0 or r < 0 (and for
// NaN), +infinity above 4294967295 or once a product leaves 64 bits.
double expr_ncr(double n, double r);
// Permutations: ncr(n, r) * fac(r).
double expr_npr(double n, double r);

// Operators.
double expr_add(double a, double b);
double expr_sub(double a, double b);
double expr_mul(double a, double b);
double expr_divide(double a, double b);
double expr_remainder(double a, double b);  // fmod: the sign of the dividend
double expr_power(double a, double b);
double expr_negate(double a);
double expr_comma(double a, double b);      // the right operand
