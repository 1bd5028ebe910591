/*
 * Builds the synthetic font the terminal tests share. It is one header and 256 glyphs, written
 * once per process into a folder of its own that becomes the program's resource folder and is
 * removed at exit. testWindow then sets up windows with this font.
 */
#include "tests/support/terminal_fixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "files/places.h"
#include "terminal/init.h"
#include "tests/support/capture.h"

uint8_t testGlyphCoverage(uint8_t code, Int px, Int py) {
  // Space is blank at every pixel; other codes pick one of seven levels from a mix of code and
  // position.
  if (code == ' ') return 0;
  const Int v = (code * 37 + px * 61 + py * 17) % 7;
  static constexpr uint8_t kLevels[7] = {0, 255, 128, 0, 64, 255, 200};
  return kLevels[v];
}

const std::string& testFontName() {
  static const std::string name = [] {
    // One folder per process: ctest runs test processes side by side.
    const std::string folder = testing::TempDir() + "quorvel_resources_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(folder);
    // A function-local static whose destructor removes the folder when the process ends.
    static struct Cleanup {
      std::string path;
      ~Cleanup() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
      }
    } cleanup{folder};
    f_SetResourceDirectory(folder);
    // A 16-byte header carrying the format and the test font's width and height, followed by one
    // coverage byte per pixel, row after row, for each of the 256 codes.
    Bytes file = {16, 'q', 'x', 'f', 'n', 2, 0, 0, 0x80, 0, 0, 255, kTestFontWidth, kTestFontHeight, 0, 0};
    for (int code = 0; code < 256; ++code)
      for (Int py = 0; py < kTestFontHeight; ++py)
        for (Int px = 0; px < kTestFontWidth; ++px) file.push_back(testGlyphCoverage(static_cast<uint8_t>(code), px, py));
    std::ofstream(folder + "Test 8x16.font", std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return std::string("Test 8x16.font");
  }();
  return name;
}

t_Window& testWindow(uint8_t n, Int bitDepth, Int columns, Int lines) {
  // Setting up a window prints diagnostics; they are swallowed here.
  DiagCapture quiet;
  t_InitWindow(n, bitDepth, columns, lines, 16, testFontName());
  return t_Windows[n];
}
