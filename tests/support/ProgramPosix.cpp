// The runs of the program on POSIX systems: a forked child, its standard
// streams set up as the run asks, then the program executed.

#include "Program.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string ReadTranscript(const fs::path& path) { return ReadFile(path); }

namespace {

// Throws with the reason a call that set errno failed, so that a run that
// could not be set up fails at once rather than by a later timeout.
[[noreturn]] void ThrowFailed(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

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

// Both ends of a pipe or socket pair, closed with it unless taken.
struct Ends {
  int read = -1;
  int write = -1;
  Ends() = default;
  Ends(const Ends&) = delete;
  Ends& operator=(const Ends&) = delete;
  ~Ends() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

// Returns the descriptor in end, which its Ends then no longer closes.
int Take(int& end) {
  const int fd = end;
  end = -1;
  return fd;
}

void MakePipe(Ends& ends, const char* what) {
  int fds[2];
  if (pipe(fds) != 0) ThrowFailed(std::string("no pipe for ") + what);
  ends.read = fds[0];
  ends.write = fds[1];
}

// Returns a new pseudo-terminal's controlling end and sets name to the
// name its other end opens by.
int OpenTerminal(std::string& name) {
  const int terminal = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (terminal < 0) ThrowFailed("no pseudo-terminal");
  if (grantpt(terminal) != 0 || unlockpt(terminal) != 0) {
    const int error = errno;
    close(terminal);
    errno = error;
    ThrowFailed("pseudo-terminal not unlocked");
  }
  name = ptsname(terminal);
  return terminal;
}

// Sets the pseudo-terminal whose controlling end is terminal to echo nothing
// typed and to pass the program's bytes through as written, so that what the
// test reads of it is the program's output alone. Returns false if it
// cannot.
bool EchoNothing(int terminal) {
  termios modes{};
  if (tcgetattr(terminal, &modes) != 0) return false;
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  return tcsetattr(terminal, TCSANOW, &modes) == 0;
}

// Returns the environment to start the program in: this one's, with the
// entries of added in place of any of the same name.
std::vector<std::string> Environment(const std::vector<std::string>& added) {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (std::none_of(added.begin(), added.end(), [&](const std::string& a) {
          return a.compare(0, name.size() + 1, name + "=") == 0;
        })) {
      entries.push_back(text);
    }
  }
  entries.insert(entries.end(), added.begin(), added.end());
  return entries;
}

// Returns pointers to words, null-terminated as exec takes them. words must
// remain live while they are in use.
std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers(words.size() + 1, nullptr);
  std::transform(words.begin(), words.end(), pointers.begin(),
                 [](std::string& word) { return word.data(); });
  return pointers;
}

// Returns the words that start the program: a cross build's emulator
// first, if any. qemu reads its CPU from QEMU_CPU only where its command
// names none, so an emulator's own -cpu gives way to a QEMU_CPU that the
// caller sets to play the program as another processor.
std::vector<std::string> Command() {
  std::vector<std::string> command = {QUORVANE_EMULATOR};
  const char* cpu = std::getenv("QEMU_CPU");
  const auto named = std::find(command.begin(), command.end(), "-cpu");
  if (cpu != nullptr && *cpu != '\0' && command.end() - named >= 2) {
    command.erase(named, named + 2);
  }
  command.push_back(TreePath("program").string());
  return command;
}

// Emptied before the program starts, so that a run in the directory of an
// earlier one never shows that one's output.
void EmptyFile(const fs::path& path) {
  const int fd =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) ThrowFailed("cannot empty " + path.string());
  close(fd);
}

// What the child is given: the descriptors it takes as its standard streams.
struct ChildStreams {
  int input;                 // The pipe's reading end.
  int output;                // A piped output's writing end, or -1.
  int errorPacket;           // errorPackets' socket, or -1.
  int testInput;             // The test's ends of the same pipes, which the
  int testOutput;            // child closes.
  std::string terminalName;  // With Input::kTerminal.
};

