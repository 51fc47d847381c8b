// SIGTERM (logout, shutdown), SIGINT and SIGHUP quit as the Quit command does; one that comes
// while the application is terminating ends the process at once. Each case runs in a child
// process of its own (a death test): the handlers are the whole process's.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include "harness.h"
#include "platform/ui/application.h"
#include "platform/ui/quit_signals.h"

namespace pelmo::ui {
namespace {

class QuitSignals : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// In the child: the handlers installed, counting will_terminate and the loop's stop.
struct Counted {
  int will_terminate = 0;
  int quits = 0;
  Counted() {
    testing::ensure_ui_app();
    Application& app = Application::shared();
    app.set_quit_function([this] { ++quits; });
    ApplicationHandlers h;
    h.will_terminate = [this] { ++will_terminate; };
    app.set_handlers(h);
    terminate_on_quit_signals();
  }
};

// A write to a connection whose peer has gone fails with EPIPE and the program goes on.
TEST_F(QuitSignals, AWriteToAGoneServerFailsInsteadOfEndingTheProgram) {
  EXPECT_EXIT(
      {
        Counted counted;
        int fds[2];
        if (pipe(fds) != 0) std::_Exit(2);
        close(fds[0]);
        const bool failed = write(fds[1], "x", 1) < 0 && errno == EPIPE;
        std::_Exit(failed && counted.quits == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(QuitSignals, EachRunsTheQuitOnTheEventLoop) {
  for (int signo : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signo));
    EXPECT_EXIT(
        {
          Counted counted;
          std::raise(signo);
          const bool nothing_yet = counted.will_terminate == 0;  // the handler only wakes the loop
          const bool quit = testing::run_until([&] { return counted.quits == 1; }, 30);
          _exit(nothing_yet && quit && counted.will_terminate == 1 ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(QuitSignals, OneWhileTerminatingEndsTheProcessAtOnce) {
  EXPECT_EXIT(
      {
        Counted counted;
        std::raise(SIGTERM);
        std::fputs("alive after the first\n", stderr);
        std::raise(SIGTERM);  // before the loop has even run the quit
        _exit(3);
      },
      ::testing::KilledBySignal(SIGTERM), "alive after the first");
  EXPECT_EXIT(
      {
        Counted counted;
        Application::shared().terminate();  // Ctrl+Q, then the desktop's logout
        std::raise(SIGHUP);
        _exit(3);
      },
      ::testing::KilledBySignal(SIGHUP), "");
}

TEST_F(QuitSignals, OneIgnoredAtTheStartStaysIgnored) {
  EXPECT_EXIT(
      {
        std::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
        Counted counted;
        std::raise(SIGHUP);
        testing::run_for(0.5);
        _exit(counted.will_terminate == 0 ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pelmo::ui
