/*
 * Finds the folders the program works with: its own folder through the link /proc/self/exe, its
 * resources, the user's home and XDG user folders, and where volumes are mounted. A resource
 * folder chosen with f_SetResourceDirectory takes precedence over the search in
 * f_ResourceDirectory; the mutex guards only that choice. Folders are answered with a final "/",
 * except a volumes override, which is answered as it was set.
 */
#include "files/places.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

std::mutex resourceLock;
std::string chosenResources;
std::string volumesOverride;

std::filesystem::path executableFolder() {
  std::error_code error;
  // When the link cannot be read the path is empty, and f_ProgramDirectory then answers "/".
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// The user's home folder without a final "/": $HOME, else the password entry.
std::string homeFolder() {
  std::string home;
  if (const char* variable = std::getenv("HOME"); variable && *variable) {
    home = variable;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
    home = entry->pw_dir;
  }
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home.empty() ? "/" : home;
}

// The folder an XDG user-dirs key names ("XDG_DESKTOP_DIR"), "" when the
// file or the key is missing. Values are "$HOME/..." or absolute paths.
std::string xdgUserDirectory(const std::string& key) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config ? std::string(config) : homeFolder() + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // rfind from 0 is a prefix test, so only a line that starts with the key and "=" matches; a
    // commented-out line does not.
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
    value = value.substr(1, value.size() - 2);
    // "$HOME/Desk" becomes the home folder plus "/Desk".
    if (value.rfind("$HOME", 0) == 0) value = homeFolder() + value.substr(5);
    // An empty or relative value answers "", and the caller falls back to the home folder and the
    // place's name.
    return value.empty() || value.front() != '/' ? "" : value;
  }
  return "";
}

}  // namespace

std::string f_ProgramDirectory() { return executableFolder().string() + "/"; }

std::string f_ResourceDirectory() {
  {
    std::lock_guard<std::mutex> hold(resourceLock);
    // The lock is held only to read the choice; the candidates are looked at without it.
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
  // When no candidate exists, the first one's path is answered anyway.
  return (folder / "resources").string() + "/";
}

void f_SetResourceDirectory(const std::string& directory) {
  std::lock_guard<std::mutex> hold(resourceLock);
  // An empty directory clears the choice, so the search is used again.
  chosenResources = directory.empty() || directory.back() == '/' ? directory : directory + "/";
}

std::string f_ProgramName() { return "Quorvel.app"; }

std::string f_LoginName() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_name != nullptr ? entry->pw_name : "";
}

std::string f_StandardDirectory(f_Place place) {
  struct Row {
    f_Place place;
    const char* key;
    const char* name;
  };
  static constexpr Row kPlaces[] = {
      {f_Place::Desktop, "XDG_DESKTOP_DIR", "Desktop"},     {f_Place::Documents, "XDG_DOCUMENTS_DIR", "Documents"},
      {f_Place::Downloads, "XDG_DOWNLOAD_DIR", "Downloads"}, {f_Place::Pictures, "XDG_PICTURES_DIR", "Pictures"},
      {f_Place::Music, "XDG_MUSIC_DIR", "Music"},           {f_Place::Movies, "XDG_VIDEOS_DIR", "Movies"},
  };
  const std::string home = homeFolder();
  for (const Row& row : kPlaces) {
    if (row.place != place) continue;
    std::string folder = xdgUserDirectory(row.key);
    if (folder.empty()) folder = home + "/" + row.name;
    return folder.back() == '/' ? folder : folder + "/";
  }
  // A place missing from the table answers the home folder.
  return home.back() == '/' ? home : home + "/";
}

std::string f_VolumesPath() {
  if (!volumesOverride.empty()) return volumesOverride;
  // The login name is looked up once, on the first call.
  static const std::string user = f_LoginName();
  if (!user.empty()) {
    const std::string media = "/media/" + user + "/";
    struct stat folder;
    // The per-user media folder counts only when it exists as a directory.
    if (stat(media.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode)) return media;
  }
  return "/mnt/";
}

// An empty path brings back the lookup under /media or /mnt.
void f_SetVolumesPath(const std::string& path) { volumesOverride = path; }
