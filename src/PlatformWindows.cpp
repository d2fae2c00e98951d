// The Windows platform: the console's UTF-16 interface behind std::cin and
// std::cout, file names in any language and in quotes, a pause that keeps its
// length, and a window that stays until its last message is read.

#include "Platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <mmsystem.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "ByteStreams.h"
#include "ConsoleTextWindows.h"
#include "DeckNameWindows.h"
#include "DriverInput.h"
#include "PlatformShared.h"
#include "TimerWindows.h"

namespace {

// Units per WriteConsoleW: the call's text goes through a buffer of 64 KB
// that the console shares with the program, and fails when that is short.
constexpr std::size_t kWriteUnits = 4096;

// Returns the system's words for error, without the line break they end in.
std::string SystemMessage(unsigned long error) {
  std::string message = std::system_category().message(static_cast<int>(error));
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' ||
          message.back() == ' ' || message.back() == '.')) {
    message.pop_back();
  }
  return message;
}

// GetConsoleMode takes a console's input and output handles alike; each of
// these calls takes one of them only.
bool IsConsoleInput(HANDLE handle) {
  DWORD events = 0;
  return GetNumberOfConsoleInputEvents(handle, &events) != 0;
}

bool IsConsoleOutput(HANDLE handle) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  return GetConsoleScreenBufferInfo(handle, &screen) != 0;
}

// Returns bytes in codePage as UTF-16, or nothing when it cannot read them.
std::u16string Widen(UINT codePage, std::string_view bytes) {
  if (bytes.empty() || bytes.size() > INT_MAX) return {};
  const int size = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, wide.data(), length);
  return {wide.begin(), wide.end()};
}

std::wstring ToWide(std::u16string_view text) {
  return {text.begin(), text.end()};
}

std::u16string DecodeAnsi(std::string_view bytes) {
  return Widen(CP_ACP, bytes);
}

// Returns true when a character of the ANSI code page can take two bytes, as
// in 932, 936, 949 and 950; or when the code page cannot be told, so that
// lines are decoded as a whole, which suits any code page.
bool AnsiIsDoubleByte() {
  CPINFO info{};
  return GetCPInfo(CP_ACP, &info) == 0 || info.MaxCharSize > 1;
}

// The code page in which cmd writes its own output to a pipe, as "dir /b"
// does: the console's, or the OEM code page that a console starts with.
std::u16string DecodeConsole(std::string_view bytes) {
  const UINT console = GetConsoleCP();
  return Widen(console != 0 ? console : CP_OEMCP, bytes);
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
  // Returns false once a write has failed; nothing more is shown then.
  bool Show(const std::u16string& text);

  HANDLE console_;
  ConsoleLineDecoder decoder_{DecodeAnsi, AnsiIsDoubleByte()};
  bool failed_ = false;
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
  for (const std::u16string& piece : ConsoleWrites(text, kWriteUnits)) {
    const std::wstring wide = ToWide(piece);
    std::size_t shown = 0;
    while (!failed_ && shown < wide.size()) {
      DWORD written = 0;
      if (WriteConsoleW(console_, wide.data() + shown,
                        static_cast<DWORD>(wide.size() - shown), &written,
                        nullptr) == 0 ||
          written == 0) {
        SetOutputError(SystemMessage(GetLastError()));
        failed_ = true;
      }
      shown += written;
    }
  }
  return !failed_;
}

// Reads a console through ReadConsoleW and gives its text as UTF-8, one line
// per read (or as much of it as fits).
class ConsoleInputBuffer : public std::streambuf {
 public:
  explicit ConsoleInputBuffer(HANDLE console) : console_(console) {}

  // Returns true once the input has ended, for good.
  bool Ended() const { return reader_.Ended(); }

  // Drops what is left of the text already read.
  void DropReadText() {
    char* end = text_.data() + text_.size();
    setg(text_.data(), end, end);
  }

 protected:
  int_type underflow() override;

 private:
  HANDLE console_;
  ConsoleReader reader_{[this](char16_t* units, std::size_t size) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(size, MAXDWORD));
    return ReadConsoleW(console_, units, ask, &got, nullptr) == 0
               ? std::ptrdiff_t{-1}
               : static_cast<std::ptrdiff_t>(got);
  }};
  std::string text_;
};

ConsoleInputBuffer::int_type ConsoleInputBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  text_ = reader_.Read();
  if (text_.empty()) return traits_type::eof();
  setg(text_.data(), text_.data(), text_.data() + text_.size());
  return traits_type::to_int_type(text_.front());
}

// Returns why the C library's last call failed: the system's own error where
// there is one, as the C library maps a pipe without a reader to "Invalid
// argument". REQUIRES: _doserrno was cleared before the call.
std::string CallError() {
  const unsigned long systemError = _doserrno;
  return systemError != 0 ? SystemMessage(systemError)
                          : std::string(std::strerror(errno));
}

