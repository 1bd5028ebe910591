/*
 * Loads the desktop module once, trying the path beside the program before the installed one. It
 * caches the entries table the module exports, or null.
 */
#include "app/desktop.h"

#include <dlfcn.h>

#include <cstdio>

#include "files/places.h"

const app_DesktopEntries* app_LoadDesktop() {
  // A static that is set on the first call, so a failed load is never retried later.
  static const app_DesktopEntries* entries = [] () -> const app_DesktopEntries* {
    // Beside the program in the build tree; in lib/quorvel/ when installed.
    const std::string folder = f_ProgramDirectory();
    std::string problem;
    for (const std::string& candidate :
         {folder + "libquorvel_desktop.so", folder + "../lib/quorvel/libquorvel_desktop.so"}) {
      void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (!module) {
        // Keeps the first dlopen error, so a module missing everywhere is reported by the first
        // path tried.
        if (problem.empty()) problem = dlerror();
        continue;
      }
      using Entries = const app_DesktopEntries* (*)();
      if (auto find = reinterpret_cast<Entries>(dlsym(module, QUORVEL_DESKTOP_ENTRIES))) return find();
      problem = candidate + ": no " QUORVEL_DESKTOP_ENTRIES;
    }
    std::fprintf(stderr, "quorvel: the desktop part cannot be loaded: %s\n", problem.c_str());
    return nullptr;
  }();
  return entries;
}
