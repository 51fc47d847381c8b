/*
 * Turns a typed expression into a number or, when that fails, into a message. process_evaluate
 * keeps the double result or records an evaluation error; the range methods then convert that
 * result to float or int32_t before comparing it with the bounds. Evaluation and range errors have
 * separate flags, and these decide whether a stored message counts.
 */
#include "toolkit/numbers/expression/expr_evaluate.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "platform/base/log.h"
#include "platform/base/number_text.h"
#include "toolkit/numbers/expression/expr_compile.h"

namespace pelmo::toolkit {

namespace {

std::string fixed6(double v) { return format_fixed(v, 6); }

// Single precision, rounded to nearest; a plain conversion of a value beyond the float
// range is undefined, so those become the largest float or an infinity as rounding would.
float to_float(double v) {
  // FLT_MAX is 2^128 - 2^104, so the halfway point to 2^128 is 2^128 - 2^103. A value exactly
  // there rounds to infinity, hence >= below. NaN fails all four tests and is converted as it is.
  const double overflow = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);  // half a step above
  if (v >= overflow) return INFINITY;
  if (v <= -overflow) return -INFINITY;
  if (v > FLT_MAX) return FLT_MAX;
  if (v < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(v);
}

int32_t round_to_int32(double v) {
  const double r = std::round(v);  // halves away from zero
  // The negated test also catches NaN, for which the cast would be undefined.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) return INT32_MIN;
  return static_cast<int32_t>(r);
}

}  // namespace

void ExprEvaluate::set_str(std::string text) {
  srcStr_ = std::move(text);
  // resultEval_ still holds the previous result, so a range method called before process_evaluate
  // would check that old number.
  haveErrorEvaluate_ = false;
  haveRangeError_ = false;
}

bool ExprEvaluate::process_evaluate() {
  haveErrorEvaluate_ = false;
  errorEvaluate_.clear();
  resultEval_ = 0.0;
  if (srcStr_.empty()) return true;

  int error = 0;
  const double value = expr_evaluate_text(srcStr_, &error);
  if (error != 0) {
    haveErrorEvaluate_ = true;
    errorEvaluate_ = "Fail to evaluate at character " + std::to_string(error);
    log_line("Expr evaluate error : " + srcStr_ + " ; Error : " + errorEvaluate_);
    return false;
  }
  if (!std::isfinite(value)) {
    log_line("------ Nan value res");
    haveErrorEvaluate_ = true;
    errorEvaluate_ = "Fail to evaluate (divide by zero ?)";
    log_line("Expr evaluate div zero error : " + srcStr_ + " ; Error : " + errorEvaluate_);
    return false;
  }
  resultEval_ = value;
  return true;
}

std::string ExprEvaluate::get_error_str() const {
  if (haveErrorEvaluate_) return errorEvaluate_;
  if (haveRangeError_) return errorRange_;
  return std::string();
}

float ExprEvaluate::get_float_in_range(float min_v, float max_v, float default_v) {
  haveRangeError_ = false;
  errorRange_.clear();
  if (srcStr_.empty() || haveErrorEvaluate_) return default_v;
  // Converting first lets a typed 0.1 pass a minimum of 0.1f: that float is about 0.1000000015, so
  // the double 0.1 would fall below it.
  const float value = to_float(resultEval_);
  if (min_v <= value && value <= max_v) return value;
  haveRangeError_ = true;
  errorRange_ = "Out of range value : " + fixed6(value) + " not in range " + fixed6(min_v) + " -> " +
                fixed6(max_v);
  return default_v;
}

int32_t ExprEvaluate::get_int_in_range(int32_t min_v, int32_t max_v, int32_t default_v) {
  haveRangeError_ = false;
  errorRange_.clear();
  if (srcStr_.empty() || haveErrorEvaluate_) return default_v;
  // Rounding comes before the check: with bounds 0 to 10, 10.4 is accepted as 10, while 10.5
  // becomes 11 and is refused.
  const int32_t value = round_to_int32(resultEval_);
  if (value >= min_v && value <= max_v) return value;
  haveRangeError_ = true;
  errorRange_ = "Out of range value : " + std::to_string(value) + " not in range " + std::to_string(min_v) +
                " -> " + std::to_string(max_v);
  return default_v;
}

std::string ExprEvaluate::description() const {
  return "ExprEvaluate : Src : " + srcStr_ + " ; Res : " + fixed6(resultEval_);
}

}  // namespace pelmo::toolkit
