#pragma once
// A folder of its own for one test, removed with everything in it when the
// helper goes out of scope.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class TempFolder {
 public:
  TempFolder() {
    static std::atomic<int> serial{0};
    path_ = testing::TempDir() + "quorvel_" + std::to_string(getpid()) + "_" + std::to_string(serial++) + "/";
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // The folder, ending with "/".
  const std::string& path() const { return path_; }
  // Writes a file (making its folders) and answers its full path.
  std::string file(const std::string& name, const std::string& contents = "") const {
    const std::string full = path_ + name;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary) << contents;
    return full;
  }
  // Makes a folder and answers its path ending with "/".
  std::string folder(const std::string& name) const {
    std::filesystem::create_directories(path_ + name);
    return path_ + name + "/";
  }

 private:
  std::string path_;
};
