// The compiler of arithmetic expressions over doubles.
//
// Grammar, lowest precedence first, every binary level left-associative:
//   list       = expression { "," expression }          (value of the last one)
//   expression = term { ("+" | "-") term }
//   term       = factor { ("*" | "/" | "%") factor }
//   factor     = power { "^" power }                    (2^3^2 is 64)
//   power      = { "+" | "-" } base                     (-2^2 is 4)
//   base       = number | name of 0 arguments [ "()" ] | name of 1 argument power
//              | name of n arguments "(" expression { "," expression } ")" | "(" list ")"
// Numbers are what strtod reads in the "C" locale (1e3, 0x1A), whatever the program's
// locale. Names are case-sensitive: the given variables first, then the built-ins.
#pragma once

#include <string_view>

#include "toolkit/numbers/expression/expr_node.h"

// Deepest nesting of parentheses, function arguments and one-argument functions a text may
// have; deeper text is a syntax error, so parsing never exhausts the stack.
constexpr int EXPR_MAX_NESTING = 256;

// Compiles `text` with `variables` (may be nullptr when `variable_count` is 0) into a folded
// tree, which the caller frees with expr_free, and sets *error to 0. On a syntax error:
// nullptr, and *error is the count of characters read up to and including the token where
// parsing stopped (at least 1). When memory runs out: nullptr and *error -1.
ExprNode* expr_compile(std::string_view text, const ExprVariable* variables, int variable_count,
                       int* error);

// Compiles `text` without variables, evaluates and frees the tree. NaN when the text does not
// compile, *error then saying where (as expr_compile).
double expr_evaluate_text(std::string_view text, int* error);
