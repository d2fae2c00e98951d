#ifndef QUORVANE_TESTS_TEMPDIR_H_
#define QUORVANE_TESTS_TEMPDIR_H_

#include <filesystem>
#include <fstream>
#include <random>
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
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }

  // Writes bytes to name in the directory, making the folders that name
  // holds, and returns the file's path. Both names are UTF-8, as the program
  // reads them on every platform.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = path_ / std::filesystem::u8path(name);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file.u8string();
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#endif  // QUORVANE_TESTS_TEMPDIR_H_
