/*
 * Exercises the object that holds an expression text, evaluates it, and hands the result out as an
 * integer or a float checked against bounds. A text passes through three stages: set_str stores it
 * and clears the error flags, process_evaluate computes a double, and the two range getters
 * convert that double or fall back to a default. The error text depends on which stage failed, so
 * the tests check flags, values and messages together. The last fixture repeats the basics under a
 * numeric locale with a decimal comma.
 */
#include "toolkit/numbers/expression/expr_evaluate.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using pelmo::toolkit::ExprEvaluate;

// Runs the first two stages and drops the return value of process_evaluate, so callers that care
// about failure read have_error_evaluate instead.
ExprEvaluate evaluated(const std::string& text) {
  ExprEvaluate e;
  e.set_str(text);
  e.process_evaluate();
  return e;
}

TEST(ExprEvaluate, StartsEmptyWithoutErrors) {
  ExprEvaluate e;
  EXPECT_TRUE(e.is_empty());
  EXPECT_EQ(e.get_str(), "");
  EXPECT_FALSE(e.have_error_evaluate());
  EXPECT_FALSE(e.have_error_range());
  EXPECT_EQ(e.get_error_str(), "");
  EXPECT_EQ(e.resultEval(), 0.0);
  EXPECT_EQ(e.description(), "ExprEvaluate : Src :  ; Res : 0.000000");
}

TEST(ExprEvaluate, EmptyTextIsZeroWithoutError) {
  // Starting from an evaluated "3" shows that the zero below replaces an older result and is not
  // just the initial value.
  ExprEvaluate e = evaluated("3");
  e.set_str("");
  EXPECT_TRUE(e.process_evaluate());
  EXPECT_EQ(e.resultEval(), 0.0);
  EXPECT_EQ(e.get_error_str(), "");
  // The default 1.5 comes back although the result is 0, which lies outside 1 to 2; an empty text
  // skips the range check and so raises no range error.
  EXPECT_EQ(e.get_float_in_range(1, 2, 1.5f), 1.5f);
  EXPECT_FALSE(e.have_error_range());
}

TEST(ExprEvaluate, KeepsTheResultOfAGoodText) {
  ExprEvaluate e;
  e.set_str("sqrt(2)*100");
  EXPECT_TRUE(e.process_evaluate());
  EXPECT_DOUBLE_EQ(e.resultEval(), 141.4213562373095);
  EXPECT_EQ(e.description(), "ExprEvaluate : Src : sqrt(2)*100 ; Res : 141.421356");
}

TEST(ExprEvaluate, SyntaxErrorNamesTheCharacter) {
  ExprEvaluate e = evaluated("3");
  e.set_str("(1+2");
  EXPECT_FALSE(e.process_evaluate());
  EXPECT_TRUE(e.have_error_evaluate());
  EXPECT_EQ(e.resultEval(), 0.0);
  // The closing parenthesis is missed only at the end of the text, and the position given is that
  // of the last of its four characters.
  EXPECT_EQ(e.get_error_str(), "Fail to evaluate at character 4");
  // A failed evaluation gives the default without a range error.
  EXPECT_EQ(e.get_int_in_range(1, 10, 7), 7);
  EXPECT_FALSE(e.have_error_range());
  EXPECT_EQ(e.get_error_str(), "Fail to evaluate at character 4");
}

TEST(ExprEvaluate, NonFiniteResultsAreErrors) {
  // These reach a non-finite result by different routes: infinity, NaN, a factorial too large, a
  // choice of 5 out of 2, and a literal beyond the double range. All give the same message, even
  // where nothing is divided.
  for (const char* text : {"1/0", "sqrt(-1)", "log(0)", "fac(21)", "ncr(2,5)", "1e400"}) {
    ExprEvaluate e = evaluated(text);
    EXPECT_TRUE(e.have_error_evaluate()) << text;
    EXPECT_EQ(e.get_error_str(), "Fail to evaluate (divide by zero ?)") << text;
    EXPECT_EQ(e.resultEval(), 0.0) << text;
  }
}

TEST(ExprEvaluate, SetStrClearsTheFlagsButKeepsTheOldTexts) {
  ExprEvaluate e = evaluated("1/0");
  e.get_int_in_range(0, 1, 0);
  e.set_str("2");
  EXPECT_FALSE(e.have_error_evaluate());
  EXPECT_EQ(e.get_error_str(), "");
  // errorEvaluate still returns the stored message after set_str, while get_error_str returns
  // nothing once the flags are down. Code that wants the current state must use the latter or the
  // flags.
  EXPECT_EQ(e.errorEvaluate(), "Fail to evaluate (divide by zero ?)");
  EXPECT_EQ(e.get_str(), "2");
}

// One row of the integer table, checked with bounds 1 to 100 and default 50. A row with an error
// text therefore expects 50 as its value.
struct IntRangeCase {
  const char* text;
  int32_t value;
  const char* error;  // "" when in range
};

class ExprEvaluateIntRange : public ::testing::TestWithParam<IntRangeCase> {};

TEST_P(ExprEvaluateIntRange, RoundsHalvesAwayFromZeroAndChecksTheRange) {
  const IntRangeCase& c = GetParam();
  ExprEvaluate e = evaluated(c.text);
  ASSERT_FALSE(e.have_error_evaluate()) << c.text;
  EXPECT_EQ(e.get_int_in_range(1, 100, 50), c.value) << c.text;
  EXPECT_EQ(e.have_error_range(), *c.error != '\0') << c.text;
  EXPECT_EQ(e.get_error_str(), c.error) << c.text;
}

