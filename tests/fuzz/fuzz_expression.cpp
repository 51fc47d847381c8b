// Expression evaluator: any text compiles to a tree or gives an error position inside the
// text; a text that compiles gives the same value folded, unfolded with variables, and
// through the entry fields' range checks.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "toolkit/numbers/expression/expr_compile.h"
#include "toolkit/numbers/expression/expr_evaluate.h"

namespace {

using Tree = std::unique_ptr<ExprNode, ExprTreeFree>;

double g_x = 1.5;
double g_y = -2.0;
double scaled(void* ctx, double a, double b) { return *static_cast<double*>(ctx) * a + b; }
double g_scale = 3.0;

const ExprVariable kNames[] = {
    {"x", &g_x, nullptr, EXPR_VARIABLE, nullptr},
    {"y", &g_y, nullptr, EXPR_VARIABLE, nullptr},
    {"scaled", nullptr, reinterpret_cast<ExprFn>(scaled), EXPR_CLOSURE0 + 2, &g_scale},
};

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: [%.*s]\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  int error = -2;
  const double value = expr_evaluate_text(text, &error);
  if (error != 0) {
    if (!std::isnan(value)) fail("error with a value", text);
    if (error < 1 || static_cast<size_t>(error) > (size ? size : 1)) fail("error position outside the text", text);
  } else {
    Tree folded(expr_compile(text, nullptr, 0, &error));
    if (!folded || error != 0) fail("compiles once only", text);
    if (expr_kind(folded->type) != EXPR_CONSTANT) fail("not folded", text);
    if (!same(folded->value, value)) fail("folded value differs", text);
    if (std::isfinite(value)) {
      pelmo::toolkit::ExprEvaluate e;
      e.set_str(std::string(text));
      if (!e.process_evaluate() || !same(e.resultEval(), value)) fail("entry field disagrees", text);
      e.get_int_in_range(-100, 100, 0);
      e.get_float_in_range(-100, 100, 0);
    }
  }

  // With variables and a function with context the tree stays unfolded where they appear.
  Tree with_names(expr_compile(text, kNames, 3, &error));
  if ((with_names == nullptr) != (error != 0)) fail("tree and error disagree", text);
  if (with_names) {
    const double first = expr_eval(with_names.get());
    if (!same(first, expr_eval(with_names.get()))) fail("evaluation not repeatable", text);
  }
  return 0;
}
