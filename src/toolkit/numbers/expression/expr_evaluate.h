// The text of one numeric entry field: evaluated as an arithmetic expression, its failures
// turned into texts for the user, its result checked against a range with a default value
// as fall-back. Calling order: set_str, process_evaluate, then (when it succeeded) one of
// the range methods, then get_error_str for the text to show.
#pragma once

#include <cstdint>
#include <string>

namespace pelmo::toolkit {

class ExprEvaluate {
 public:
  ExprEvaluate() = default;

  // Stores the text and clears both error flags; the error texts and the last result stay
  // until the next evaluation or range check.
  void set_str(std::string text);
  const std::string& get_str() const { return srcStr_; }
  bool is_empty() const { return srcStr_.empty(); }

  // Evaluates the text. The empty text is 0 without error. A syntax error gives
  // "Fail to evaluate at character N" (N -1 when memory ran out), a result that is not
  // finite "Fail to evaluate (divide by zero ?)"; both are logged, leave the result 0
  // and answer false.
  bool process_evaluate();

  bool have_error_evaluate() const { return haveErrorEvaluate_; }
  bool have_error_range() const { return haveRangeError_; }
  // The evaluation error, else the range error, else the empty text.
  std::string get_error_str() const;

  // The result in single precision when min_v <= it <= max_v; otherwise `default_v` and the
  // range error "Out of range value : %f not in range %f -> %f". The empty text and a failed
  // evaluation give `default_v` with no range error.
  float get_float_in_range(float min_v, float max_v, float default_v);
  // The result rounded half away from zero (a value outside 32 bits becomes -2147483648),
  // when min_v <= it <= max_v; otherwise `default_v` and the range error
  // "Out of range value : %d not in range %d -> %d". As above for empty text and failures.
  int32_t get_int_in_range(int32_t min_v, int32_t max_v, int32_t default_v);

  // "ExprEvaluate : Src : <text> ; Res : <result with 6 decimals>".
  std::string description() const;

  // Plain accessors.
  bool haveErrorEvaluate() const { return haveErrorEvaluate_; }
  void setHaveErrorEvaluate(bool v) { haveErrorEvaluate_ = v; }
  bool haveRangeError() const { return haveRangeError_; }
  void setHaveRangeError(bool v) { haveRangeError_ = v; }
  const std::string& errorEvaluate() const { return errorEvaluate_; }
  void setErrorEvaluate(std::string v) { errorEvaluate_ = std::move(v); }
  const std::string& errorRange() const { return errorRange_; }
  void setErrorRange(std::string v) { errorRange_ = std::move(v); }
  const std::string& srcStr() const { return srcStr_; }
  void setSrcStr(std::string v) { srcStr_ = std::move(v); }
  double resultEval() const { return resultEval_; }
  void setResultEval(double v) { resultEval_ = v; }

 private:
  bool haveErrorEvaluate_ = false;
  bool haveRangeError_ = false;
  std::string errorEvaluate_;
  std::string errorRange_;
  std::string srcStr_;
  double resultEval_ = 0.0;
};

}  // namespace pelmo::toolkit
