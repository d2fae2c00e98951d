#include "Program.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>
#else
#include <fcntl.h>
#include <grp.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string ReadTranscript(const fs::path& path) {
  std::string text = ReadFile(path);
#ifdef _WIN32
  std::string::size_type at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
#endif
  return text;
}

testing::AssertionResult Program::WaitForOutput(const std::string& text,
                                                milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::string output = Output();
    if (output == text) return testing::AssertionSuccess();
    // Output only grows, so once it is not the start of text it never becomes
    // text. A last carriage return may be half of a line break yet to come.
    std::string_view arrived = output;
    if (!arrived.empty() && arrived.back() == '\r') arrived.remove_suffix(1);
    const bool late = std::chrono::steady_clock::now() > deadline;
    if (late || text.compare(0, arrived.size(), arrived) != 0) {
      return testing::AssertionFailure()
             << (late ? "not there after " + std::to_string(timeout.count()) +
                            " ms"
                      : std::string("the output went another way"))
             << "; expected:\n"
             << text << "\narrived:\n"
             << output;
    }
    std::this_thread::sleep_for(milliseconds(10));
  }
}

#ifdef _WIN32

namespace {

// A cross build names the program by a path with no drive, such as Wine's
// view of a Unix path; it lies on the drive the tests run from.
fs::path ProgramPath() {
  fs::path exe = QUORVANE_EXE;
  if (exe.has_root_name()) return exe;
  std::wstring self(MAX_PATH, L'\0');
  const DWORD length =
      GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
  self.resize(length);
  return (fs::path(self).root_name() / exe).make_preferred();
}

}  // namespace

// Only the files and the pipe: Windows has no non-blocking pipes to leave
// behind, nor a standard handle that is not there at all.
void Program::Start(const fs::path& dir, const Streams& streams) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE childInput = nullptr;
  if (!CreatePipe(&childInput, &input_, &inherit, 0)) return;
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  auto create = [&](const fs::path& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                       CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE out = nullptr;
  if (streams.output == Streams::Output::kPipe) {
    if (!CreatePipe(&output_, &out, &inherit, 4096)) return;
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  } else {
    out = create(outPath_);
  }
  HANDLE err = create(errPath_);
  if (streams.input == Streams::Input::kWriteOnly) {
    CloseHandle(childInput);
    childInput = create(dir / "input.txt");
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  std::wstring command = L"\"" + ProgramPath().wstring() + L"\"";
  if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                     nullptr, dir.c_str(), &startup, &info)) {
    CloseHandle(info.hThread);
    process_ = info.hProcess;
  }
  CloseHandle(childInput);
  CloseHandle(out);
  CloseHandle(err);
}

void Program::Send(const std::string& text) {
  DWORD written = 0;
  WriteFile(input_, text.data(), static_cast<DWORD>(text.size()), &written,
            nullptr);
}

void Program::CloseInput() {
  if (input_ != nullptr) CloseHandle(input_);
  input_ = nullptr;
}

std::string Program::ReadPipe(std::size_t size) {
  std::string text;
  char buffer[4096];
  while (output_ != nullptr && (size == 0 || text.size() < size)) {
    const std::size_t want =
        size == 0 ? sizeof buffer : std::min(sizeof buffer, size - text.size());
    DWORD got = 0;
    if (!ReadFile(output_, buffer, static_cast<DWORD>(want), &got, nullptr) ||
        got == 0) {
      break;
    }
    text.append(buffer, got);
    if (size != 0) break;
  }
  return text;
}

void Program::ClosePipe() {
  if (output_ != nullptr) CloseHandle(output_);
  output_ = nullptr;
}

std::optional<int> Program::Wait(milliseconds timeout) {
  if (!status_ && process_ != nullptr &&
      WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) ==
          WAIT_OBJECT_0) {
    DWORD code = 0;
    GetExitCodeProcess(process_, &code);
    status_ = static_cast<int>(code);
    CloseHandle(process_);
    process_ = nullptr;
  }
  return status_;
}

std::optional<long> Program::PeakKiB() const {
  PROCESS_MEMORY_COUNTERS memory{};
  // A peak of 0 is no measurement.
  if (process_ == nullptr ||
      !K32GetProcessMemoryInfo(process_, &memory, sizeof(memory)) ||
      memory.PeakWorkingSetSize == 0) {
    return std::nullopt;
  }
  return static_cast<long>(memory.PeakWorkingSetSize / 1024);
}

// An anonymous pipe's writing end does not tell.
std::optional<std::size_t> Program::Unread() const { return std::nullopt; }

// Windows keeps no file from its owner by mode bits.
bool Program::CanRunUnprivileged(const fs::path&) { return false; }

void Program::Kill() {
  if (process_ == nullptr) return;
  TerminateProcess(process_, 1);
  WaitForSingleObject(process_, INFINITE);
  CloseHandle(process_);
  process_ = nullptr;
}

