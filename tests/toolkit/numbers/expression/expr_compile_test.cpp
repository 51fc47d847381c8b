/*
 * Feeds texts to the expression engine and checks the value, or the position where reading
 * stopped. Two routes are used: expr_evaluate_text gives a number at once, while expr_compile
 * gives a tree that expr_eval can run again and again and that Tree frees. An error of 0 means the
 * text was read, even when the result is infinite or NaN; a syntax error gives a positive position
 * along with NaN or a null tree. The tables cover grammar, built-ins and errors, and the later
 * tests cover folding, caller-supplied names and very long or deep texts.
 */
#include "toolkit/numbers/expression/expr_compile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "toolkit/numbers/expression/expr_builtins.h"

namespace {

using Tree = std::unique_ptr<ExprNode, ExprTreeFree>;

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;

struct ValueCase {
  const char* text;
  double value;
};

// EXPECT_DOUBLE_EQ accepts a difference of up to four units in the last place, which leaves room
// for rounding in the functions.
class ExprValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExprValue, EvaluatesToTheExpectedDouble) {
  const ValueCase& c = GetParam();
  // Starts at a value that no test here expects, so reading 0 afterwards proves that the call
  // wrote it.
  int error = -2;
  const double v = expr_evaluate_text(c.text, &error);
  EXPECT_EQ(error, 0) << c.text;
  EXPECT_DOUBLE_EQ(v, c.value) << c.text;
}

// Some rows differ from common notation. Powers group from the left, so 2^3^2 is 8^2 = 64, and a
// sign binds tighter than a power, so -2^2 is 4. A name without parentheses takes just the next
// operand: sin 2^2 is (sin 2)^2. A comma yields its right side, and % keeps the sign of the left
// operand, so -5 % 3 is -2. fac drops the fraction, which makes fac(0.5) equal to fac(0).
INSTANTIATE_TEST_SUITE_P(
    Table, ExprValue,
    ::testing::Values(
        // Precedence and associativity.
        ValueCase{"1+2*3", 7}, ValueCase{"(1+2)*3", 9}, ValueCase{"10-4-3", 3}, ValueCase{"64/4/2", 8},
        ValueCase{"2^3^2", 64}, ValueCase{"-2^2", 4}, ValueCase{"2^-1", 0.5}, ValueCase{"2*-3", -6},
        ValueCase{"--3", 3}, ValueCase{"---3", -3}, ValueCase{"+-+3", -3}, ValueCase{"5,10", 10},
        ValueCase{"(5,10)*2", 20}, ValueCase{"-5 % 3", -2}, ValueCase{"7%3*2", 2}, ValueCase{"1920/2", 960},
        // Numbers as strtod reads them; blanks between tokens.
        ValueCase{"1e3", 1000}, ValueCase{"2.5E-1", 0.25}, ValueCase{"0x1A", 26}, ValueCase{".5", 0.5},
        ValueCase{"3.", 3}, ValueCase{" 1 +\t2\n*\r3 ", 7},
        // Built-ins: constants with or without "()", one argument without parentheses.
        ValueCase{"e", kE}, ValueCase{"e()", kE}, ValueCase{"pi()", kPi}, ValueCase{"2*pi", 2 * kPi},
        ValueCase{"sqrt 16", 4}, ValueCase{"sqrt(16)+1", 5}, ValueCase{"sin 2^2", std::sin(2.0) * std::sin(2.0)},
        ValueCase{"abs -3", 3}, ValueCase{"log(100)", 2}, ValueCase{"log10(1000)", 3}, ValueCase{"ln(e)", 1},
        ValueCase{"exp(0)", 1}, ValueCase{"atan2(1,1)", kPi / 4}, ValueCase{"atan2(1, -1)", 3 * kPi / 4},
        ValueCase{"pow(2,10)", 1024}, ValueCase{"pow(2, 1+2)", 8}, ValueCase{"floor(-2.5)", -3},
        ValueCase{"ceil(2.1)", 3}, ValueCase{"cos 0", 1}, ValueCase{"cosh 0", 1}, ValueCase{"tan 0", 0},
        ValueCase{"acos 1", 0}, ValueCase{"asin 1", kPi / 2}, ValueCase{"atan 1", kPi / 4},
        ValueCase{"sinh 0", 0}, ValueCase{"tanh 0", 0},
        // Integer functions.
        ValueCase{"fac(0)", 1}, ValueCase{"fac(0.5)", 1}, ValueCase{"fac 5", 120},
        ValueCase{"fac(20)", 2432902008176640000.0}, ValueCase{"ncr(5,2)", 10}, ValueCase{"ncr(5,3)", 10},
        ValueCase{"ncr(5,0)", 1}, ValueCase{"ncr(4294967295,1)", 4294967295.0}, ValueCase{"npr(5,2)", 20},
        ValueCase{"ncr(62,31)", 465428353255261088.0}));

