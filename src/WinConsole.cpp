#include "WinConsole.h"

#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <climits>
#include <iostream>
#include <memory>
#include <streambuf>
#include <string>
#include <string_view>

#include "ConsoleText.h"

namespace {

// CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, which MinGW's headers lack; Windows
// knows it from 10 version 1803 on.
constexpr DWORD kHighResolutionTimer = 0x2;
constexpr wchar_t kEndOfInput = L'\x1A';  // Ctrl-Z.

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// Returns bytes in codePage as UTF-16, or nothing when they are not valid
// there (with MB_ERR_INVALID_CHARS in flags).
std::wstring Widen(UINT codePage, DWORD flags, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(codePage, flags, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, flags, bytes.data(), size, wide.data(), length);
  return wide;
}

std::u16string DecodeAnsi(std::string_view bytes) {
  const std::wstring wide = Widen(CP_ACP, 0, bytes);
  return {wide.begin(), wide.end()};
}

// Writes to a console through WriteConsoleW. It keeps no buffer of its own:
// the decoder holds an unfinished line until its line feed or a flush.
class ConsoleOutputBuffer : public std::streambuf {
 public:
  explicit ConsoleOutputBuffer(HANDLE console) : console_(console) {}

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  bool Show(const std::u16string& text);

  HANDLE console_;
  ConsoleLineDecoder decoder_{DecodeAnsi};
};

ConsoleOutputBuffer::int_type ConsoleOutputBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) {
    return traits_type::not_eof(ch);
  }
  const char byte = traits_type::to_char_type(ch);
  return Show(decoder_.Write({&byte, 1})) ? ch : traits_type::eof();
}

std::streamsize ConsoleOutputBuffer::xsputn(const char* bytes,
                                            std::streamsize count) {
  const std::string_view text(bytes, static_cast<std::size_t>(count));
  return Show(decoder_.Write(text)) ? count : 0;
}

int ConsoleOutputBuffer::sync() { return Show(decoder_.Flush()) ? 0 : -1; }

bool ConsoleOutputBuffer::Show(const std::u16string& text) {
  // CR-LF, as text-mode output writes it: a console in some modes moves
  // down without returning on a bare line feed.
  std::wstring wide;
  wide.reserve(text.size() + 2);
  for (const char16_t unit : text) {
    if (unit == u'\n') wide += L'\r';
    wide += static_cast<wchar_t>(unit);
  }
  std::size_t shown = 0;
  while (shown < wide.size()) {
    DWORD written = 0;
    if (WriteConsoleW(console_, wide.data() + shown,
                      static_cast<DWORD>(wide.size() - shown), &written,
                      nullptr) == 0 ||
        written == 0) {
      return false;
    }
    shown += written;
  }
  return true;
}

// Reads a console through ReadConsoleW and gives its text as UTF-8, one line
// per read (or as much of it as fits).
class ConsoleInputBuffer : public std::streambuf {
 public:
  explicit ConsoleInputBuffer(HANDLE console) : console_(console) {}

  // Drops what is left of the text already read.
  void DropReadText() {
    char* end = text_.data() + text_.size();
    setg(text_.data(), end, end);
  }

 protected:
  int_type underflow() override;

 private:
  static constexpr DWORD kReadUnits = 4096;

  HANDLE console_;
  bool ended_ = false;
  ConsoleInputEncoder encoder_;
  std::wstring units_ = std::wstring(kReadUnits, L'\0');
  std::string text_;
};

ConsoleInputBuffer::int_type ConsoleInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  do {
    DWORD got = 0;
    // A read that begins with Ctrl-Z is the end of input, as a console's
    // ReadFile has it. It stays ended, as a pipe's does.
    if (ended_ ||
        ReadConsoleW(console_, units_.data(), kReadUnits, &got, nullptr) == 0 ||
        got == 0 || units_[0] == kEndOfInput) {
      ended_ = true;
      return traits_type::eof();
    }
    text_ =
        encoder_.Encode(std::u16string(units_.begin(), units_.begin() + got));
  } while (text_.empty());  // Only a held CR or half of a pair came.
  setg(text_.data(), text_.data(), text_.data() + text_.size());
  return traits_type::to_int_type(text_.front());
}

// The console buffers of the run. They outlive main and hand the streams
// their own buffers back at exit, before the streams' last flush.
class ConsoleStreams {
 public:
  ConsoleStreams();
  ConsoleStreams(const ConsoleStreams&) = delete;
  ConsoleStreams& operator=(const ConsoleStreams&) = delete;
  ~ConsoleStreams();

  std::unique_ptr<ConsoleInputBuffer> input;    // Null when redirected.
  std::unique_ptr<ConsoleOutputBuffer> output;  // Null when redirected.

 private:
  std::streambuf* originalInput_ = nullptr;
  std::streambuf* originalOutput_ = nullptr;
};

ConsoleStreams::ConsoleStreams() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsole(out)) {
    output = std::make_unique<ConsoleOutputBuffer>(out);
    originalOutput_ = std::cout.rdbuf(output.get());
  }
  if (IsConsole(in)) {
    input = std::make_unique<ConsoleInputBuffer>(in);
    originalInput_ = std::cin.rdbuf(input.get());
  }
}

ConsoleStreams::~ConsoleStreams() {
  if (output) {
    std::cout.flush();
    std::cout.rdbuf(originalOutput_);
  }
  if (input) std::cin.rdbuf(originalInput_);
}

ConsoleStreams& Streams() {
  static ConsoleStreams streams;
  return streams;
}

}  // namespace

void SetUpConsole() { Streams(); }

void HoldWindowForReading() {
  ConsoleStreams& streams = Streams();
  if (!streams.input || !streams.output) return;
  DWORD processes[2];
  if (GetConsoleProcessList(processes, 2) != 1) return;
  std::cout << "Press Enter to close." << std::endl;
  // The rest of the line that held the file name answers nothing.
  streams.input->DropReadText();
  const auto eof = std::streambuf::traits_type::eof();
  for (auto ch = streams.input->sbumpc(); ch != eof && ch != '\n';
       ch = streams.input->sbumpc()) {
  }
}

std::wstring WidePath(const std::string& name) {
  std::wstring path = Widen(CP_UTF8, MB_ERR_INVALID_CHARS, name);
  if (path.empty()) path = Widen(CP_ACP, 0, name);
  return path;
}

void SleepPrecisely(std::chrono::milliseconds duration) {
  // One timer for the run: a shuffle pauses after every step.
  static const HANDLE timer = CreateWaitableTimerExW(
      nullptr, nullptr, kHighResolutionTimer, TIMER_MODIFY_STATE | SYNCHRONIZE);
  if (timer != nullptr) {
    LARGE_INTEGER due{};
    due.QuadPart = -10000 * duration.count();  // Relative, in 100 ns.
    if (SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE) != 0 &&
        WaitForSingleObject(timer, INFINITE) == WAIT_OBJECT_0) {
      return;
    }
  }
  // Windows before 10 version 1803 refuses that timer. A 1 ms tick for this
  // one pause then, so that no ending of the run has it to undo.
  timeBeginPeriod(1);
  Sleep(static_cast<DWORD>(duration.count()));
  timeEndPeriod(1);
}
