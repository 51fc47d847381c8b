// Generated and mutated texts: the parser must agree with a tree evaluated here for every
// well-formed text, and answer a value or an error position for any other.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "toolkit/numbers/expression/expr_builtins.h"
#include "toolkit/numbers/expression/expr_compile.h"
#include "toolkit/numbers/expression/expr_evaluate.h"

namespace {

using pelmo::toolkit::ExprEvaluate;

// Precedence levels of the grammar, lowest first.
enum Level { kList = 0, kSum = 1, kProduct = 2, kPower = 3, kSign = 4, kBase = 5 };

// A text with the value it must evaluate to. The level is that of its outermost operator and tells
// an enclosing expression whether parentheses are needed.
struct Generated {
  std::string text;
  double value;
  int level;
};

// Builds random well-formed texts and computes their values alongside, without parsing anything.
// All choices draw on one seeded engine, so adding or removing a pick changes every text generated
// after it.
class Generator {
 public:
  explicit Generator(uint64_t seed) : rng_(seed) {}

  // Each recursive step lowers the depth by one and depth 0 gives a plain number, so generation
  // always ends. Sums have two of the ten cases and the other forms one each.
  Generated expression(int depth) {
    if (depth <= 0) return number();
    switch (pick(10)) {
      case 0: return number();
      case 1: case 2: return binary(depth, pick(2) ? '+' : '-', kSum);
      case 3: return binary(depth, "*/%"[pick(3)], kProduct);
      case 4: return binary(depth, '^', kPower);
      case 5: return negation(depth);
      case 6: return unary_function(depth);
      case 7: return binary_function(depth);
      case 8: return list(depth);
      default: return parenthesised(expression(depth - 1));
    }
  }

  // Gives 0 to n - 1. n must be at least 1, because n - 1 would wrap around at 0.
  uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }

 private:
  // One time in four a single whitespace character, otherwise nothing, so texts with and without
  // spacing are both covered.
  std::string blank() { return pick(4) == 0 ? std::string(1, " \t\n\r"[pick(4)]) : std::string(); }

  Generated number() {
    static const struct {
      const char* text;
      double value;
    } numbers[] = {{"0", 0},     {"1", 1},       {"2", 2},          {"3", 3},      {"7", 7},
                   {"10", 10},   {"0.5", 0.5},   {"2.25", 2.25},    {".125", .125}, {"1e3", 1e3},
                   {"2.5E-1", .25}, {"0x1A", 26}, {"1920", 1920},   {"3.", 3},     {"1e-2", 1e-2}};
    const auto& n = numbers[pick(sizeof numbers / sizeof numbers[0])];
    // One number in eight is a named constant, written either bare as pi or with empty parentheses
    // as e().
    if (pick(8) == 0) {
      if (pick(2)) return {"pi", 3.141592653589793, kBase};
      return {"e()", 2.718281828459045, kBase};
    }
    return {n.text, n.value, kBase};
  }

  // The operand text, in parentheses when its level binds less tightly than `min_level`.
  std::string operand(const Generated& g, int min_level) {
    // A sum such as 1+2 used in a product becomes (1+2), as level 1 is below 2, while 2*3 used in
    // a sum stays bare.
    return g.level < min_level ? "(" + g.text + ")" : g.text;
  }

  // The result has level kBase whatever is inside, so it can stand in any operand position without
  // further parentheses.
  Generated parenthesised(const Generated& g) { return {"(" + blank() + g.text + blank() + ")", g.value, kBase}; }

  // Asking for level + 1 on the right keeps the grouping: subtracting 2-3 from 1 is written
  // 1-(2-3), while 1-2 minus 3 is written 1-2-3. Powers follow the same rule, so 2^3^2 stands for
  // (2^3)^2.
  Generated binary(int depth, char op, Level level) {
    const Generated a = expression(depth - 1);
    const Generated b = expression(depth - 1);
    // Left-associative: the right operand needs parentheses at its own level.
    const std::string text = operand(a, level) + blank() + op + blank() + operand(b, level + 1);
    double v = 0;
    switch (op) {
      case '+': v = expr_add(a.value, b.value); break;
      case '-': v = expr_sub(a.value, b.value); break;
      case '*': v = expr_mul(a.value, b.value); break;
      case '/': v = expr_divide(a.value, b.value); break;
      case '%': v = expr_remainder(a.value, b.value); break;
      default: v = expr_power(a.value, b.value); break;
    }
    return {text, v, level};
  }

