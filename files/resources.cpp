#include "files/resources.h"

#include <filesystem>
#include <mutex>

namespace {

std::mutex resourceLock;
std::string chosenResources;

std::filesystem::path executableFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

}  // namespace

std::string f_ProgramDirectory() { return executableFolder().string() + "/"; }

std::string f_ResourceDirectory() {
  {
    std::lock_guard<std::mutex> hold(resourceLock);
    if (!chosenResources.empty()) return chosenResources;
  }
  std::error_code error;
  const auto folder = executableFolder();
  // The build tree keeps the resources beside the program, or one level up
  // for the test programs; an installed program finds them in its data folder.
  for (const auto& candidate : {folder / "resources", folder.parent_path() / "resources",
                                folder.parent_path() / "share" / "quorvel"}) {
    if (std::filesystem::is_directory(candidate, error)) return candidate.string() + "/";
  }
  return (folder / "resources").string() + "/";
}

void f_SetResourceDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> hold(resourceLock);
  chosenResources = directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

std::string f_ProgramName() { return "Quorvel.app"; }