#else

namespace {

void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Nobody's ids on Debian and most other systems; any user without rights
// would do.
constexpr uid_t kUnprivilegedUser = 65534;
constexpr gid_t kUnprivilegedGroup = 65534;

// Returns true once this process runs as the unprivileged user, for good.
bool DropPrivileges() {
  return geteuid() == 0 && setgroups(0, nullptr) == 0 &&
         setgid(kUnprivilegedGroup) == 0 && setuid(kUnprivilegedUser) == 0 &&
         setuid(0) != 0;
}

}  // namespace

// The test ignores SIGPIPE: the program may end before reading all its
// input. The program ignores it too unless the run asks for the default (an
// ignored signal stays ignored across exec), so that a test may close a piped
// output early and see the write error.
void Program::Start(const fs::path& dir, const Streams& streams) {
  signal(SIGPIPE, SIG_IGN);
  int inputEnds[2];
  int outputEnds[2] = {-1, -1};
  if (pipe(inputEnds) != 0) return;
  if (streams.output == Streams::Output::kPipe) {
    if (pipe(outputEnds) != 0) return;
#ifdef F_SETPIPE_SZ
    // The smallest pipe, so that a short run fills it.
    fcntl(outputEnds[1], F_SETPIPE_SZ, 4096);
#endif
    if (streams.nonBlocking) SetNonBlocking(outputEnds[1]);
  }
  if (streams.nonBlocking) SetNonBlocking(inputEnds[0]);
  int terminal = -1;
  if (streams.input == Streams::Input::kTerminal) {
    terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
      return;
    }
  }
  const std::string terminalName = terminal >= 0 ? ptsname(terminal) : "";
  int errorEnds[2] = {-1, -1};
  if (streams.errorPackets &&
      socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, errorEnds) != 0) {
    return;
  }
  // A cross build's emulator first, if any; argv is made before the fork.
  std::vector<std::string> command = {QUORVANE_EMULATOR};
  command.push_back(fs::absolute(QUORVANE_EXE).string());
  std::vector<char*> argv(command.size() + 1, nullptr);
  std::transform(command.begin(), command.end(), argv.begin(),
                 [](std::string& word) { return word.data(); });
  // Emptied before the program starts, so that a run in the directory of an
  // earlier one never shows that one's output.
  const auto empty = [](const fs::path& path) {
    close(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  };
  if (streams.output == Streams::Output::kFile) empty(outPath_);
  empty(errPath_);
  pid_ = fork();
  if (pid_ == 0) {
    int out = outputEnds[1];
    if (streams.output == Streams::Output::kFile ||
        streams.output == Streams::Output::kPath) {
      out = open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                 0644);
    }
    const int err =
        open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (err < 0 || chdir(dir.c_str()) != 0 || dup2(inputEnds[0], 0) < 0 ||
        dup2(errorEnds[1] >= 0 ? errorEnds[1] : err, 2) < 0) {
      _exit(126);
    }
    if (streams.input == Streams::Input::kWriteOnly) {
      const int in = open("input.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
    } else if (streams.input == Streams::Input::kClosed) {
      close(0);
    } else if (streams.input == Streams::Input::kTerminal) {
      // A new session, whose first terminal opened becomes its own.
      const int in = setsid() < 0 ? -1 : open(terminalName.c_str(), O_RDWR);
      if (in < 0 || dup2(in, 0) < 0) _exit(126);
      close(in);
    }
    if (streams.fileSizeLimit > 0) {
      const rlimit limit{static_cast<rlim_t>(streams.fileSizeLimit),
                         static_cast<rlim_t>(streams.fileSizeLimit)};
      signal(SIGXFSZ, streams.fileSizeSignal ? SIG_DFL : SIG_IGN);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (streams.sigpipeDefault) signal(SIGPIPE, SIG_DFL);
    if (streams.unprivileged && !DropPrivileges()) _exit(126);
    if (streams.output == Streams::Output::kClosed) {
      close(1);
    } else if (out < 0 || dup2(out, 1) < 0) {
      _exit(126);
    }
    close(inputEnds[0]);
    close(inputEnds[1]);
    if (outputEnds[0] >= 0) {
      close(outputEnds[0]);
      close(outputEnds[1]);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(inputEnds[0]);
  input_ = inputEnds[1];
  if (terminal >= 0) {
    close(input_);
    input_ = terminal;
  }
  if (outputEnds[1] >= 0) close(outputEnds[1]);
  output_ = outputEnds[0];
  if (errorEnds[1] >= 0) close(errorEnds[1]);
  errors_ = errorEnds[0];
}

std::vector<std::string> Program::ErrorWrites() {
  std::vector<std::string> writes;
  char packet[4096];
  ssize_t got = 0;
  while (errors_ >= 0 && (got = read(errors_, packet, sizeof packet)) > 0) {
    writes.emplace_back(packet, static_cast<std::size_t>(got));
  }
  if (errors_ >= 0) close(errors_);
  errors_ = -1;
  return writes;
}

std::string Program::ReadPipe(std::size_t size) {
  std::string text;
  char buffer[4096];
  while (output_ >= 0 && (size == 0 || text.size() < size)) {
    const std::size_t want =
        size == 0 ? sizeof buffer : std::min(sizeof buffer, size - text.size());
    const ssize_t got = read(output_, buffer, want);
    if (got <= 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (size != 0) break;
  }
  return text;
}

void Program::ClosePipe() {
  if (output_ >= 0) close(output_);
  output_ = -1;
}

void Program::Send(const std::string& text) {
  std::size_t sent = 0;
  while (sent < text.size()) {
    const ssize_t n = write(input_, text.data() + sent, text.size() - sent);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

void Program::CloseInput() {
  if (input_ >= 0) close(input_);
  input_ = -1;
}

std::optional<int> Program::Wait(milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_ && pid_ > 0) {
    int raw = 0;
    if (waitpid(pid_, &raw, WNOHANG) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      pid_ = -1;
    } else if (std::chrono::steady_clock::now() >= deadline) {
      break;
    } else {
      std::this_thread::sleep_for(milliseconds(5));
    }
  }
  return status_;
}

// Not the child's ru_maxrss: that counts the pages it shared with the test
// before it started the program. Linux tells the high-water mark of the
// process image the program runs in.
std::optional<long> Program::PeakKiB() const {
  if (pid_ <= 0) return std::nullopt;
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  const std::string label = "VmHWM:";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(label, 0) == 0) return std::stol(line.substr(label.size()));
  }
  return std::nullopt;
}

std::optional<std::size_t> Program::Unread() const {
  int unread = 0;
  if (input_ < 0 || ioctl(input_, FIONREAD, &unread) != 0) return std::nullopt;
  return static_cast<std::size_t>(unread);
}

bool Program::CanRunUnprivileged(const fs::path& dir) {
  if (geteuid() != 0) return false;
  const std::string exe = fs::absolute(QUORVANE_EXE).string();
  const pid_t probe = fork();
  if (probe == 0) {
    _exit(DropPrivileges() && access(exe.c_str(), X_OK) == 0 &&
                  access(dir.c_str(), X_OK) == 0
              ? 0
              : 1);
  }
  int raw = 0;
  return probe > 0 && waitpid(probe, &raw, 0) == probe && WIFEXITED(raw) &&
         WEXITSTATUS(raw) == 0;
}

void Program::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

#endif

#ifdef _WIN32

DeckPipe::DeckPipe(const fs::path& dir)
    : name_("\\\\.\\pipe\\" + dir.filename().string()) {
  // No waiting while unconnected, so that Connect can give up.
  pipe_ =
      CreateNamedPipeA(name_.c_str(), PIPE_ACCESS_OUTBOUND,
                       PIPE_TYPE_BYTE | PIPE_NOWAIT, 1, 4096, 4096, 0, nullptr);
  if (pipe_ == INVALID_HANDLE_VALUE) {
    throw std::runtime_error("no pipe made at " + name_);
  }
}

bool DeckPipe::Connect(milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pipe_ != INVALID_HANDLE_VALUE &&
         std::chrono::steady_clock::now() < deadline) {
    if (!ConnectNamedPipe(pipe_, nullptr) &&
        GetLastError() == ERROR_PIPE_CONNECTED) {
      DWORD wait = PIPE_WAIT;
      return SetNamedPipeHandleState(pipe_, &wait, nullptr, nullptr) != 0;
    }
    std::this_thread::sleep_for(milliseconds(5));
  }
  return false;
}

bool DeckPipe::Write(const std::string& text) {
  DWORD written = 0;
  return WriteFile(pipe_, text.data(), static_cast<DWORD>(text.size()),
                   &written, nullptr) &&
         written == text.size();
}

void DeckPipe::Close() {
  if (pipe_ != INVALID_HANDLE_VALUE) CloseHandle(pipe_);
  pipe_ = INVALID_HANDLE_VALUE;
}

#else

DeckPipe::DeckPipe(const fs::path& dir)
    : name_("slow.txt"), path_(dir / name_) {
  if (mkfifo(path_.c_str(), 0600) != 0 || !fs::is_fifo(path_)) {
    throw std::runtime_error("no FIFO made at " + path_.string());
  }
}

bool DeckPipe::Connect(milliseconds timeout) {
  // Without a reader the open fails at once.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (fd_ < 0 && std::chrono::steady_clock::now() < deadline) {
    fd_ = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) std::this_thread::sleep_for(milliseconds(5));
  }
  return fd_ >= 0;
}

bool DeckPipe::Write(const std::string& text) {
  return write(fd_, text.data(), text.size()) ==
         static_cast<ssize_t>(text.size());
}

void DeckPipe::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

#endif
