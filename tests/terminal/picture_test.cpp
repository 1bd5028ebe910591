// The monitor's header line rendered with the real fonts, against a committed
// picture: any change in glyph rendering, fonts or layout shows here.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "files/places.h"
#include "monitor/program.h"
#include "terminal/font.h"
#include "terminal/init.h"
#include "terminal/scroll.h"
#include "tests/support/capture.h"

namespace {

constexpr Int kWidth = 1280;
constexpr Int kHeight = 32;  // one text line

// Binary PPM: a header line, then red, green, blue per pixel.
std::string ppm(const uint8_t* rgb) {
  std::string image = "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
  image.append(reinterpret_cast<const char*>(rgb), static_cast<size_t>(kWidth * kHeight * 3));
  return image;
}

TEST(Picture, MonitorHeaderLine) {
  const std::string saved = f_ResourceDirectory();
  f_SetResourceDirectory(std::string(QUORVEL_SOURCE_DIR) + "/resources/");
  t_Font bold;
  {
    DiagCapture quiet;
    bold = t_LoadFontResource("MenloBold 16x32.font");
  }
  f_SetResourceDirectory(saved);
  ASSERT_EQ(bold.Data.size(), 131072u);
  {
    DiagCapture quiet;
    t_InitWindow(7, 24, true, kWidth, 2 * kHeight, 16, 16, bold, true);
    t_Header(7, "Quorvel", cpu_MonitorNotice);
  }
  const t_Window& w = t_Windows[7];
  ASSERT_TRUE(w.Initialized);
  EXPECT_EQ(w.TextHpos, 1);
  EXPECT_EQ(w.TextVpos, 2);
  const std::string actual = ppm(t_memory.load() + w.MemoryStart);

  const std::string path = std::string(QUORVEL_SOURCE_DIR) + "/tests/terminal/fixtures/header.ppm";
  if (std::getenv("QUORVEL_UPDATE_PICTURES")) std::ofstream(path, std::ios::binary) << actual;
  std::ifstream file(path, std::ios::binary);
  const std::string expected((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(expected.size(), actual.size()) << path;
  EXPECT_TRUE(expected == actual) << "the header line differs from " << path
                                  << " (QUORVEL_UPDATE_PICTURES=1 writes the new picture)";
}

}  // namespace
