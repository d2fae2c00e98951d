#ifndef QUORVANE_TESTS_TEMPDIR_H_
#define QUORVANE_TESTS_TEMPDIR_H_

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

// A fresh directory for one test's files, removed with everything in it.
class TempDir {
 public:
  TempDir() {
    std::random_device random;
    path_ = std::filesystem::temp_directory_path() /
            ("quorvane-test-" + std::to_string(random()) + "-" +
             std::to_string(random()));
    std::filesystem::create_directories(path_);
    // A fixture that is not there must fail its test, not pass a row.
    if (!std::filesystem::is_directory(path_)) {
      throw std::runtime_error("no directory made at " + path_.string());
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }

  // Writes bytes to name in the directory, making the folders that name
  // holds, and returns the file's path. Both names are UTF-8, as the program
  // reads them on every platform. Throws when the file is not all there.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / std::filesystem::u8path(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream stream(file, std::ios::binary);
    stream << bytes;
    stream.close();
    std::error_code error;
    if (!stream || std::filesystem::file_size(file, error) != bytes.size()) {
      throw std::runtime_error("no file of " + std::to_string(bytes.size()) +
                               " bytes written at " + file.string());
    }
    return file.u8string();
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#endif  // QUORVANE_TESTS_TEMPDIR_H_
