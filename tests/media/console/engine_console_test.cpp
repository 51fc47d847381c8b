/*
 * Checks that engine text, including what the MOV code prints, reaches an installed sink unchanged
 * and goes to standard output when there is none.
 */
#include "media/console/engine_console.h"

#include <gtest/gtest.h>

#include <string>

#include "media/mov/mov_demuxer.h"

namespace {

std::string g_captured;
void capture(std::string_view text) { g_captured.append(text); }

struct Sink {
  // Installing returns the sink it replaces; the destructor puts that one back, so the next test
  // finds the earlier state.
  EngineConsoleSink before = engine_console_set_sink(capture);
  ~Sink() { engine_console_set_sink(before); }
};

TEST(EngineConsole, SinkReceivesTheTextsAsPrinted) {
  g_captured.clear();
  testing::internal::CaptureStdout();
  {
    Sink sink;
    // The high byte comes first: 68 61 70 31 reads "hap1".
    mov_print_fourcc(0x68617031);  // no line end: the next text continues the line
    engine_printf(" %s %u\n", "ok", 7u);
    engine_printf("%s\n", std::string(3000, 'x').c_str());  // longer than the stack buffer
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(g_captured, "hap1 ok 7\n" + std::string(3000, 'x') + "\n");
}

TEST(EngineConsole, StandardOutputWithoutASink) {
  testing::internal::CaptureStdout();
  engine_printf("Warning : %d\n", 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning : 3\n");
}

}  // namespace
