#ifndef QUORVANE_WINCONSOLE_H_
#define QUORVANE_WINCONSOLE_H_

// The Windows layer: the console's UTF-16 interface behind std::cin and
// std::cout, file names opened in any language, a pause that keeps its
// length, and a window that stays until its last message is read. Elsewhere
// the terminal passes bytes through and the first two do nothing.

#ifdef _WIN32

#include <chrono>
#include <string>

// Where standard input or output is a console, installs a stream buffer that
// reads or writes it in UTF-16, so that std::cin gives UTF-8 and std::cout
// shows each line as its characters (ConsoleLineDecoder). Redirected
// handles keep their bytes as they are. Call once, first thing in main.
void SetUpConsole();

// When this program is the only one on its console, whose window then closes
// as it ends, writes "Press Enter to close." and waits for a line or the end
// of input. Does nothing where input or output is not a console.
void HoldWindowForReading();

// Returns name as a path for the wide-character file interfaces: read as
// UTF-8 when it is UTF-8, otherwise in the ANSI code page, as a narrow open
// reads every name.
std::wstring WidePath(const std::string& name);

// Blocks for duration with a high-resolution timer: Sleep counts in timer
// ticks of 15.6 ms by default, so it would last up to a tick longer.
void SleepPrecisely(std::chrono::milliseconds duration);

#else

inline void SetUpConsole() {}
inline void HoldWindowForReading() {}

#endif

#endif  // QUORVANE_WINCONSOLE_H_
