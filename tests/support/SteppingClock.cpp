// Preloaded into a run of the program (LD_PRELOAD on Linux): its wall clock
// jumps an hour forward at every read, as a clock set by hand or by a time
// daemon does, while the monotonic clock runs on untouched. A pause timed on
// the wall clock then ends at once. At exit the number of reads it stepped
// is written to the file that QUORVANE_CLOCK_READS names, so that a test can
// tell the shim was there.

#include <dlfcn.h>
#include <sys/time.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

constexpr time_t kStep = 3600;  // Seconds added at each read.

std::atomic<long> reads{0};

int RealClockGettime(clockid_t clock, timespec* now) {
  using ClockGettime = int (*)(clockid_t, timespec*);
  static const auto real =
      reinterpret_cast<ClockGettime>(dlsym(RTLD_NEXT, "clock_gettime"));
  return real(clock, now);
}

bool IsWallClock(clockid_t clock) {
  return clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE ||
         clock == CLOCK_TAI;
}

// Reads the wall clock, one step further on than at the read before.
int SteppedWallClock(clockid_t clock, timespec* now) {
  const int result = RealClockGettime(clock, now);
  if (result == 0) now->tv_sec += kStep * ++reads;
  return result;
}

struct ReadsReport {
  ~ReadsReport() {
    const char* path = std::getenv("QUORVANE_CLOCK_READS");
    if (path == nullptr) return;
    if (std::FILE* file = std::fopen(path, "w")) {
      std::fprintf(file, "%ld\n", reads.load());
      std::fclose(file);
    }
  }
} report;

}  // namespace

// The C library's own functions, defined here in its place. Its declarations
// name their parameters with reserved names, which these cannot take.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int clock_gettime(clockid_t clock, timespec* now) noexcept {
  return IsWallClock(clock) ? SteppedWallClock(clock, now)
                            : RealClockGettime(clock, now);
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int gettimeofday(timeval* now, void* /*zone*/) noexcept {
  timespec wall{};
  if (SteppedWallClock(CLOCK_REALTIME, &wall) != 0) return -1;
  now->tv_sec = wall.tv_sec;
  now->tv_usec = static_cast<suseconds_t>(wall.tv_nsec / 1000);
  return 0;
}

// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" time_t time(time_t* now) noexcept {
  timespec wall{};
  if (SteppedWallClock(CLOCK_REALTIME, &wall) != 0) return -1;
  if (now != nullptr) *now = wall.tv_sec;
  return wall.tv_sec;
}