// The position counts the bytes up to the end of the token that could not be used: in "foo(1)"
// that is 3, the end of the name, and in "atan2(1,2,3)" it is 10, the second comma. When the text
// runs out, it is the text's length, as with "1+" and 2.
struct ErrorCase {
  const char* text;
  int position;
};

class ExprSyntaxError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ExprSyntaxError, ReportsWhereParsingStopped) {
  const ErrorCase& c = GetParam();
  int error = 0;
  EXPECT_TRUE(std::isnan(expr_evaluate_text(c.text, &error))) << c.text;
  EXPECT_EQ(error, c.position) << c.text;
  // Compiling must agree with evaluating: no tree, and the same position.
  Tree tree(expr_compile(c.text, nullptr, 0, &error));
  EXPECT_EQ(tree, nullptr);
  EXPECT_EQ(error, c.position) << c.text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ExprSyntaxError,
    ::testing::Values(ErrorCase{"1+", 2}, ErrorCase{"(1+2", 4}, ErrorCase{"1+2)", 4}, ErrorCase{"2 3", 3},
                      ErrorCase{"foo(1)", 3}, ErrorCase{".", 1}, ErrorCase{"   ", 3}, ErrorCase{"pi(", 3},
                      ErrorCase{"pi(3)", 4}, ErrorCase{"SIN(1)", 3}, ErrorCase{"atan2(1)", 8},
                      ErrorCase{"atan2(1,2,3)", 10}, ErrorCase{"atan2 1", 7}, ErrorCase{"1 $ 2", 3},
                      ErrorCase{"2*", 2}, ErrorCase{"()", 2}, ErrorCase{"1,", 2}, ErrorCase{"sqrt", 4},
                      ErrorCase{"1.2.3", 5}, ErrorCase{"\xc3\xa9", 1}, ErrorCase{"1+\xc3\xa9", 3}));

TEST(ExprCompile, ZeroByteInsideTheTextIsAnErrorNotTheEnd) {
  int error = 0;
  // The length is passed explicitly, since a string built from the literal alone would end at the
  // zero byte. That byte is the second one, hence position 2.
  EXPECT_TRUE(std::isnan(expr_evaluate_text(std::string("1\0+2", 4), &error)));
  EXPECT_EQ(error, 2);
}

TEST(ExprCompile, EmptyTextIsASyntaxErrorAtOne) {
  // The entry fields treat the empty text themselves; the engine has nothing to read.
  int error = 0;
  // The length would be 0 here, which already means success, so the error is reported as 1.
  EXPECT_TRUE(std::isnan(expr_evaluate_text("", &error)));
  EXPECT_EQ(error, 1);
}

// Trouble in the arithmetic is not a syntax error: the text is accepted and the result itself
// shows the failure. The factorial's limit lies between fac(20), exact in the value table, and
// fac(21), not finite here.
TEST(ExprCompile, NonFiniteResultsCompile) {
  for (const char* text : {"1/0", "sqrt(-1)", "log(0)", "fac(21)", "ncr(2,5)", "fac(-1)", "1e999", "0%0",
                           "ncr(100,50)", "fac(1e10)"}) {
    int error = -2;
    EXPECT_FALSE(std::isfinite(expr_evaluate_text(text, &error))) << text;
    EXPECT_EQ(error, 0) << text;
  }
}

