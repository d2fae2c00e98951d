#ifndef QUORVANE_TESTS_PROGRAM_H_
#define QUORVANE_TESTS_PROGRAM_H_

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

// Returns the bytes of the file at path, or nothing if it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

// Returns the tree's file that key names in the list CMake writes for the
// tests, which QUORVANE_TEST_PATHS names in their environment: "program"
// (the built program, or the one QUORVANE_TEST_PROGRAM names), "source" (the
// source folder), "package" (the tarball or zip that the package target makes),
// "stepping_clock" (the wall-clock shim) or "silent_write" (the shim whose
// writes to standard output take nothing); a shim's is empty where the tree has
// none. Throws when the list cannot be read or lacks key, as under a test
// program started by hand without QUORVANE_TEST_PATHS.
std::filesystem::path TreePath(const std::string& key);

// Returns the file at path as the program wrote it to standard output, with
// Windows' text-mode "\r\n" read as "\n".
std::string ReadTranscript(const std::filesystem::path& path);

// How a run's standard streams are connected, beyond the usual: input a
// pipe the test writes, output a file in the run's directory.
struct Streams {
  enum class Input {
    kPipe,       // A pipe that the test writes.
    kWriteOnly,  // A file opened for writing only: every read fails.
    kClosed,     // No descriptor at all (not on Windows).
    kTerminal,   // A pseudo-terminal that the test types at (not on Windows).
  };
  Input input = Input::kPipe;
  enum class Output {
    kFile,    // stdout.txt in the run's directory.
    kPath,    // The file or device at outputPath, opened for writing.
    kPipe,    // A pipe that the test reads.
    kClosed,  // No descriptor at all (not on Windows).
    // The pseudo-terminal of Input::kTerminal, which the test reads as a
    // piped output; it echoes nothing typed (not on Windows).
    kTerminal,
  };
  Output output = Output::kFile;
  std::filesystem::path outputPath = {};
  // Standard input and a piped output are left non-blocking, as a careless
  // parent may leave them (not on Windows).
  bool nonBlocking = false;
  // SIGPIPE at its default, as a shell leaves it, rather than ignored (not on
  // Windows).
  bool sigpipeDefault = false;
  // As user and group 65534 when the tests run as root, so that permissions
  // hold (not on Windows). See CanRunUnprivileged.
  bool unprivileged = false;
  // The most bytes a file the program writes may hold, or 0 for no limit
  // (not on Windows). A write beyond it fails, as SIGXFSZ is ignored unless
  // fileSizeSignal is set.
  long fileSizeLimit = 0;
  bool fileSizeSignal = false;
  // Standard error as a packet socket, so that each of the program's writes
  // reads as one packet (not on Windows).
  bool errorPackets = false;
  // "NAME=value" entries added to the run's environment (not on Windows).
  std::vector<std::string> environment = {};
};

// The built program, running in dir with its standard input fed by the test
// and its standard output and error going to files in dir.
class Program {
 public:
  explicit Program(const std::filesystem::path& dir,
                   const Streams& streams = {})
      : outPath_(streams.output == Streams::Output::kPath ? streams.outputPath
                                                          : dir / "stdout.txt"),
        errPath_(dir / "stderr.txt") {
    Start(dir, streams);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  ~Program() {
    CloseInput();
    ClosePipe();
    if (!Wait(std::chrono::milliseconds(0))) Kill();
  }

  void Send(const std::string& text);
  void CloseInput();
  // Returns the exit status once the program has ended, or nothing if it
  // still runs after timeout.
  std::optional<int> Wait(std::chrono::milliseconds timeout);

  // Returns the most memory the program has held at once so far, in KiB,
  // while it runs and where the platform tells. Under an emulator that is
  // the emulator's peak, the program's included.
  std::optional<long> PeakKiB() const;
  // Returns the processor time, user and system, that the program took,
  // once Wait has seen it end, where the platform tells. Under an emulator
  // that is the emulator's, the program's included.
  std::optional<std::chrono::microseconds> CpuTime() const { return cpuTime_; }
  // Returns how many bytes sent are still unread by the program, where the
  // platform tells.
  std::optional<std::size_t> Unread() const;
  // Returns true when a run with Streams::unprivileged can start the program
  // in dir as that user: the tests run as root and the user can reach both.
  static bool CanRunUnprivileged(const std::filesystem::path& dir);

  std::string Output() const { return ReadTranscript(outPath_); }
  // With a piped output: returns up to size bytes of it, waiting for some,
  // or everything until the program closes it when size is 0.
  std::string ReadPipe(std::size_t size = 0);
#ifndef _WIN32
  // With a piped output: returns what it holds once that ends with end, or
  // what arrived until the program closed it or until timeout.
  std::string ReadPipeUntil(const std::string& end,
                            std::chrono::milliseconds timeout);
  // With a piped output: returns how many of its bytes wait to be read.
  std::size_t Pending() const;
#endif
  void ClosePipe();
  std::string Errors() const { return ReadFile(errPath_); }
#ifndef _WIN32
  // With errorPackets: returns each write to standard error, reading until
  // the program has ended. Call once.
  std::vector<std::string> ErrorWrites();
#endif

  // Succeeds once the output reads text; fails, showing the output, as soon
  // as it can no longer become text or when it still does not after timeout.
  testing::AssertionResult WaitForOutput(
      const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  void Start(const std::filesystem::path& dir, const Streams& streams);
  void Kill();

  std::filesystem::path outPath_;
  std::filesystem::path errPath_;
  std::optional<int> status_;
  std::optional<std::chrono::microseconds> cpuTime_;
#ifdef _WIN32
  void* process_ = nullptr;  // HANDLEs, kept out of this header.
  void* input_ = nullptr;
  void* output_ = nullptr;  // The reading end of a piped output.
#else
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;  // The reading end of a piped output.
  int errors_ = -1;  // The test's end of errorPackets.
#endif
};

// The writing end of a pipe that the program opens as a deck: a FIFO, or on
// Windows a named pipe.
class DeckPipe {
 public:
  explicit DeckPipe(const std::filesystem::path& dir);
  DeckPipe(const DeckPipe&) = delete;
  DeckPipe& operator=(const DeckPipe&) = delete;
  ~DeckPipe() { Close(); }

  // The name to give at the prompt.
  const std::string& Name() const { return name_; }
  // Returns true once the program has opened the pipe, false if it has not
  // after timeout.
  bool Connect(std::chrono::milliseconds timeout);
  bool Write(const std::string& text);
  // The reader then sees the end of its input.
  void Close();

 private:
  std::string name_;
#ifdef _WIN32
  void* pipe_;  // A HANDLE.
#else
  std::filesystem::path path_;
  int fd_ = -1;
#endif
};

#endif  // QUORVANE_TESTS_PROGRAM_H_
