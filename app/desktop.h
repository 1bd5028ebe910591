#pragma once
// The desktop program is a module of its own (Qt and the sound libraries),
// loaded only when a window is wanted or a picture is saved: batch mode runs
// without loading any of it.
#include <string>
#include <vector>

#include "terminal/image.h"

struct app_DesktopEntries {
  int (*runDesktop)(int argc, char** argv, const std::vector<std::string>& files);
  bool (*savePng)(const t_Image& image, const std::string& path);
};

// The module's entries, loaded on the first call; null, with the reason on
// standard error, when the module cannot be loaded.
const app_DesktopEntries* app_LoadDesktop();

// The name the module exports its entries under.
#define QUORVEL_DESKTOP_ENTRIES "quorvel_DesktopEntries"
