// Preloaded into a run of the program (LD_PRELOAD on Linux): every write to
// standard output takes no byte and reports no error, as a faulty device or
// driver can. The program must take that for a failed write, not ask again
// for ever.

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>

// The C library's own function, defined here in its place. Its declaration
// names its parameters with reserved names, which these cannot take.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t write(int fd, const void* bytes, std::size_t size) {
  if (fd == STDOUT_FILENO && size > 0) return 0;
  using Write = ssize_t (*)(int, const void*, std::size_t);
  static const auto real = reinterpret_cast<Write>(dlsym(RTLD_NEXT, "write"));
  return real(fd, bytes, size);
}
