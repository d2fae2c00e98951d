#ifndef QUORVANE_BENCH_BENCHSUPPORT_H_
#define QUORVANE_BENCH_BENCHSUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <streambuf>
#include <string>
#include <system_error>

// Drops every byte but still takes each one through the stream, so the
// formatting and the per-line flush are measured. An ostream without a buffer
// would set badbit and skip that work. Counts what it drops, which shows the
// work was done.
class DiscardBuf : public std::streambuf {
 public:
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;

 protected:
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
      ++bytes;
      if (traits_type::to_char_type(c) == '\n') ++lines;
    }
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize count) override {
    bytes += static_cast<std::uint64_t>(count);
    return count;
  }
};

// Invented card names of 8 to 30 bytes, some past std::string's inline
// buffer. The same index always gives the same name.
inline std::string CardName(std::uint64_t index) {
  static const char* const kFirst[] = {"Tide",  "Ember", "Moss",   "Ash",
                                       "Gale",  "Brine", "Cinder", "Thorn",
                                       "Frost", "Dusk",  "Quill",  "Marrow"};
  static const char* const kSecond[] = {
      "Golem",  "Wisp",       "Drake",    "Veil",        "Sprite",
      "Warden", "Lanternfly", "Colossus", "Hollowmaker", "Tusk"};
  std::string name = kFirst[index % 12];
  name += ' ';
  name += kSecond[(index / 12) % 10];
  if (index % 7 == 0) name += " of the Deep";
  return name;
}

// A fresh directory for the benchmark's deck files, removed with them.
class BenchDir {
 public:
  BenchDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("quorvane-bench-" + std::to_string(random()) + "-" +
             std::to_string(random()));
    std::filesystem::create_directories(path_);
  }
  BenchDir(const BenchDir&) = delete;
  BenchDir& operator=(const BenchDir&) = delete;
  ~BenchDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }

  // Writes a deck of lines names, each ended by a line feed, as name in the
  // directory and returns its path. A lineLength other than 0 cuts or pads
  // every name to that many bytes.
  std::string WriteDeck(const std::string& name, std::uint64_t lines,
                        std::size_t lineLength = 0) const {
    const std::string file = (path_ / name).string();
    std::ofstream out(file, std::ios::binary);
    for (std::uint64_t i = 0; i < lines; ++i) {
      std::string line = CardName(i);
      if (lineLength != 0) line.resize(lineLength, '~');
      out << line << '\n';
    }
    return file;
  }

 private:
  std::filesystem::path path_;
};

#endif  // QUORVANE_BENCH_BENCHSUPPORT_H_
