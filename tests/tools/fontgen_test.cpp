/*
 * Checks the font generator's LZW encoder against util's decoder, runs the generator tool and
 * compares its output with the committed font files byte for byte, then decodes those committed 16
 * × 32 fonts and tests the shapes of their glyphs. Encoded glyph data is one code-width byte
 * followed by codes packed most significant bit first; roundTrip and decodeGlyphData undo it with
 * u_UnpackBits and then u_LzwDecode, and the CommittedFont fixture decodes each file that way in
 * SetUp. Each CommittedFont test runs once for every name in kFontNames.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tools/font_lzw.h"
#include "util/lzw.h"

namespace {

namespace fs = std::filesystem;

// Glyphs hold one byte per pixel, so each is 16 * 32 = 512 bytes and the 256 codes make 131,072
// bytes of decoded data.
constexpr int kWidth = 16;
constexpr int kHeight = 32;
constexpr size_t kGlyphBytes = kWidth * kHeight;
constexpr size_t kDataBytes = 256 * kGlyphBytes;
const char* const kFontNames[] = {"MenloBold 16x32.font", "MenloRegular 16x32.font"};

Bytes readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads from the source tree, so the tests compare against the fonts as committed.
fs::path committedFont(const char* name) { return fs::path(QUORVEL_SOURCE_DIR) / "resources" / name; }

// What the font loader does with a format 102 data part.
Bytes decodeGlyphData(const Bytes& file) {
  // The first 16 bytes are the header and byte 16 is the code width; a file with nothing past the
  // header decodes to empty.
  if (file.size() <= 16) return {};
  const Bytes packed(file.begin() + 17, file.end());
  return u_LzwDecode(u_UnpackBits(packed, file[16]));
}

Bytes roundTrip(const Bytes& data) {
  const std::vector<uint8_t> stream = fontgen::compressGlyphData(data);
  // An empty stream has no width byte, so it returns empty rather than reading stream[0].
  if (stream.empty()) return {};
  return u_LzwDecode(u_UnpackBits(Bytes(stream.begin() + 1, stream.end()), stream[0]));
}

// ---------------------------------------------------------------- encoder

TEST(FontLzw, EncodesTheRepeatedPrefixCaseWithTheCodeBeingDefined) {
  // A is 65, B is 66, then AB becomes 256, BA 257 and ABA 258; the final ABA is emitted as 258,
  // the code the decoder is still defining when it reads it.
  const Bytes abababa{'A', 'B', 'A', 'B', 'A', 'B', 'A'};
  EXPECT_EQ(fontgen::lzwEncode(abababa), (std::vector<uint32_t>{65, 66, 256, 258}));
  EXPECT_EQ(roundTrip(abababa), abababa);
}

TEST(FontLzw, PacksCodesMostSignificantBitFirst) {
  // Four 4-bit codes fill two bytes exactly: 10 and 11 become 0xAB, 12 and 13 become 0xCD.
  EXPECT_EQ(fontgen::packCodes(std::vector<uint32_t>{10, 11, 12, 13}, 4), (std::vector<uint8_t>{0xAB, 0xCD}));
  // 9-bit codes 0x1FF, 0x001: 1111 1111 | 1000 0000 | 01 + six padding zeros.
  EXPECT_EQ(fontgen::packCodes(std::vector<uint32_t>{0x1FF, 0x001}, 9), (std::vector<uint8_t>{0xFF, 0x80, 0x40}));
}

TEST(FontLzw, CodeWidthHoldsTheLargestCodeAndNeverLeavesRoomForAPhantomCode) {
  // Codes up to 511 fit in 9 bits, and 512 needs 10.
  EXPECT_EQ(fontgen::codeWidthFor(std::vector<uint32_t>{65, 66, 256, 258}), 9u);
  EXPECT_EQ(fontgen::codeWidthFor(std::vector<uint32_t>{0, 511}), 9u);
  EXPECT_EQ(fontgen::codeWidthFor(std::vector<uint32_t>{0, 512}), 10u);
  // Two zero codes: with a 1-bit width the padding would decode as six more.
  EXPECT_EQ(fontgen::codeWidthFor(std::vector<uint32_t>{0, 0}), 8u);
  EXPECT_EQ(roundTrip(Bytes{0, 0}), (Bytes{0, 0}));
}

TEST(FontLzw, RoundTripsThroughTheLoadersDecoder) {
  std::mt19937 rng(12345);
  // A fixed seed keeps the random inputs the same on every run; the inputs cover a single byte,
  // long single-value runs, every byte value once, noise and mostly-zero data.
  std::vector<Bytes> inputs = {{7}, Bytes(1000, 0), Bytes(70000, 0xFF)};
  Bytes every;
  for (int b = 0; b < 256; ++b) every.push_back(static_cast<uint8_t>(b));
  inputs.push_back(every);
  Bytes noise(5000), sparse(20000);
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  // About one byte in eight is drawn from 0 to 2, the rest are zero.
  for (auto& b : sparse) b = rng() % 8 == 0 ? static_cast<uint8_t>(rng() % 3) : 0;
  inputs.push_back(noise);
  inputs.push_back(sparse);
  for (const Bytes& input : inputs) EXPECT_EQ(roundTrip(input), input) << "input of " << input.size() << " bytes";
}

// ---------------------------------------------------------------- tool

TEST(FontGenerator, ReproducesTheCommittedFonts) {
  // The process id keeps concurrent runs from sharing a folder, and anything left by an earlier
  // run is removed first.
  const fs::path out = fs::temp_directory_path() / ("quorvel_fontgen_" + std::to_string(::getpid()));
  fs::remove_all(out);
  fs::create_directories(out);
  // Both paths are single-quoted for the shell, and the tool's standard output is discarded.
  const std::string command = std::string("'") + QUORVEL_FONTGEN + "' '" + out.string() + "' > /dev/null";
  const int status = std::system(command.c_str());
  // std::system returns a wait status, so the tool must have exited normally with code 0.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  for (const char* name : kFontNames) {
    const Bytes made = readFile(out / name);
    const Bytes committed = readFile(committedFont(name));
    ASSERT_FALSE(committed.empty()) << name;
    // Compared with == inside EXPECT_TRUE so a failure prints only the two sizes, not both byte
    // vectors.
    EXPECT_TRUE(made == committed) << name << ": generated " << made.size() << " bytes, committed "
                                   << committed.size();
  }
  fs::remove_all(out);
}

// ---------------------------------------------------------------- committed fonts

class CommittedFont : public testing::TestWithParam<const char*> {
 protected:
  // An ASSERT failing here skips the test body, so no glyph is read when the file is missing, too
  // short for header plus width byte, or decodes to anything other than 131,072 bytes.
  void SetUp() override {
    file = readFile(committedFont(GetParam()));
    ASSERT_GE(file.size(), 17u);
    data = decodeGlyphData(file);
    ASSERT_EQ(data.size(), kDataBytes);
  }
  // Glyphs follow one another, rows top to bottom; code 65 at x 3, y 2 is byte 65 * 512 + 2 * 16 +
  // 3 = 33,315.
  uint8_t at(int code, int x, int y) const { return data[code * kGlyphBytes + y * kWidth + x]; }
  bool hasInk(int code) const {
    const auto first = data.begin() + code * kGlyphBytes;
    return std::any_of(first, first + kGlyphBytes, [](uint8_t v) { return v != 0; });
  }
  // Ink rows of a glyph: first and last, or -1, -1.
  std::pair<int, int> inkRows(int code) const {
    int top = -1, bottom = -1;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (at(code, x, y) != 0) {
          if (top < 0) top = y;
          bottom = y;
        }
    return {top, bottom};
  }
  std::vector<uint8_t> column(int code, int x) const {
    std::vector<uint8_t> c;
    for (int y = 0; y < kHeight; ++y) c.push_back(at(code, x, y));
    return c;
  }
  std::vector<uint8_t> row(int code, int y) const {
    std::vector<uint8_t> r;
    for (int x = 0; x < kWidth; ++x) r.push_back(at(code, x, y));
    return r;
  }

  Bytes file, data;
};

TEST_P(CommittedFont, HeaderDescribesFullGreyFont) {
  // Only the 16 header bytes are compared; byte 16, the code width, is left free.
  const Bytes expected{16, 'q', 'x', 'f', 'n', 102, 0x00, 0x02, 0x00, 0x00, 0, 255, 16, 32, 0, 0};
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 16), expected);
}

TEST_P(CommittedFont, LettersHaveInkAndBlanksHaveNone) {
  // Each code in the first list needs at least one nonzero pixel, each in the second none at all.
  for (const int code : {int{'A'}, int{'g'}, int{'0'}, int{'~'}, 0xC4, 0xFF}) EXPECT_TRUE(hasInk(code)) << code;
  for (const int code : {0, 17, 20, 31, int{' '}, 0xA0}) EXPECT_FALSE(hasInk(code)) << code;
}

TEST_P(CommittedFont, TextSitsOnOneBaselineInsideTheCell) {
  // Rows count from 0, so these letters' lowest ink is row 24, and 'g' must reach below row 26.
  for (const int code : {int{'H'}, int{'E'}, int{'x'}, int{'z'}})
    EXPECT_EQ(inkRows(code).second, 24) << "code " << code << " ends above the baseline at row 25";
  EXPECT_GT(inkRows('g').second, 26);
  // Every other printable code keeps rows 0 and 31 empty; codes 127 to 160 are skipped, and the
  // block and line graphics among them, checked below, reach the cell edges.
  for (int code = 33; code < 256; ++code) {
    if (code >= 127 && code <= 160) continue;
    const auto [top, bottom] = inkRows(code);
    EXPECT_GE(top, 1) << code;
    EXPECT_LE(bottom, 30) << code;
  }
}

TEST_P(CommittedFont, RuleRunsThroughTheMiddleAcrossTheFullWidth) {
  for (int x = 0; x < kWidth; ++x) {
    // Code 156 is a horizontal rule: rows 15 and 16 are full across all 16 columns, every column
    // matches column 0, and the top-left pixel is blank.
    EXPECT_EQ(at(156, x, kHeight / 2 - 1), 255) << x;
    EXPECT_EQ(at(156, x, kHeight / 2), 255) << x;
  }
  for (int x = 1; x < kWidth; ++x) EXPECT_EQ(column(156, x), column(156, 0)) << x;
  EXPECT_EQ(at(156, 0, 0), 0);
}

// What meets each edge of a line graphic: nothing, a single line or a double line.
enum Edge { k0, k1, k2 };
// One line graphic and the line type that meets its top, bottom, left and right edges.
struct Joins {
  int code;
  Edge up, down, left, right;
};
// Codes 138 and 139, the single and double verticals, and 140 and 141, the single and double
// horizontals, give the profiles every other entry is measured against.
const Joins kJoins[] = {
    {134, k0, k1, k0, k1}, {135, k0, k1, k1, k0}, {136, k1, k0, k0, k1}, {137, k1, k0, k1, k0},
    {138, k1, k1, k0, k0}, {139, k2, k2, k0, k0}, {140, k0, k0, k1, k1}, {141, k0, k0, k2, k2},
    {142, k1, k1, k0, k1}, {143, k1, k1, k1, k0}, {144, k0, k1, k1, k1}, {145, k1, k0, k1, k1},
    {146, k1, k1, k1, k1}, {147, k0, k2, k0, k2}, {148, k0, k2, k2, k0}, {149, k2, k0, k0, k2},
    {150, k2, k0, k2, k0}, {151, k2, k2, k0, k2}, {152, k2, k2, k2, k0}, {153, k0, k2, k2, k2},
    {156, k0, k0, k1, k1}, {158, k2, k0, k2, k2}, {159, k0, k0, k2, k2},
};

TEST_P(CommittedFont, LineGraphicsMeetTheStraightLinesAtEveryEdge) {
  // The straight lines set the profile that every other glyph must continue.
  const std::vector<uint8_t> none(kHeight, 0), noneAcross(kWidth, 0);
  // Indexed by Edge: a blank edge, then the top row of 138 and of 139, the way a single and a
  // double vertical line cross the top or bottom of a cell.
  const std::vector<uint8_t> across[] = {noneAcross, row(138, 0), row(139, 0)};
  // Indexed by Edge: a blank edge, then the left column of 140 and of 141, the way a single and a
  // double horizontal line cross a side.
  const std::vector<uint8_t> upright[] = {none, column(140, 0), column(141, 0)};
  for (int k = 1; k <= 2; ++k) {
    EXPECT_NE(across[k], noneAcross);
    EXPECT_NE(upright[k], none);
    // A profile that reads the same backwards is centred in the cell.
    EXPECT_TRUE(std::equal(across[k].begin(), across[k].end(), across[k].rbegin())) << "vertical line off centre";
    EXPECT_TRUE(std::equal(upright[k].begin(), upright[k].end(), upright[k].rbegin())) << "horizontal line off centre";
  }
  // Every edge of every entry must equal its Edge profile exactly, so joining glyphs line up with
  // their neighbours pixel for pixel.
  for (const Joins& j : kJoins) {
    EXPECT_EQ(row(j.code, 0), across[j.up]) << "top of " << j.code;
    EXPECT_EQ(row(j.code, kHeight - 1), across[j.down]) << "bottom of " << j.code;
    EXPECT_EQ(column(j.code, 0), upright[j.left]) << "left of " << j.code;
    EXPECT_EQ(column(j.code, kWidth - 1), upright[j.right]) << "right of " << j.code;
  }
  // The title ends continue the filler's double line and reach the inverse
  // title cell over its whole height.
  EXPECT_EQ(column(18, 0), upright[2]);
  EXPECT_EQ(column(19, kWidth - 1), upright[2]);
  for (int y = 0; y < kHeight; ++y) {
    EXPECT_NE(at(18, kWidth - 1, y), 0) << y;
    EXPECT_NE(at(19, 0, y), 0) << y;
  }
}

TEST_P(CommittedFont, BlockGraphicsTileAndSymbolsStayInside) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      // Code 129 is solid, and 127 a checkerboard whose top-left pixel is set.
      EXPECT_EQ(at(129, x, y), 255);
      EXPECT_EQ(at(127, x, y), (x + y) % 2 == 0 ? 255 : 0);
    }
  // Heavy and dashed lines continue into the next cell as they leave it.
  for (const int code : {131, 154, 155}) EXPECT_EQ(column(code, 0), column(code, kWidth - 1)) << code;
  for (const int code : {157}) EXPECT_EQ(row(code, 0), row(code, kHeight - 1)) << code;
  // These symbols have ink but leave the top row and both side columns blank; the bottom row is
  // not checked.
  for (const int code : {128, 130, 132, 133}) {
    EXPECT_TRUE(hasInk(code)) << code;
    EXPECT_EQ(row(code, 0), std::vector<uint8_t>(kWidth, 0)) << code;
    EXPECT_EQ(column(code, 0), std::vector<uint8_t>(kHeight, 0)) << code;
    EXPECT_EQ(column(code, kWidth - 1), std::vector<uint8_t>(kHeight, 0)) << code;
  }
  // The two arrows are mirror images.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) EXPECT_EQ(at(130, x, y), at(132, kWidth - 1 - x, y));
}

// Names follow the order of kFontNames: index 0 is the bold font.
std::string fontTestName(const testing::TestParamInfo<const char*>& font) {
  return font.index == 0 ? "Bold" : "Regular";
}
INSTANTIATE_TEST_SUITE_P(Fonts, CommittedFont, testing::ValuesIn(kFontNames), fontTestName);

}  // namespace
