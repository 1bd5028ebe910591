#include "selector/selector.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "selector/catalog.h"

namespace {

// The user's home folder without a final "/": $HOME, else the password entry.
std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return "/";
}

// The folder an XDG user-dirs key names ("XDG_DESKTOP_DIR"), "" when the
// file or the key is missing. Values are "$HOME/..." or absolute paths.
std::string xdgUserDirectory(const std::string& key) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config ? std::string(config) : homeFolder() + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') return "";
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = homeFolder() + value.substr(5);
    return value.empty() || value.front() != '/' ? "" : value;
  }
  return "";
}

}  // namespace

Int f_SelTop = 0;
Int f_SelBottom = 0;
Int f_SelRows = 0;
Int f_SelFirst = 0;
Int f_SelIndex = -1;
bool f_SelDirsOK = false;
Int f_SelWidth = 80;
Int f_SelLeft = 1;
Int f_LastClickIndex = -1;
Int f_LastClickTime = -1;
std::string f_DefaultPath = f_StandardDirectory(f_Place::Desktop);
std::function<std::string()> f_SelectorScript;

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
  return home.back() == '/' ? home : home + "/";
}

std::string f_SelectLoad(uint8_t, const std::string&, const std::string&, const std::string&, Int, Int, Int, Int) {
  if (f_SelectorScript) return f_SelectorScript();
  return "";  // the dialog in the window comes next
}

std::string f_SelectSave(uint8_t, const std::string&, const std::string&, const std::string&, const std::string&,
                         Int, Int, Int, bool) {
  if (f_SelectorScript) return f_SelectorScript();
  return "";  // the dialog in the window comes next
}