// In the forked child: sets up the standard streams and limits that the run
// asks for, then becomes the program. Never returns; 126 tells that the
// setup failed, 127 that the program could not be executed.
[[noreturn]] void BecomeProgram(const fs::path& dir, const Streams& streams,
                                const fs::path& outPath,
                                const fs::path& errPath,
                                const ChildStreams& child,
                                std::vector<char*>& argv,
                                std::vector<char*>& envp) {
  int out = child.output;
  if (streams.output == Streams::Output::kFile ||
      streams.output == Streams::Output::kPath) {
    out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  const int err =
      open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (err < 0 || chdir(dir.c_str()) != 0 || dup2(child.input, 0) < 0 ||
      dup2(child.errorPacket >= 0 ? child.errorPacket : err, 2) < 0) {
    _exit(126);
  }
  if (streams.input == Streams::Input::kWriteOnly) {
    const int in = open("input.txt", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (in < 0 || dup2(in, 0) < 0) _exit(126);
  } else if (streams.input == Streams::Input::kClosed) {
    close(0);
  } else if (streams.input == Streams::Input::kTerminal) {
    // A new session, whose first terminal opened becomes its own.
    const int in = setsid() < 0 ? -1 : open(child.terminalName.c_str(), O_RDWR);
    if (in < 0 || dup2(in, 0) < 0) _exit(126);
    close(in);
    if (streams.output == Streams::Output::kTerminal) out = 0;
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
  // The pipes' ends are not close-on-exec, so that dup2 may take them.
  for (const int fd :
       {child.input, child.output, child.testInput, child.testOutput}) {
    if (fd >= 0) close(fd);
  }
  execve(argv[0], argv.data(), envp.data());
  _exit(127);
}

}  // namespace

// The test ignores SIGPIPE: the program may end before reading all its
// input. The program ignores it too unless the run asks for the default (an
// ignored signal stays ignored across exec), so that a test may close a piped
// output early and see the write error.
void Program::Start(const fs::path& dir, const Streams& streams) {
  signal(SIGPIPE, SIG_IGN);
  // Before any descriptor is made, so that a throw leaks none.
  if (streams.output == Streams::Output::kFile) EmptyFile(outPath_);
  EmptyFile(errPath_);
  Ends input;
  MakePipe(input, "standard input");
  if (streams.nonBlocking) SetNonBlocking(input.read);
  Ends output;
  if (streams.output == Streams::Output::kPipe) {
    MakePipe(output, "standard output");
#ifdef F_SETPIPE_SZ
    // The smallest pipe, so that a short run fills it.
    fcntl(output.write, F_SETPIPE_SZ, 4096);
#endif
    if (streams.nonBlocking) SetNonBlocking(output.write);
  }
  ChildStreams child{input.read,  output.write, -1,
                     input.write, output.read,  ""};
  int terminal = -1;
  if (streams.input == Streams::Input::kTerminal) {
    terminal = OpenTerminal(child.terminalName);
  }
  // Closes terminal and throws with the reason the call that set errno
  // failed.
  const auto fail = [&terminal](const std::string& what) {
    const int error = errno;
    if (terminal >= 0) close(terminal);
    errno = error;
    ThrowFailed(what);
  };
  if (terminal >= 0 && streams.output == Streams::Output::kTerminal &&
      !EchoNothing(terminal)) {
    fail("terminal modes not set");
  }
  Ends errors;
  if (streams.errorPackets) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) {
      fail("no socket pair for standard error");
    }
    errors.read = fds[0];
    errors.write = fds[1];
    child.errorPacket = errors.write;
  }
  // argv and envp are made before the fork: the child only calls what is
  // safe there.
  std::vector<std::string> command = Command();
  std::vector<char*> argv = Pointers(command);
  std::vector<std::string> environment = Environment(streams.environment);
  std::vector<char*> envp = Pointers(environment);
  pid_ = fork();
  if (pid_ < 0) fail("no fork");
  if (pid_ == 0) {
    BecomeProgram(dir, streams, outPath_, errPath_, child, argv, envp);
  }
  // The child's ends close with their Ends; the test keeps its own.
  input_ = Take(input.write);
  if (terminal >= 0) {
    close(input_);
    input_ = terminal;
  }
  output_ = Take(output.read);
  if (streams.output == Streams::Output::kTerminal) {
    output_ = fcntl(input_, F_DUPFD_CLOEXEC, 0);
  }
  errors_ = Take(errors.read);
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

std::string Program::ReadPipeUntil(const std::string& end,
                                   milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string text;
  const auto ended = [&] {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
  };
  while (output_ >= 0 && !ended()) {
    const auto left = std::chrono::duration_cast<milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{output_, POLLIN, 0};
    const int events = poll(&ready, 1, static_cast<int>(left.count()));
    if (events < 0 && errno == EINTR) continue;
    if (events <= 0) break;
    char buffer[4096];
    const ssize_t got = read(output_, buffer, sizeof buffer);
    if (got > 0) {
      text.append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  return text;
}

std::size_t Program::Pending() const {
  int pending = 0;
  if (output_ < 0 || ioctl(output_, FIONREAD, &pending) != 0) return 0;
  return static_cast<std::size_t>(pending);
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
    rusage usage{};
    if (wait4(pid_, &raw, WNOHANG, &usage) == pid_) {
      status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
      const auto micros = [](const timeval& time) {
        return std::chrono::seconds(time.tv_sec) +
               std::chrono::microseconds(time.tv_usec);
      };
      cpuTime_ = micros(usage.ru_utime) + micros(usage.ru_stime);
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
  const std::string exe = TreePath("program").string();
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
  // Blocking from here on, so that a write larger than the FIFO holds waits
  // for the reader rather than failing.
  if (fd_ >= 0) fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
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