// Reads redirected standard input through the C library, in the text mode
// std::cin had: CR-LF reads as a line feed, Ctrl-Z ends a file. A broken pipe
// is the end of input, as the C library has it. Input saved as UTF-16 is read
// in binary mode from its mark on (ReadInBinary): its units' bytes include
// 0x0D, 0x0A and 0x1A, which text mode would change (U+041A, Cyrillic Ka, is
// 1A 04 and would end the input).
std::ptrdiff_t ReadRedirectedInput(char* buffer, std::size_t size) {
  _doserrno = 0;
  const int got = _read(
      0, buffer, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (got < 0) SetInputError(CallError());
  return got;
}

void ReadInBinary() { _setmode(0, _O_BINARY); }

// Writes standard output through the C library, whose text mode writes each
// line feed as CR-LF, and which tells a full disk from a written line.
std::ptrdiff_t WriteRedirectedOutput(const char* bytes, std::size_t size) {
  _doserrno = 0;
  const int written = _write(
      1, bytes, static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  if (written < 0) SetOutputError(CallError());
  if (written == 0) SetOutputError(kNothingWritten);
  return written;
}

// The full path of name as GetFullPathNameW makes it, or nothing.
std::u16string FullPath(std::u16string_view name) {
  const std::wstring wide = ToWide(name);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD length =
      GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return {};
  return {full.begin(), full.begin() + length};
}

// The console buffers of the run, or the redirected ones.
class ConsoleStreams {
 public:
  ConsoleStreams();

  std::unique_ptr<ConsoleInputBuffer> input;    // Null when redirected.
  std::unique_ptr<ConsoleOutputBuffer> output;  // Null when redirected.
  // Redirected input and output, in text mode as the C library has them;
  // the input as the driver reads it, through its decoder.
  std::unique_ptr<InputDecoder> inputDecoder;
  std::unique_ptr<SourceBuffer> redirectedInput;
  std::unique_ptr<SinkBuffer> redirectedOutput;

 private:
  std::optional<StreamSwap> swap_;  // Last: undone before the buffers go.
};

ConsoleStreams::ConsoleStreams() {
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  if (IsConsoleOutput(out)) {
    output = std::make_unique<ConsoleOutputBuffer>(out);
  } else {
    redirectedOutput = std::make_unique<SinkBuffer>(WriteRedirectedOutput);
  }
  if (IsConsoleInput(in)) {
    input = std::make_unique<ConsoleInputBuffer>(in);
  } else {
    inputDecoder =
        std::make_unique<InputDecoder>(ReadRedirectedInput, ReadInBinary);
    redirectedInput = std::make_unique<SourceBuffer>(
        [decoder = inputDecoder.get()](char* buffer, std::size_t size) {
          return decoder->Read(buffer, size);
        });
  }
  swap_.emplace(
      input ? static_cast<std::streambuf*>(input.get()) : redirectedInput.get(),
      output ? static_cast<std::streambuf*>(output.get())
             : redirectedOutput.get());
}

ConsoleStreams& Streams() {
  static ConsoleStreams streams;
  return streams;
}

}  // namespace

void SetUpStandardStreams() { Streams(); }

void WriteErrorLine(const std::string& line) {
  _write(2, line.data(),
         static_cast<unsigned>(std::min<std::size_t>(line.size(), INT_MAX)));
}

void HoldWindowForReading() {
  ConsoleStreams& streams = Streams();
  // Once the input has ended no Enter can come: the window may close.
  if (!streams.input || !streams.output || streams.input->Ended()) return;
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

bool QuotesEncloseNames() { return true; }

// Not "byte": the Windows headers declare a type of that name.
bool IsAnsiLeadByte(unsigned char value) {
  return IsDBCSLeadByteEx(CP_ACP, value) != 0;
}

// A high-resolution timer: Sleep counts in whole ticks (kDefaultTimerTick),
// so it would last up to a tick longer.
void SleepFor(std::chrono::milliseconds duration) {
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
  // Windows before kHighResolutionTimerSince refuses that timer; a short
  // timer period then makes Sleep last its time. It is raised for this pause
  // alone, as a faster system timer costs the whole machine power, and reset
  // at once, so no way the run can end has a period left to reset.
  timeBeginPeriod(kFallbackTimerPeriod);
  Sleep(static_cast<DWORD>(duration.count()));
  timeEndPeriod(kFallbackTimerPeriod);
}

namespace {

// Opens fileName by its wide reading, so that a name in any language opens,
// not only one that the ANSI code page can spell; the first reading that
// opens wins. Typed names are UTF-8, older tools pipe ANSI, and cmd's own
// commands ("dir /b", "echo") the console's code page.
int OpenDeck(const std::string& fileName) {
  for (const std::u16string& path :
       PathsToOpen(fileName, {DecodeAnsi, DecodeConsole}, FullPath)) {
    const int fd = _wopen(ToWide(path).c_str(), _O_RDONLY | _O_BINARY);
    if (fd >= 0) return fd;
  }
  return -1;
}

// Returns true when fd is the file on disk that standard output writes.
bool IsStandardOutput(int fd) {
  const auto file = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  BY_HANDLE_FILE_INFORMATION deck{};
  BY_HANDLE_FILE_INFORMATION written{};
  return GetFileType(file) == FILE_TYPE_DISK &&
         GetFileType(output) == FILE_TYPE_DISK &&
         GetFileInformationByHandle(file, &deck) != 0 &&
         GetFileInformationByHandle(output, &written) != 0 &&
         deck.dwVolumeSerialNumber == written.dwVolumeSerialNumber &&
         deck.nFileIndexHigh == written.nFileIndexHigh &&
         deck.nFileIndexLow == written.nFileIndexLow;
}

}  // namespace

DeckFile::DeckFile(const std::string& fileName) : fd_(OpenDeck(fileName)) {
  if (fd_ >= 0 && IsStandardOutput(fd_)) {
    _close(fd_);
    fd_ = -1;
  }
}

DeckFile::~DeckFile() {
  if (fd_ >= 0) _close(fd_);
}

std::ptrdiff_t DeckFile::Read(char* buffer, std::size_t size) const {
  return RetryInterrupted([&] {
    return _read(fd_, buffer,
                 static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX)));
  });
}
