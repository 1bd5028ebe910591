/*
 * Chooses the platform in use and finds the resource folder. The platform pointer is stored with
 * release and read with acquire, so a reader that sees the pointer also sees the object built
 * before it. While the pointer is null, the headless platform answers. A directory set explicitly
 * wins over searching beside the executable.
 */
#include "app/platform.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>

#include "app/headless/headless_platform.h"

namespace {
std::atomic<Platform*> chosenPlatform{nullptr};

std::mutex resourceLock;
std::string chosenResources;

std::filesystem::path executablePath() {
  std::error_code error;
  // If reading the link fails, the path is empty, so the candidates become relative to the working
  // directory.
  return std::filesystem::read_symlink("/proc/self/exe", error);
}
}  // namespace

Platform& app_Platform() {
  Platform* platform = chosenPlatform.load(std::memory_order_acquire);
  if (platform) return *platform;
  return app_HeadlessPlatform();
}

void app_SetPlatform(Platform* platform) { chosenPlatform.store(platform, std::memory_order_release); }

std::string app_ResourceDirectory() {
  {
    std::lock_guard<std::mutex> hold(resourceLock);
    if (!chosenResources.empty()) return chosenResources;
  }
  std::error_code error;
  const auto folder = executablePath().parent_path();
  // The build tree keeps the resources beside the program, or one level up
  // for the test programs; an installed program finds them in its data folder.
  for (const auto& candidate : {folder / "resources", folder.parent_path() / "resources",
                                folder.parent_path() / "share" / "quorvel"}) {
    if (std::filesystem::is_directory(candidate, error)) return candidate.string() + "/";
  }
  // When no candidate exists, the first one is returned anyway.
  return (folder / "resources").string() + "/";
}

void app_SetResourceDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> hold(resourceLock);
  // For example, "/opt/res" becomes "/opt/res/". An empty value clears the choice, so the search
  // is used again.
  chosenResources = directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

std::string app_ProgramName() { return "Quorvel.app"; }
