// quorvel: the 68000/68010 machine-code monitor.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "app/batch.h"

namespace {

constexpr const char* kUsage =
    "usage: quorvel --batch [SCRIPT]   run the monitor on command lines from SCRIPT or standard input\n"
    "       quorvel --help | --version\n";

}  // namespace

int main(int argc, char** argv) {
  bool batch = false;
  std::string script;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--version") {
      std::printf("quorvel %s\n", QUORVEL_VERSION);
      return 0;
    }
    if (arg == "--batch") {
      batch = true;
    } else if (batch && script.empty() && arg.rfind("--", 0) != 0) {
      script = arg;
    } else {
      std::fprintf(stderr, "quorvel: unknown argument '%s'\n%s", arg.c_str(), kUsage);
      return 2;
    }
  }
  if (!batch) {
    std::fputs("quorvel: the desktop program is not part of this build yet; use --batch\n", stderr);
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (script.empty()) return app_RunBatch(std::cin, stdout);
  std::error_code error;
  std::ifstream file(script, std::ios::binary);
  if (!file || std::filesystem::is_directory(script, error)) {
    std::fprintf(stderr, "quorvel: cannot read %s\n", script.c_str());
    return 2;
  }
  return app_RunBatch(file, stdout);
}
