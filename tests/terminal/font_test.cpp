/*
 * Tests t_LoadFontResource on font files written into the test resource folder. A refused file
 * prints one line and gives a font with no glyph data. Headers of any size have their fields read.
 * Glyph data is either copied as it is or, for formats above 100, decoded from a stream of codes,
 * with the format reduced by 100 and the decoded output kept within bounds.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "files/places.h"
#include "terminal/font.h"
#include "tests/support/capture.h"
#include "tests/support/terminal_fixture.h"

namespace {

// A header with the given size, type id and format and fixed remaining bytes, so each font built
// from it should read back Size 42, Start 32, End 126, Width 16, Height 32 and Reserved 7.
Bytes header(uint8_t size, const char* id, uint8_t format) {
  Bytes b = {size, static_cast<uint8_t>(id[0]), static_cast<uint8_t>(id[1]), static_cast<uint8_t>(id[2]),
             static_cast<uint8_t>(id[3]), format, 0, 0, 0, 42, 32, 126, 16, 32, 0, 7};
  return b;
}

void writeResource(const std::string& name, const Bytes& bytes) {
  // Called only for what it does, not for the name it returns.
  testFontName();  // makes the test resource folder the program's
  std::ofstream(f_ResourceDirectory() + name, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A missing file, a header larger than the 100-byte file and an unknown type id are each refused
// with their own lines; HeaderSize still reports the size read from the first byte.
TEST(LoadFont, RefusalsPrintTheirLineAndGiveAnEmptyFont) {
  Bytes shortFile(100, 0);
  shortFile[0] = 200;
  writeResource("short.font", shortFile);
  writeResource("abcd.font", header(16, "abcd", 2));
  struct Case {
    const char* name;
    const char* line;
    Int headerSize;
  };
  const Case cases[] = {
      {"x.font",
       "getbinaryfromfile: Error #No such file or directory\n"
       "t_LoadFontResource: Could not load file \u201Ex.font\u201C\n",
       16},
      {"short.font", "t_LoadFontResource: Invalid header size\n", 200},
      {"abcd.font", "t_LoadFontResource: Invalid file type\n", 16},
  };
  for (const auto& c : cases) {
    DiagCapture diag;
    const t_Font font = t_LoadFontResource(c.name);
    EXPECT_EQ(diag.text(), c.line);
    EXPECT_TRUE(font.Data.empty()) << c.name;
    EXPECT_EQ(font.HeaderSize, c.headerSize) << c.name;
    EXPECT_EQ(font.Width, 0) << c.name;
  }
}

TEST(LoadFont, HeaderFieldsAndGlyphDataLayouts) {
  writeResource("bare.font", header(16, "qxfn", 2));
  Bytes padded = header(20, "qxfn", 2);
  // With a header size of 20, the four bytes after the usual 16 are skipped, so only 1, 2 and 3
  // are glyph data.
  padded.insert(padded.end(), {9, 9, 9, 9, 1, 2, 3});
  writeResource("padded.font", padded);
  Bytes oneCode = header(16, "qxfn", 102);
  oneCode.insert(oneCode.end(), {9, 0x20, 0x80});  // width 9: the single code 0x41
  writeResource("onecode.font", oneCode);
  // A compressed header with no stream at all decodes to empty data and prints no error.
  writeResource("emptycompressed.font", header(16, "qxfn", 102));
  Bytes abab = header(16, "qxfn", 100);
  // 9-bit codes 65, 66, 256, 258 -> "ABABABA"
  abab.insert(abab.end(), {9, 0x20, 0x90, 0xA0, 0x10, 0x20});
  writeResource("abab.font", abab);

  struct Case {
    const char* name;
    Bytes data;
    Int format;
  };
  const Case cases[] = {
      {"bare.font", {}, 2},
      {"padded.font", {1, 2, 3}, 2},
      {"onecode.font", {0x41}, 2},
      {"emptycompressed.font", {}, 2},
      {"abab.font", {'A', 'B', 'A', 'B', 'A', 'B', 'A'}, 0},
  };
  for (const auto& c : cases) {
    DiagCapture diag;
    const t_Font font = t_LoadFontResource(c.name);
    EXPECT_EQ(diag.text(), "") << c.name;
    EXPECT_EQ(font.Data, c.data) << c.name;
    EXPECT_EQ(font.Format, c.format) << c.name;
    EXPECT_EQ(font.Size, 42) << c.name;
    EXPECT_EQ(font.Start, 32) << c.name;
    EXPECT_EQ(font.End, 126) << c.name;
    EXPECT_EQ(font.Width, 16) << c.name;
    EXPECT_EQ(font.Height, 32) << c.name;
    EXPECT_EQ(font.Reserved, 7) << c.name;
  }
}

TEST(LoadFont, HostileCodeStreamsStayBounded) {
  // Each code repeats the newest entry, so the output grows with the square of
  // the stream: 4000 codes would make 8 MB from a 4 KB file.
  Bytes file = header(16, "qxfn", 102);
  // Width and height are bytes 12 and 13 of the header.
  file[12] = file[13] = 1;  // a 1 x 1 font needs 256 bytes of glyph data
  // A code width of 16, so each code follows as two bytes, high byte first, starting with 0x0041.
  file.push_back(16);
  file.insert(file.end(), {0x00, 0x41});
  for (int i = 0; i < 4000; ++i) {
    const int code = 256 + i;
    file.push_back(static_cast<uint8_t>(code >> 8));
    file.push_back(static_cast<uint8_t>(code));
  }
  writeResource("hostile.font", file);
  const t_Font font = t_LoadFontResource("hostile.font");
  // The decoder must give up rather than produce data far beyond what the font needs.
  EXPECT_TRUE(font.Data.empty());
}

}  // namespace
