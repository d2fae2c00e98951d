// The platform layer under signals: a blocking call that a signal interrupts
// must carry on, as it does for a program that some other program signals
// (a terminal resized, a job control shell, a profiler's timer).

#include <gtest/gtest.h>

#ifndef _WIN32

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "Platform.h"
#include "TempDir.h"

namespace {

using std::chrono::milliseconds;

// Sends SIGUSR1 to the thread that makes it, every 100 microseconds while it
// lives. The handler does nothing and asks for no restart, so each signal
// ends a blocking call with EINTR.
class SignalStorm {
 public:
  SignalStorm() : target_(pthread_self()) {
    struct sigaction action {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    // Left in place afterwards: a signal still on its way would otherwise
    // end the tests.
    sigaction(SIGUSR1, &action, nullptr);
    sender_ = std::thread([this] {
      while (!stop_) {
        pthread_kill(target_, SIGUSR1);
        ++sent_;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
    });
  }
  SignalStorm(const SignalStorm&) = delete;
  SignalStorm& operator=(const SignalStorm&) = delete;
  ~SignalStorm() {
    stop_ = true;
    sender_.join();
  }

  int Sent() const { return sent_; }

 private:
  pthread_t target_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread sender_;
};

// Signals a blocking call must have met before a test can tell.
constexpr int kSignals = 100;

// A FIFO's open waits for its writer; the signals that come meanwhile must
// not make it a deck that is not found. The writer comes once enough
// signals have met the open, however slowly a loaded machine sends them.
TEST(DeckFileTest, FifoOpenInterruptedBySignalsIsRetried) {
  TempDir dir;
  const std::string fifo = (dir.path() / "deck.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> opened{false};
  bool isOpen = false;
  int sent = 0;
  {
    SignalStorm storm;
    std::thread writer([&] {
      const auto signalled =
          std::chrono::steady_clock::now() + milliseconds(60000);
      while (storm.Sent() <= kSignals && !opened &&
             std::chrono::steady_clock::now() < signalled) {
        std::this_thread::sleep_for(milliseconds(1));
      }
      // Without a reader the open fails at once; give up once the reader
      // has given up.
      const auto deadline =
          std::chrono::steady_clock::now() + milliseconds(5000);
      int fd = -1;
      while (fd < 0 && !opened && std::chrono::steady_clock::now() < deadline) {
        fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) std::this_thread::sleep_for(milliseconds(5));
      }
      if (fd >= 0) close(fd);
    });
    const DeckFile file(fifo);
    isOpen = file.IsOpen();
    sent = storm.Sent();
    opened = true;
    writer.join();
  }
  EXPECT_TRUE(isOpen);
  EXPECT_GT(sent, kSignals) << "too few signals to tell";
}

// Timed against the clock, signals may neither cut the pause short nor stop
// it; a lower bound only. Pauses follow one another until enough signals
// have come, however slowly a loaded machine sends them.
TEST(SleepForTest, SignalsDoNotCutThePauseShort) {
  SignalStorm storm;
  const auto signalled = std::chrono::steady_clock::now() + milliseconds(60000);
  do {
    const auto start = std::chrono::steady_clock::now();
    SleepFor(milliseconds(301));
    EXPECT_GE(std::chrono::steady_clock::now() - start, milliseconds(301));
  } while (storm.Sent() <= kSignals &&
           std::chrono::steady_clock::now() < signalled);
  EXPECT_GT(storm.Sent(), kSignals) << "too few signals to tell";
}

}  // namespace

#endif
