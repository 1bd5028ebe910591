/*
 * Shared set-up for the fuzz harnesses. fuzz_Start connects the headless platform once, with
 * diagnostics discarded, and fuzz_ScratchFolder makes one per-process folder on first use, which
 * fuzz_WriteScratchFile writes into. fuzz_TextWindow gives each window number a generated 8 x 16
 * font on its first call only.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/connect.h"
#include "app/headless/headless_platform.h"
#include "fuzz/harness.h"
#include "terminal/init.h"
#include "terminal/window.h"
#include "util/diag.h"

void fuzz_Start() {
  static const bool started = [] {
    // The sink is in place before the platform connects, so diagnostics from connecting are
    // dropped as well.
    u_SetDiagSink([](std::string_view) {});
    app_Connect(app_HeadlessPlatform());
    return true;
  }();
  (void)started;
}

const std::string& fuzz_ScratchFolder() {
  static const std::string folder = [] {
    // Memory-backed where there is such a folder: the file layer drops each
    // file it has read from the page cache, which on a disk means a
    // write-back per run.
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    // The process id keeps parallel fuzzing processes out of each other's folders.
    const std::string path = (base / ("quorvel_fuzz_" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(path);
    return path;
  }();
  // Built after folder, this static is destroyed before it at exit, so the path is still valid;
  // std::abort skips the removal.
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  } cleanup;
  return folder;
}

std::string fuzz_WriteScratchFile(const std::string& name, const uint8_t* data, size_t size) {
  const std::string path = fuzz_ScratchFolder() + name;
  // The temporary stream closes at the end of the statement, so the file is complete before its
  // path is returned.
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

void fuzz_Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "fuzz property broken: %s\n", property);
  std::abort();
}

uint8_t fuzz_TextWindow(uint8_t n, long depth, long columns, long lines) {
  // n indexes this array directly, so window numbers must be below 8.
  static bool made[8] = {};
  if (made[n]) return n;
  made[n] = true;
  t_Font font;
  font.Format = 2;
  font.End = 255;
  font.Width = 8;
  font.Height = 16;
  font.Data.resize(256 * 8 * 16);
  for (size_t i = 0; i < font.Data.size(); ++i) font.Data[i] = static_cast<uint8_t>(i * 37 % 251);
  t_InitWindow(n, depth, false, 8 * columns, 16 * lines, 16, 16, font, true);
  fuzz_Require(t_Windows[n].Initialized, "the harness's window is set up");
  return n;
}
