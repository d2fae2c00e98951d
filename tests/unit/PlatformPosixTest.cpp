// The POSIX platform layer under signals: a blocking call that a signal
// interrupts must carry on, as it does for a program that some other program
// signals (a terminal resized, a job control shell, a profiler's timer).

#include <fcntl.h>
#include <gtest/gtest.h>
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

// Enough signals for a blocking call that missed one to show it.
constexpr int kSignals = 200;

// qemu-i386, which runs an i386 tree's tests on a kernel that runs no 32-bit
// x86 code, breaks a thread that pthread_kill storms (its join then fails).
bool UnderQemuI386() {
#if defined(__i386__)
  for (const std::string word : {QUORVANE_EMULATOR ""}) {
    if (word.find("qemu-i386") != std::string::npos) return true;
  }
#endif
  return false;
}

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
  // Returns once count more signals have gone out, however slowly a loaded
  // machine lets them go.
  void WaitForMore(int count) const {
    const int until = sent_ + count;
    while (sent_ < until) std::this_thread::sleep_for(milliseconds(1));
  }

 private:
  pthread_t target_;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::thread sender_;
};

// A FIFO's open waits for its writer; the signals that come meanwhile must
// not make it a deck that is not found. The writer comes once kSignals have
// gone out.
TEST(DeckFileTest, FifoOpenInterruptedBySignalsIsRetried) {
  if (UnderQemuI386()) GTEST_SKIP() << "qemu-i386 cannot storm a thread";
  TempDir dir;
  const std::string fifo = (dir.path() / "deck.fifo").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::atomic<bool> opened{false};
  SignalStorm storm;
  std::thread writer([&] {
    storm.WaitForMore(kSignals);
    // Without a reader the open fails at once; give up once the reader has
    // given up.
    int fd = -1;
    while (fd < 0 && !opened) {
      fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) std::this_thread::sleep_for(milliseconds(5));
    }
    if (fd >= 0) close(fd);
  });
  const bool isOpen = DeckFile(fifo).IsOpen();
  opened = true;
  writer.join();
  EXPECT_TRUE(isOpen);
}

// Timed against the clock, signals may neither cut the pause short nor stop
// it; a lower bound only. Pauses follow one another until kSignals have gone
// out during them.
TEST(SleepForTest, SignalsDoNotCutThePauseShort) {
  if (UnderQemuI386()) GTEST_SKIP() << "qemu-i386 cannot storm a thread";
  SignalStorm storm;
  for (int during = 0; during < kSignals;) {
    const int before = storm.Sent();
    const auto start = std::chrono::steady_clock::now();
    SleepFor(milliseconds(301));
    const auto slept = std::chrono::steady_clock::now() - start;
    ASSERT_GE(std::chrono::duration_cast<milliseconds>(slept).count(), 301)
        << "ms, after " << during << " signals";
    during += storm.Sent() - before;
  }
}

}  // namespace
