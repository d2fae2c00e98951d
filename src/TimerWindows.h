#ifndef QUORVANE_TIMERWINDOWS_H_
#define QUORVANE_TIMERWINDOWS_H_

#include <chrono>

// The timers behind SleepFor on Windows (PlatformWindows.cpp). Their facts
// stand here, where the tests of every platform hold the manual's account of
// the pause to them: keep the manual in sync.

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which MinGW's headers lack, and the
// first Windows that takes it; an earlier one refuses the timer.
constexpr unsigned long kHighResolutionTimer = 0x2;
constexpr char kHighResolutionTimerSince[] = "Windows 10 version 1803";

// The system timer's tick by default, in which Sleep counts: a pause by Sleep
// alone would last up to a tick longer than asked.
constexpr std::chrono::microseconds kDefaultTimerTick{15625};

// The timer period, in milliseconds, that SleepFor sets for a pause where the
// high-resolution timer is refused, so that Sleep lasts its time.
constexpr unsigned kFallbackTimerPeriod = 1;

#endif  // QUORVANE_TIMERWINDOWS_H_
