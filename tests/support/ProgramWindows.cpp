// The runs of the program on Windows: a child process with inherited handles.
#include "Program.h"

#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;
using std::chrono::milliseconds;

std::string ReadTranscript(const fs::path& path) {
  std::string text = ReadFile(path);
  std::string::size_type at = 0;
  while ((at = text.find("\r\n", at)) != std::string::npos) text.erase(at, 1);
  return text;
}

namespace {

// Throws with the reason the last call failed, so that a run that could not
// be set up fails at once rather than by a later timeout.
[[noreturn]] void ThrowFailed(const std::string& what) {
  throw std::system_error(static_cast<int>(GetLastError()),
                          std::system_category(), what);
}

}  // namespace

// Only the files and the pipe: Windows has no non-blocking pipes to leave
// behind, nor a standard handle that is not there at all.
void Program::Start(const fs::path& dir, const Streams& streams) {
  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE childInput = nullptr;
  if (!CreatePipe(&childInput, &input_, &inherit, 0)) {
    ThrowFailed("no pipe for standard input");
  }
  SetHandleInformation(input_, HANDLE_FLAG_INHERIT, 0);
  HANDLE out = INVALID_HANDLE_VALUE;
  HANDLE err = INVALID_HANDLE_VALUE;
  // Closes every handle made so far, then throws with the reason the last
  // call failed.
  const auto fail = [&](const std::string& what) {
    const DWORD error = GetLastError();
    for (HANDLE handle : {childInput, out, err, input_, output_}) {
      if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
      }
    }
    input_ = nullptr;
    output_ = nullptr;
    SetLastError(error);
    ThrowFailed(what);
  };
  auto create = [&](const fs::path& path) {
    const HANDLE file = CreateFileW(
        path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) fail("cannot create " + path.string());
    return file;
  };
  if (streams.output == Streams::Output::kPipe) {
    if (!CreatePipe(&output_, &out, &inherit, 4096)) {
      fail("no pipe for standard output");
    }
    SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  } else {
    out = create(outPath_);
  }
  err = create(errPath_);
  if (streams.input == Streams::Input::kWriteOnly) {
    CloseHandle(childInput);
    childInput = INVALID_HANDLE_VALUE;  // So that fail leaves it alone.
    childInput = create(dir / "input.txt");
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = childInput;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  const fs::path program = TreePath("program");
  std::wstring command = L"\"" + program.wstring() + L"\"";
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0,
                      nullptr, dir.c_str(), &startup, &info)) {
    // The code as well as the system's words, which are in its language.
    const DWORD error = GetLastError();
    const std::string what = "cannot start " + program.string() + " (error " +
                             std::to_string(error) + ")";
    SetLastError(error);
    fail(what);
  }
  CloseHandle(info.hThread);
  process_ = info.hProcess;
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