// Rounding comes before the range check: 0.5 becomes 1 and is accepted, 100.5 becomes 101 and is
// refused. The message quotes the rounded integer, so 1920/7, about 274.29, reads 274. 1e10 does
// not fit in 32 bits and is reported as the lowest 32-bit integer.
INSTANTIATE_TEST_SUITE_P(
    Table, ExprEvaluateIntRange,
    ::testing::Values(IntRangeCase{"0", 50, "Out of range value : 0 not in range 1 -> 100"},
                      IntRangeCase{"100.4", 100, ""}, IntRangeCase{"0.5", 1, ""},
                      IntRangeCase{"100.5", 50, "Out of range value : 101 not in range 1 -> 100"},
                      IntRangeCase{"1e10", 50, "Out of range value : -2147483648 not in range 1 -> 100"},
                      IntRangeCase{"-0.5", 50, "Out of range value : -1 not in range 1 -> 100"},
                      IntRangeCase{"1920/7", 50, "Out of range value : 274 not in range 1 -> 100"}));

TEST(ExprEvaluate, IntRangeAtTheEdgesOf32Bits) {
  ExprEvaluate e = evaluated("2147483647.4");
  EXPECT_EQ(e.get_int_in_range(INT32_MIN, INT32_MAX, 0), INT32_MAX);
  e = evaluated("-2147483648.5");  // rounds to -2147483649: outside 32 bits
  // The out-of-range conversion yields INT32_MIN, which equals the lower bound given here, so the
  // range check accepts it and no error is raised.
  EXPECT_EQ(e.get_int_in_range(INT32_MIN, INT32_MAX, 0), INT32_MIN);
  EXPECT_FALSE(e.have_error_range());
}

TEST(ExprEvaluate, FloatRange) {
  ExprEvaluate e = evaluated("2*3");
  EXPECT_EQ(e.get_float_in_range(0, 10, 5), 6.0f);
  EXPECT_FALSE(e.have_error_range());

  e = evaluated("20");
  EXPECT_EQ(e.get_float_in_range(0, 10, 5), 5.0f);
  EXPECT_TRUE(e.have_error_range());
  EXPECT_EQ(e.get_error_str(), "Out of range value : 20.000000 not in range 0.000000 -> 10.000000");

  // Compared in single precision: 10.0000001 is 10 as a float.
  e = evaluated("10.0000001");
  EXPECT_EQ(e.get_float_in_range(0, 10, 5), 10.0f);

  // Beyond the float range.
  e = evaluated("1e300");
  EXPECT_EQ(e.get_float_in_range(0, 10, 5), 5.0f);
  EXPECT_EQ(e.get_error_str(), "Out of range value : inf not in range 0.000000 -> 10.000000");
  e = evaluated("-1e39");
  // The largest float is about 3.4e38, so -1e39 turns into minus infinity and falls below even
  // this wide lower bound.
  EXPECT_EQ(e.get_float_in_range(-1e38f, 1e38f, 0), 0.0f);
  EXPECT_TRUE(e.have_error_range());
}

// A locale of our own whose decimal separator is ",", compiled at run time.
class CommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/pelmo-comma-locale-XXXXXX";
    if (!mkdtemp(pattern)) GTEST_SKIP() << "no temporary folder";
    dir_ = pattern;
    const std::string src = dir_ + "/comma.src";
    FILE* f = std::fopen(src.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs(
        "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_COLLATE\ncopy \"POSIX\"\nEND LC_COLLATE\n"
        "LC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\ngrouping 3;3\nEND LC_NUMERIC\n"
        "LC_TIME\ncopy \"POSIX\"\nEND LC_TIME\nLC_MONETARY\ncopy \"POSIX\"\nEND LC_MONETARY\n"
        "LC_MESSAGES\ncopy \"POSIX\"\nEND LC_MESSAGES\n",
        f);
    std::fclose(f);
    const std::string cmd = "localedef -c -i " + src + " -f ANSI_X3.4-1968 " + dir_ + "/comma >/dev/null 2>&1";
    // localedef may return a non-zero status for mere warnings, so the test is skipped only when
    // the output is absent as well.
    if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(dir_ + "/comma")) {
      GTEST_SKIP() << "localedef cannot build a locale here";
    }
    // Must precede setlocale, which looks in this folder for the name "comma".
    setenv("LOCPATH", dir_.c_str(), 1);
    if (!std::setlocale(LC_NUMERIC, "comma")) GTEST_SKIP() << "the locale does not load";
    // Proves that the C library now prints a comma; otherwise the test below could pass without
    // the locale having any effect.
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    ASSERT_STREQ(probe, "1,5");
  }
  // Runs after a skipped SetUp too, hence the check for an empty dir_. The locale is process-wide,
  // so it goes back to "C" for the tests that follow.
  void TearDown() override {
    std::setlocale(LC_NUMERIC, "C");
    unsetenv("LOCPATH");
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

TEST_F(CommaLocale, NumbersReadAndWriteWithAPoint) {
  ExprEvaluate e = evaluated("1.5*2");
  EXPECT_FALSE(e.have_error_evaluate());
  EXPECT_DOUBLE_EQ(e.resultEval(), 3.0);
  EXPECT_EQ(e.get_float_in_range(0, 2.5f, 1), 1.0f);
  EXPECT_EQ(e.get_error_str(), "Out of range value : 3.000000 not in range 0.000000 -> 2.500000");
  e = evaluated("1,5");  // a list, not a decimal comma
  EXPECT_DOUBLE_EQ(e.resultEval(), 5.0);
  EXPECT_EQ(e.description(), "ExprEvaluate : Src : 1,5 ; Res : 5.000000");
}

}  // namespace