TEST(ExprCompile, EveryBuiltInIsFoundByName) {
  // Binary search over the table: a name out of order would be lost.
  const ExprVariable* table = expr_builtins();
  for (size_t i = 0; i < EXPR_BUILTIN_COUNT; ++i) {
    const std::string name = table[i].name;
    // Compares addresses, so the search has to return this very entry and not merely some match.
    EXPECT_EQ(expr_find_builtin(name.data(), name.size()), &table[i]) << name;
  }
  // The length is given separately because the engine looks names up inside a longer text, where
  // no zero byte follows them. Case matters, so "Sin" is not found.
  EXPECT_EQ(expr_find_builtin("atan3", 5), nullptr);
  EXPECT_EQ(expr_find_builtin("Sin", 3), nullptr);
}

TEST(ExprCompile, FoldsNumbersAndBuiltInsIntoOneConstant) {
  int error = -2;
  Tree tree(expr_compile("sqrt(2)*100 + pi - fac 3", nullptr, 0, &error));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(error, 0);
  // The whole tree has shrunk to a single number at compile time, since numbers and built-ins
  // can't change between evaluations.
  EXPECT_EQ(expr_kind(tree->type), EXPR_CONSTANT);
  EXPECT_DOUBLE_EQ(expr_eval(tree.get()), std::sqrt(2.0) * 100 + kPi - 6);
}

// A function with a context receives that pointer first and the expression's arguments after it.
double add_context(void* ctx, double a) { return *static_cast<double*>(ctx) + a; }
// The count is static and carries on across trees and evaluations, so a test can rely on
// differences but not on absolute values.
double impure_counter() {
  static double n = 0;
  return ++n;
}

TEST(ExprCompile, VariablesAndFunctionsWithContextAreReadAtEvaluation) {
  double x = 2;
  double offset = 100;
  const ExprVariable names[] = {
      {"x", &x, nullptr, EXPR_VARIABLE, nullptr},
      {"plus", nullptr, reinterpret_cast<ExprFn>(add_context), (EXPR_CLOSURE0 + 1) | EXPR_FLAG_PURE, &offset},
      {"tick", nullptr, reinterpret_cast<ExprFn>(impure_counter), EXPR_FUNCTION0, nullptr},
      // A variable may hide a built-in.
      {"pi", &x, nullptr, EXPR_VARIABLE, nullptr},
  };
  int error = -2;
  Tree tree(expr_compile("x*3 + plus 1 + pi", names, 4, &error));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(error, 0);
  // The name pi now reads x, and plus 1 adds the offset: 6 + 101 + 2 = 109.
  EXPECT_DOUBLE_EQ(expr_eval(tree.get()), 2 * 3 + 101 + 2);
  // The tree holds the address of x, not its value, so it gives 141 without being compiled again.
  // x must therefore outlive the tree.
  x = 10;
  EXPECT_DOUBLE_EQ(expr_eval(tree.get()), 10 * 3 + 101 + 10);

  // A function that is not pure is called at every evaluation, not folded.
  Tree ticking(expr_compile("tick()*0 + tick", names, 4, &error));
  ASSERT_NE(ticking, nullptr);
  // Each evaluation calls tick twice, so the result grows by 2. A product with 0 that was folded
  // away would leave a growth of 1.
  const double first = expr_eval(ticking.get());
  EXPECT_DOUBLE_EQ(expr_eval(ticking.get()), first + 2);

  // Names are whole words: "xx" is not "x".
  EXPECT_EQ(expr_compile("xx", names, 4, &error), nullptr);
  EXPECT_EQ(error, 2);
}

TEST(ExprEval, EmptyTreesAndUnknownKindsAreNaN) {
  EXPECT_TRUE(std::isnan(expr_eval(nullptr)));
  Tree odd(expr_node_alloc(5));
  ASSERT_NE(odd, nullptr);
  EXPECT_TRUE(std::isnan(expr_eval(odd.get())));
  // The node has room for two arguments and just the first is filled; the empty one counts as NaN
  // and makes the sum NaN.
  Tree add(expr_node_alloc((EXPR_FUNCTION0 + 2) | EXPR_FLAG_PURE));
  ASSERT_NE(add, nullptr);
  add->function = reinterpret_cast<ExprFn>(expr_add);
  add->parameters[0] = expr_node_alloc(EXPR_CONSTANT);
  EXPECT_TRUE(std::isnan(expr_eval(add.get())));  // second argument missing
}

// --- Texts that would exhaust a recursive parser or evaluator ---