  // A sign binds tighter than a power here: a negated 2^2 is written -(2^2), whereas -2^2 is
  // generated by the power case and is worth 4. Nested signs need no parentheses, and a leading
  // plus leaves the value alone.
  Generated negation(int depth) {
    const Generated a = expression(depth - 1);
    const bool plus_too = pick(3) == 0;
    return {std::string(plus_too ? "+-" : "-") + operand(a, kSign), -a.value, kSign};
  }

  Generated unary_function(int depth) {
    // The lambdas select the double overload and convert to plain function pointers. Note that ln
    // is the natural logarithm and log the decimal one.
    static const struct {
      const char* name;
      double (*f)(double);
    } functions[] = {{"sqrt", [](double x) { return std::sqrt(x); }},
                     {"abs", [](double x) { return std::fabs(x); }},
                     {"floor", [](double x) { return std::floor(x); }},
                     {"sin", [](double x) { return std::sin(x); }},
                     {"ln", [](double x) { return std::log(x); }},
                     {"log", [](double x) { return std::log10(x); }},
                     {"fac", expr_fac}};
    const auto& fn = functions[pick(sizeof functions / sizeof functions[0])];
    const Generated a = expression(depth - 1);
    // Without parentheses the argument is a signed base.
    const std::string arg = pick(2) ? " " + operand(a, kSign) : "(" + a.text + ")";
    return {fn.name + arg, fn.f(a.value), kBase};
  }

  // Arguments are raised to at least kSum, so a list used as an argument gets its own parentheses
  // and its comma is not taken for the argument separator.
  Generated binary_function(int depth) {
    static const struct {
      const char* name;
      double (*f)(double, double);
    } functions[] = {{"pow", expr_power},
                     {"atan2", [](double y, double x) { return std::atan2(y, x); }},
                     {"ncr", expr_ncr},
                     {"npr", expr_npr}};
    const auto& fn = functions[pick(sizeof functions / sizeof functions[0])];
    const Generated a = expression(depth - 1);
    const Generated b = expression(depth - 1);
    return {std::string(fn.name) + "(" + operand(a, kSum) + "," + blank() + operand(b, kSum) + ")",
            fn.f(a.value, b.value), kBase};
  }

  // A list is worth its last item. The left operand is never wrapped, since no level is below
  // kList, but a list on the right is.
  Generated list(int depth) {
    const Generated a = expression(depth - 1);
    const Generated b = expression(depth - 1);
    return {operand(a, kList) + "," + operand(b, kSum), b.value, kList};
  }

  std::mt19937_64 rng_;
};

