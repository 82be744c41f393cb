// SPDX-License-Identifier: GPL-3.0-or-later
#include "qt/signal_pipe.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <csignal>
#include <vector>

namespace tempovik {
namespace {

// Raises real signals in the test process and checks that SignalPipe reports them through the
// event loop and gives back the handlers it found. The fixture saves and restores the dispositions
// of SIGHUP and SIGUSR1, Set prepares them before a pipe is made, and DispositionOf looks at them
// during and after its life. Each wait is bounded by kWaitMs, so a signal that gets lost fails an
// expectation instead of hanging the run.
constexpr int kWaitMs = 5000;

using Handler = void (*)(int);

// With no new action given, sigaction only reports the current one and changes nothing.
Handler DispositionOf(int signal_number) {
  struct sigaction current {};
  ::sigaction(signal_number, nullptr, &current);
  return current.sa_handler;
}

// Does nothing: its address is what the tests compare.
extern "C" void OwnHandler(int) {}

// Puts the test's dispositions back whatever the case did.
class SignalPipeTest : public ::testing::Test {
 protected:
  SignalPipeTest() {
    for (const int signal_number : {SIGHUP, SIGUSR1}) {
      struct sigaction saved {};
      ::sigaction(signal_number, nullptr, &saved);
      // The whole structure is kept, so the mask and flags come back along with the handler.
      saved_.push_back({signal_number, saved});
    }
  }
  ~SignalPipeTest() override {
    for (const auto& [signal_number, saved] : saved_) ::sigaction(signal_number, &saved, nullptr);
  }

  static void Set(int signal_number, Handler handler) {
    // Zeroed flags leave SA_SIGINFO off, which makes sa_handler the member that counts.
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal_number, &action, nullptr);
  }

  std::vector<std::pair<int, struct sigaction>> saved_;
};

TEST_F(SignalPipeTest, SignalReachesTheLoopAndTheHandlersFoundComeBack) {
  Set(SIGHUP, SIG_DFL);
  Set(SIGUSR1, OwnHandler);
  std::vector<int> reported;
  // Null while no loop runs, so the callback touches the loop only between its creation and the
  // end of exec().
  QEventLoop* running = nullptr;
  {
    SignalPipe pipe({SIGHUP, SIGUSR1}, [&](int signal_number) {
      reported.push_back(signal_number);
      if (running != nullptr) running->quit();
    });
    EXPECT_NE(DispositionOf(SIGUSR1), &OwnHandler);
    QEventLoop loop;
    running = &loop;
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    ::raise(SIGUSR1);
    loop.exec();
    running = nullptr;
    EXPECT_EQ(reported, std::vector<int>{SIGUSR1});
    EXPECT_EQ(SignalPipe::FirstSignal(), SIGUSR1);
  }
  EXPECT_EQ(DispositionOf(SIGUSR1), &OwnHandler);
  EXPECT_EQ(DispositionOf(SIGHUP), SIG_DFL);
}

// As under nohup: SIGHUP was ignored when the program started, and stays so while the
// pipe watches the others and after it has gone.
TEST_F(SignalPipeTest, SignalIgnoredByWhoeverStartedTheProgramStaysIgnored) {
  Set(SIGHUP, SIG_IGN);
  Set(SIGUSR1, SIG_DFL);
  std::vector<int> reported;
  QEventLoop loop;
  {
    SignalPipe pipe({SIGHUP, SIGUSR1}, [&](int signal_number) {
      reported.push_back(signal_number);
      loop.quit();
    });
    EXPECT_EQ(DispositionOf(SIGHUP), SIG_IGN);
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    ::raise(SIGHUP);   // ignored: the process goes on and nothing is reported
    ::raise(SIGUSR1);  // the one that is watched
    loop.exec();
    // Exactly one entry: a report of the ignored SIGHUP would show up here too.
    EXPECT_EQ(reported, std::vector<int>{SIGUSR1});
  }
  EXPECT_EQ(DispositionOf(SIGHUP), SIG_IGN);
  EXPECT_EQ(DispositionOf(SIGUSR1), SIG_DFL);
}

// The statement runs in a child process, as it ends the one it is in. No event loop runs there, so
// the first signal is still undelivered when the second comes; the exit can't depend on the loop.
// Where SIGUSR1 is 10, the code is 138.
TEST(SignalPipeDeathTest, SecondSignalEndsTheProcessAtOnceWith128PlusItsNumber) {
  EXPECT_EXIT(
      {
        SignalPipe pipe({SIGUSR1}, [](int) {});
        ::raise(SIGUSR1);
        ::raise(SIGUSR1);
      },
      ::testing::ExitedWithCode(128 + SIGUSR1), "");
}

}  // namespace
}  // namespace tempovik