std::string repeat(const std::string& piece, size_t n) {
  std::string s;
  s.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// Three forms use up nesting levels: parentheses, names without parentheses, and calls inside
// argument lists. Exactly the limit must still pass in each.
TEST(ExprLimits, NestingUpToTheLimitEvaluates) {
  int error = -2;
  const size_t n = EXPR_MAX_NESTING;
  EXPECT_DOUBLE_EQ(expr_evaluate_text(repeat("(", n) + "1" + repeat(")", n), &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(expr_evaluate_text(repeat("abs ", n) + "-4", &error), 4);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(expr_evaluate_text(repeat("pow(", n) + "2" + repeat(",1)", n), &error), 2);
  EXPECT_EQ(error, 0);
}

TEST(ExprLimits, DeeperNestingIsASyntaxErrorAtTheTokenPastTheLimit) {
  int error = 0;
  const size_t n = 100000;
  EXPECT_TRUE(std::isnan(expr_evaluate_text(repeat("(", n) + "1" + repeat(")", n), &error)));
  // Each parenthesis is one byte, so the first one too many stands at the limit plus 1, far before
  // the end of the text.
  EXPECT_EQ(error, EXPR_MAX_NESTING + 1);
  EXPECT_TRUE(std::isnan(expr_evaluate_text(repeat("sqrt ", n) + "1", &error)));
  // Each "sqrt " takes 5 bytes; after as many as the limit allows, the next name ends 4 bytes
  // further on.
  EXPECT_EQ(error, 5 * EXPR_MAX_NESTING + 4);  // the name past the limit
  EXPECT_TRUE(std::isnan(expr_evaluate_text(repeat("-(", n) + "1" + repeat(")", n), &error)));
  // A sign costs no level, so the parenthesis past the limit is the second byte of pair number
  // limit + 1.
  EXPECT_EQ(error, 2 * (EXPR_MAX_NESTING + 1));
}

TEST(ExprLimits, LongFlatTextsEvaluate) {
  // The count of signs is odd, so the result is negative.
  int error = -2;
  // A million signs, and long chains of operators (left-deep trees).
  EXPECT_DOUBLE_EQ(expr_evaluate_text(repeat("-", 1000001) + "1", &error), -1);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(expr_evaluate_text(repeat("1+", 300000) + "1", &error), 300001);
  EXPECT_EQ(error, 0);
  // Powers of 1 stay 1 however long the chain is, so the test strains the depth and not the number
  // range.
  EXPECT_DOUBLE_EQ(expr_evaluate_text(repeat("1^", 100000) + "2", &error), 1);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(expr_evaluate_text(repeat("1,", 300000) + "7", &error), 7);
  EXPECT_EQ(error, 0);
}

TEST(ExprLimits, DeepTreesWithVariablesAreEvaluatedAndFreed) {
  // Variables are not folded: the tree stays 200000 nodes deep.
  double x = 0.5;
  const ExprVariable names[] = {{"x", &x, nullptr, EXPR_VARIABLE, nullptr}};
  int error = -2;
  // There are 200001 terms of 0.5, which makes 100000.5. Leaving the test frees the same deep
  // tree, so the freeing has to cope with that depth too.
  Tree tree(expr_compile(repeat("x+", 200000) + "x", names, 1, &error));
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(error, 0);
  EXPECT_DOUBLE_EQ(expr_eval(tree.get()), 100000.5);
}

TEST(ExprLimits, AMegabyteOfDigitsIsOneHugeNumber) {
  int error = -2;
  const std::string digits = repeat("9876543210", 100000);
  // A million digits exceed the range of a double; the number becomes infinity and the text still
  // counts as correct.
  EXPECT_EQ(expr_evaluate_text(digits, &error), std::numeric_limits<double>::infinity());
  EXPECT_EQ(error, 0);
  // The digits after the ninth decimal add about 1e-10, well within the tolerance.
  EXPECT_NEAR(expr_evaluate_text("0." + digits, &error), 0.987654321, 1e-9);
  EXPECT_EQ(error, 0);
  // And a megabyte-long name is an unknown one.
  EXPECT_TRUE(std::isnan(expr_evaluate_text(repeat("a", 1000000) + "+1", &error)));
  // The position is the end of the name; the "+1" behind it is not reached.
  EXPECT_EQ(error, 1000000);
}

}  // namespace