// NaN never equals itself, so two NaNs are matched explicitly. Otherwise the comparison is exact,
// with no tolerance.
bool same_value(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// Whatever the text: a value with position 0, or NaN with a position inside the text; a
// text that compiles is one constant with the same value.
void expect_value_or_error(const std::string& text) {
  // -2 is neither 0 nor a valid position, so an evaluator that leaves it untouched fails the
  // checks below.
  int error = -2;
  const double v = expr_evaluate_text(text, &error);
  // The position decides, not the value: sqrt(-1) is well formed and gives NaN with position 0.
  if (error != 0) {
    ASSERT_TRUE(std::isnan(v)) << text;
    ASSERT_GE(error, 1) << text;
    // An empty text has no character to point at, so position 1 is accepted for it.
    ASSERT_LE(static_cast<size_t>(error), std::max<size_t>(text.size(), 1)) << text;
    return;
  }
  std::unique_ptr<ExprNode, ExprTreeFree> tree(expr_compile(text, nullptr, 0, &error));
  ASSERT_NE(tree, nullptr) << text;
  // No variables are passed to the compiler, so the whole text must fold into a single constant
  // node.
  ASSERT_EQ(expr_kind(tree->type), EXPR_CONSTANT) << text;
  ASSERT_TRUE(same_value(tree->value, v)) << text;
  // process_evaluate reports a non-finite result as an error, so only finite values can be
  // expected to succeed here.
  if (std::isfinite(v)) {
    // The range checks take any finite result.
    ExprEvaluate e;
    e.set_str(text);
    ASSERT_TRUE(e.process_evaluate()) << text;
    e.get_int_in_range(-1000, 1000, 0);
    e.get_float_in_range(-1000, 1000, 0);
  }
}

TEST(ExprRandom, GeneratedTextsEvaluateAsTheirTrees) {
  Generator gen(20261214);
  for (int i = 0; i < 4000; ++i) {
    const Generated g = gen.expression(1 + static_cast<int>(gen.pick(6)));
    int error = -2;
    const double v = expr_evaluate_text(g.text, &error);
    // Generated texts are well formed by construction, so an error position here means that
    // generator and parser disagree about the grammar.
    ASSERT_EQ(error, 0) << g.text;
    ASSERT_TRUE(same_value(v, g.value)) << g.text << " gave " << v << ", expected " << g.value;
  }
}

TEST(ExprRandom, MutatedTextsGiveAValueOrAnErrorPosition) {
  Generator gen(77);
  std::mt19937_64 rng(5);
  // Mostly characters with a meaning in the grammar, so that edits often give nearly valid texts,
  // plus a control byte and a byte outside ASCII.
  const std::string alphabet = "0123456789.eExXpP+-*/^%(),  sqrtpifacnrlog_Z\t\n\x01\xff";
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  for (int i = 0; i < 6000; ++i) {
    std::string text = gen.expression(1 + static_cast<int>(gen.pick(5))).text;
    const size_t edits = 1 + pick(4);
    for (size_t k = 0; k < edits; ++k) {
      // May equal the length, which is valid for inserting and cutting; the cases that need an
      // existing byte check for it.
      const size_t at = text.empty() ? 0 : pick(text.size() + 1);
      switch (pick(5)) {
        case 0:  // delete a byte
          if (at < text.size()) text.erase(at, 1);
          break;
        case 1:  // insert a byte of the alphabet
          text.insert(at, 1, alphabet[pick(alphabet.size())]);
          break;
        case 2:  // insert any byte, zero included
          text.insert(at, 1, static_cast<char>(pick(256)));
          break;
        case 3:  // repeat a piece
          if (at < text.size()) {
            // The piece is copied before the text grows. With up to 8 bytes repeated up to 50
            // times, one edit adds at most 400 bytes.
            const std::string piece = text.substr(at, 1 + pick(8));
            for (size_t r = 1 + pick(50); r > 0; --r) text.insert(at, piece);
          }
          break;
        default:  // cut the end
          text.resize(at);
          break;
      }
    }
    expect_value_or_error(text);
    // A fatal assertion leaves only the helper it is in, so the loop has to stop itself.
    if (HasFatalFailure()) return;
  }
}

TEST(ExprRandom, LargeMutatedTextsGiveAValueOrAnErrorPosition) {
  // Deep nesting and long numbers, each cut or spliced at random places.
  std::mt19937_64 rng(11);
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(rng); };
  // Each base strains one thing: nesting, a decimal number of about a million digits, a long
  // hexadecimal number, a huge exponent, and a long run of signs. A parser that recursed once per
  // parenthesis or sign could exhaust the stack on the first or the last.
  const std::string bases[] = {std::string(100000, '(') + "1" + std::string(100000, ')'),
                               std::string(1 << 20, '7'), "0x" + std::string(100000, 'f'),
                               "1e" + std::string(100000, '9'), std::string(100000, '-') + "2"};
  for (const std::string& base : bases) {
    expect_value_or_error(base);
    for (int i = 0; i < 6; ++i) {
      std::string text = base;
      // Inserts one to three neighbouring characters of this ten-character string; a count that
      // runs past its end is shortened.
      text.insert(pick(text.size()), std::string("+-*/^,()e."), pick(10), 1 + pick(3));
      text.erase(pick(text.size()), pick(1000));
      expect_value_or_error(text);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
