/*
 * Table-driven tests of the util helpers: hex and decimal formatting, UTF-8 text handled by
 * user-perceived character, byte vectors, bit unpacking and LZW decoding, file checks, random
 * numbers, the async runner, the beep and the ruler. Most tests list cases in a local Case struct
 * and loop over them, with kMin and kMax probing the ends of Int arguments. Positions in the text
 * functions count characters from 1, and many limits return empty rather than shortened text.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "tests/support/capture.h"
#include "util/bytes.h"
#include "util/format.h"
#include "util/hex.h"
#include "util/lzw.h"
#include "util/services.h"
#include "util/text.h"

namespace {

// u_HexQuad(kMin) printing 8000000000000000 shows Int is a signed 64-bit type.
constexpr Int kMin = std::numeric_limits<Int>::min();
constexpr Int kMax = std::numeric_limits<Int>::max();

// Test texts with characters made of several scalars.
const std::string kEAcute = "e\xCC\x81";                          // e + U+0301
const std::string kFlag = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";      // regional indicators D E
const std::string kEuro = "\xE2\x82\xAC";                           // U+20AC
const std::string kAUmlaut = "\xC3\xA4";                            // U+00E4

// Copies the string's bytes unchanged, with no text conversion.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---------------------------------------------------------------- hex

TEST(Hex, FixedAndMinimalWidths) {
  struct Case {
    std::string got, want;
  };
  // Each fixed form keeps only its low bits, as 2, 4, 6, 8, 10 or 16 digits, so -2 prints as FE
  // and 0x1234567 as 234567; u_HexMin drops leading zeros but writes a negative value as all 16
  // digits.
  const Case cases[] = {
      {u_HexByte(-2), "FE"},
      {u_HexByte(0x1FF), "FF"},
      {u_HexWord(0x12345), "2345"},
      {u_HexAddress(0x1234567), "234567"},
      {u_HexLong(-1), "FFFFFFFF"},
      {u_HexLongString(0xABCDEF), "00ABCDEF"},
      {u_Hex40(0x123456789ABC), "3456789ABC"},
      {u_Hex40(-1), "FFFFFFFFFF"},
      {u_HexQuad(1), "0000000000000001"},
      {u_HexQuad(kMin), "8000000000000000"},
      {u_HexMin(0), "0"},
      {u_HexMin(0x10), "10"},
      {u_HexMin(0xFFF), "FFF"},
      {u_HexMin(-1), "FFFFFFFFFFFFFFFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Hex, AppendingForms) {
  Bytes out = bytes("$");
  // The appended pieces run together: BEEF at width 4, then 0, then -1 as 16 digits.
  u_AppendHex(out, 0xBEEF, 4);
  u_AppendHexMin(out, 0);
  u_AppendHexMin(out, -1);
  EXPECT_EQ(out, bytes("$BEEF0FFFFFFFFFFFFFFFF"));
}

TEST(Hex, DigitValues) {
  // Upper and lower case digits both map to their values; any other byte, including those above
  // 0x7F, gives -1.
  EXPECT_EQ(u_HexValues['0'], 0);
  EXPECT_EQ(u_HexValues['9'], 9);
  EXPECT_EQ(u_HexValues['a'], 10);
  EXPECT_EQ(u_HexValues['F'], 15);
  EXPECT_EQ(u_HexValues['G'], -1);
  EXPECT_EQ(u_HexValues[0xC1], -1);
}

// ---------------------------------------------------------------- decimal

TEST(Format, Integer) {
  struct Case {
    Int value;
    char32_t fill;
    Int width;
    bool grouping;
    std::string want;
  };
  // Grouping puts a dot every three digits. The width counts the finished text, sign and dots
  // included, and fill goes in front of the sign: -1234 is -1.234, six characters, so width 8 adds
  // two zeros. A width of 0 or kMin adds nothing.
  const Case cases[] = {
      {16777216, U' ', 1, true, "16.777.216"},
      {-1234, U'0', 8, true, "00-1.234"},
      {123, U' ', 1, true, "123"},
      {1234, U' ', 1, false, "1234"},
      {0, U' ', 3, false, "  0"},
      {-5, U'*', 0, false, "-5"},
      {7, U'\u00B7', 3, false, "\u00B7\u00B77"},
      {5, char32_t{0xD800}, 3, false, std::string(2, '\0') + "5"},  // no valid scalar: U+0000
      {kMin, U' ', 1, true, "-9.223.372.036.854.775.808"},
      {kMax, U' ', 1, false, "9223372036854775807"},
      {1, U' ', kMin, false, "1"},
      {1, U' ', 32769, false, "1"},  // more fill than u_Repeat gives: none
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u_FormatInteger(c.value, c.fill, c.width, c.grouping), c.want) << c.value << " width " << c.width;
  }
  // Width 32768 needs 32767 fill characters, the most u_Repeat gives, so the result is exactly
  // 32768 long; one more and the fill is dropped entirely.
  EXPECT_EQ(u_FormatInteger(1, U' ', 32768, false).size(), 32768u);
}

TEST(Format, Number) {
  struct Case {
    char32_t fill;
    Int width, decimals, grouping;
    double value;
    std::string want;
  };
  // A comma separates decimals. Negative decimals allow up to that many digits and drop trailing
  // zeros, positive decimals give exactly that many; extra digits are cut, never rounded, as 99.9
  // → 99 and 0.999 → 0,99 show. The width pads only the integer part and its sign: -3.25 at width
  // 6 becomes four spaces, -3, then ,25. -0.0 keeps its minus sign.
  const Case cases[] = {
      {U' ', 1, -2, 1, 1.5, "1,5"},
      {U' ', 1, -2, 1, 16.0, "16"},
      {U' ', 1, -2, 1, 1234.5678, "1.234,56"},
      {U' ', 1, 2, 1, 0.5, "0,50"},
      {U' ', 1, 0, 1, 99.9, "99"},
      {U' ', 1, -2, 1, 1.5e20, "150.000.000.000.000.000.000"},
      {U' ', 1, -2, 1, 1e-5, "0"},
      {U' ', 1, 6, 1, 1e-5, "0,000010"},
      {U' ', 6, 2, 0, -3.25, "    -3,25"},
      {U' ', 1, 2, 1, 3072000.0 / 1024, "3.000,00"},
      {U' ', 1, -2, 1, 0.1 + 0.2, "0,3"},      // 0.30000000000000004: cut, not rounded
      {U' ', 1, 2, 1, 0.999, "0,99"},
      {U' ', 1, -3, 1, 2.5e-3, "0,002"},
      {U' ', 1, -2, 1, 123456789.0, "123.456.789"},
      {U' ', 1, 1, 1, -0.0, "-0,0"},
      {U' ', 1, -2, 1, -0.0, "-0"},
      {U' ', 1, 3, 1, 0.0, "0,000"},
      {U' ', 1, kMin, 1, 0.25, "0,25"},
      {U'0', 5, 1, 0, -2.5, "000-2,5"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u_FormatNumber(c.fill, c.width, c.decimals, c.grouping, c.value), c.want) << c.value;
  }
  // 309 integer digits in 103 groups.
  EXPECT_EQ(u_FormatNumber(U' ', 1, -2, 1, std::numeric_limits<double>::max()).size(), 309u + 102u);
  // The smallest subnormal: 323 zeros before its one significant digit.
  EXPECT_EQ(u_FormatNumber(U' ', 1, 324, 0, std::numeric_limits<double>::denorm_min()),
            "0," + std::string(323, '0') + "5");
}

TEST(Format, NumberSpecialValues) {
  const double inf = std::numeric_limits<double>::infinity();
  // nan and inf come back without padding, while -inf is padded to the width.
  EXPECT_EQ(u_FormatNumber(U' ', 8, 2, 1, std::nan("")), "nan");
  EXPECT_EQ(u_FormatNumber(U' ', 8, 2, 1, inf), "inf");
  EXPECT_EQ(u_FormatNumber(U' ', 8, 2, 1, -inf), "    -inf");
  EXPECT_EQ(u_FormatNumber(U' ', 1, 2, 1, -inf), "-inf");
}

// ---------------------------------------------------------------- text and bytes

TEST(Text, StringToByteForms) {
  // Latin-1 conversion turns any scalar above U+00FF into 0x7F. With escapes on, such a scalar
  // becomes byte 27, four upper-case hex digits and byte 29 instead, and a combining mark is
  // escaped on its own after its base letter.
  EXPECT_EQ(u_StringToBytes(kAUmlaut + "A"), (Bytes{0xC3, 0xA4, 'A'}));
  EXPECT_EQ(u_StringToLatin1(kAUmlaut + kEuro), (Bytes{0xE4, 0x7F}));
  EXPECT_EQ(u_StringToLatin1("\xFF" "A"), (Bytes{0x7F, 'A'}));  // an ill-formed byte is one unknown scalar
  EXPECT_EQ(u_StringToEscBytes(kEuro, true), (Bytes{27, '2', '0', 'A', 'C', 29}));
  EXPECT_EQ(u_StringToEscBytes(kEuro, false), (Bytes{0x7F}));
  EXPECT_EQ(u_StringToEscBytes("\xF0\x9F\x98\x80", true), (Bytes{27, 'F', '6', '0', '0', 29}));  // U+1F600: low 16 bits
  EXPECT_EQ(u_StringToEscBytes(kEAcute, true), (Bytes{'e', 27, '0', '3', '0', '1', 29}));
}

TEST(Text, BytesToString) {
  struct Case {
    Bytes in;
    std::string want;
  };
  // Hex digits in an escape may be either case. An escape without its closing 29, or with five
  // digits, is kept as literal bytes, and a surrogate value decodes to U+0000. Bytes outside
  // escapes are read as Latin-1, so 0xE4 is ä and 0xFF is ÿ.
  const Case cases[] = {
      {{27, '2', '0', 'A', 'C', 29}, kEuro},
      {{27, '2', '0', 'a', 'c', 29}, kEuro},
      {{'x', 27}, "x\x1B"},
      {{27, '2', '0', 'A', 'C'}, "\x1B" "20AC"},
      {{27, '2', '0', 'A', 'C', 'C', 29}, "\x1B" "20ACC\x1D"},
      {{27, 'D', '8', '0', '0', 29}, std::string(1, '\0')},
      {{27, 'G', '0', '0', '0', 29}, std::string(1, '\0')},  // a non-hex digit makes it invalid
      {{27, '0', '0', '4', '1', 29, 'B'}, "AB"},
      {{0xE4, 0x7F, 0xFF}, "\u00E4\x7F\u00FF"},
      {{}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(u_BytesToString(c.in), c.want);
}

TEST(Text, EscapesRoundTrip) {
  // Each value lies above U+00FF and outside the surrogates; decoding and then re-escaping must
  // give the very same bytes, digits as u_HexDigits writes them.
  for (char32_t c : {U'\u0100', U'\u20AC', U'\uD7FF', U'\uE000', U'\uFFFD', U'\uFFFF'}) {
    const Bytes esc = {27, u_HexDigits[c >> 12], u_HexDigits[(c >> 8) & 15], u_HexDigits[(c >> 4) & 15],
                       u_HexDigits[c & 15], 29};
    const std::string text = u_BytesToString(esc);
    EXPECT_EQ(u_Asc(text), static_cast<Int>(c));
    EXPECT_EQ(u_StringToEscBytes(text, true), esc);
  }
}

TEST(Text, FourCharString) {
  // The four bytes are read most significant first; bytes below 0x20 become '?', space and 0x7F
  // stay, and bytes above 0x7F are taken as Latin-1.
  EXPECT_EQ(u_FourCharString(0x54455854), "TEXT");
  EXPECT_EQ(u_FourCharString(0x3F3F3F3F), "????");
  EXPECT_EQ(u_FourCharString(0x00411F20), "?A? ");
  EXPECT_EQ(u_FourCharString(0xA9E47F41), "\u00A9\u00E4\x7F" "A");
}

TEST(Text, Length) {
  struct Case {
    std::string s;
    Int want;
  };
  // Length counts user-perceived characters: a base plus combining mark and a pair of regional
  // indicators are one each, LF CR is two. Each stray byte counts alone, while a truncated
  // sequence such as E2 82 counts once.
  const Case cases[] = {
      {"", 0},
      {"ABC", 3},
      {kEAcute, 1},
      {kFlag, 1},
      {kFlag + kFlag, 2},
      {"a\r\nb", 3},  // CR LF is one character
      {"a\n\rb", 4},
      {kAUmlaut + kEuro, 2},
      {"\xFF\xFE", 2},  // ill-formed bytes count, and do not crash
      {"a\xE2\x82", 2},
  };
  for (const auto& c : cases) EXPECT_EQ(u_Length(c.s), c.want) << c.s;
}

TEST(Text, Slicing) {
  const std::string mixed = "a" + kEAcute + kFlag + "b";  // four characters
  struct Case {
    std::string got, want;
  };
  // A start at or below 1 begins at the first character without shortening the length, so u_Mid of
  // start 0 and length 2 gives AB; a start past the end, or a zero length, gives empty. Whole
  // characters are kept together, as the CR LF case shows.
  const Case cases[] = {
      {u_Left("ABCDEF", 2), "AB"},
      {u_Left("ABC", 10), "ABC"},
      {u_Left("ABC", 0), ""},
      {u_Left("ABC", -1), ""},
      {u_Left(mixed, 2), "a" + kEAcute},
      {u_Left(mixed, 3), "a" + kEAcute + kFlag},
      {u_Mid("ABCDEF", 3, 2), "CD"},
      {u_Mid("ABCDEF", 5, 10), "EF"},
      {u_Mid("ABCDEF", 0, 2), "AB"},
      {u_Mid("ABCDEF", kMin, 1), "A"},
      {u_Mid("ABCDEF", 2, kMax), "BCDEF"},
      {u_Mid("ABC", 4, 1), ""},
      {u_Mid("ABC", 1, 0), ""},
      {u_Mid("ABC", kMax, 1), ""},
      {u_Mid(mixed, 2, 2), kEAcute + kFlag},
      {u_Mid("x\r\ny", 2, 1), "\r\n"},
      {u_MidFrom("ABCDEF", 3), "CDEF"},
      {u_MidFrom("ABCDEF", 1), "ABCDEF"},
      {u_MidFrom("ABCDEF", -5), "ABCDEF"},
      {u_MidFrom("ABCDEF", 6), "F"},
      {u_MidFrom("ABCDEF", 7), ""},
      {u_MidFrom("ABCDEF", kMax), ""},
      {u_MidFrom(mixed, 3), kFlag + "b"},
      {u_CharAt("ABC", 1), "A"},
      {u_CharAt("ABC", 3), "C"},
      {u_CharAt("ABC", 0), ""},
      {u_CharAt("ABC", 4), ""},
      {u_CharAt(mixed, 2), kEAcute},
      {u_CharAt(mixed, 4), "b"},
      {u_CharAt(mixed, 5), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Text, SlicingIllFormedInputDoesNotCrash) {
  // Cutting at every character and joining the pieces must give the input back byte for byte, even
  // across broken sequences; case mapping, by contrast, turns the stray byte into U+FFFD.
  const std::string bad = "A\xC3\xFF\xE2\x82" "B\xF0\x9F";
  EXPECT_EQ(u_Left(bad, 1), "A");
  EXPECT_EQ(u_CharAt(bad, u_Length(bad) - 1), "B");
  std::string rebuilt;
  for (Int i = 1; i <= u_Length(bad); ++i) rebuilt += u_CharAt(bad, i);
  EXPECT_EQ(rebuilt, bad);
  EXPECT_EQ(u_UpperCase("a\xFF"), "A\uFFFD");
}

TEST(Text, InStr) {
  const std::string mixed = "a" + kEAcute + kFlag + "b";
  struct Case {
    std::string s, pattern;
    Int start, want;
  };
  // The result is the 1-based character position of the first match at or after start, or 0 when
  // there is none, when the pattern is empty, or when start passes the end.
  const Case cases[] = {
      {"ABCABC", "C", 4, 6},
      {"ABCABC", "C", 1, 3},
      {"ABCABC", "BC", 3, 5},
      {"ABCABC", "", 1, 0},
      {"ABCABC", "c", 1, 0},
      {"ABCABC", "C", 7, 0},
      {"ABCABC", "A", 0, 0},   // start 0 searches all of s and adds 0
      {"ABCABC", "C", -2, 0},  // -2 + 2 characters before the match
      {"ABC", "ABCD", 1, 0},
      {mixed, "b", 1, 4},
      {mixed, kFlag, 1, 3},
      {mixed, "e", 1, 0},  // only part of a character
      {kEAcute + "e", "e", 1, 2},
      {"\r\n\n", "\n", 1, 2},  // the LF of CR LF is part of a character
  };
  for (const auto& c : cases) EXPECT_EQ(u_InStr(c.s, c.pattern, c.start), c.want) << c.s << " / " << c.pattern;
}

TEST(Text, SpacesAndRepeat) {
  // Counts above 32767 give an empty string rather than a shortened one; zero and negative counts
  // also give empty.
  EXPECT_EQ(u_Spaces(3), "   ");
  EXPECT_EQ(u_Spaces(32767).size(), 32767u);
  EXPECT_EQ(u_Spaces(32768), "");
  EXPECT_EQ(u_Spaces(0), "");
  EXPECT_EQ(u_Spaces(kMin), "");
  EXPECT_EQ(u_Repeat("ab", 3), "ababab");
  EXPECT_EQ(u_Repeat("ab", 0), "");
  EXPECT_EQ(u_Repeat("", 5), "");
  EXPECT_EQ(u_Repeat("ab", 32768), "");
  EXPECT_EQ(u_Repeat("x", 32767).size(), 32767u);
}

TEST(Text, AscAndLowerAsc) {
  struct Case {
    Int got, want;
  };
  // u_Asc returns the first scalar of the first character, 0 for empty text and U+FFFD for a stray
  // byte. u_LowerAsc gives 0 for anything that is not a scalar: negatives, surrogates and values
  // above U+10FFFF.
  const Case cases[] = {
      {u_Asc(""), 0},
      {u_Asc("A"), 65},
      {u_Asc(kEuro + "A"), 0x20AC},
      {u_Asc(kEAcute), 'e'},
      {u_Asc("\xFF"), 0xFFFD},
      {u_LowerAsc('A'), 'a'},
      {u_LowerAsc('a'), 'a'},
      {u_LowerAsc('1'), '1'},
      {u_LowerAsc(0xC4), 0xE4},
      {u_LowerAsc(0x130), 'i'},  // I with dot above: i + U+0307 in full mapping
      {u_LowerAsc(0x3A3), 0x3C3},
      {u_LowerAsc(-1), 0},
      {u_LowerAsc(0xD800), 0},
      {u_LowerAsc(0x110000), 0},
      {u_LowerAsc(kMax), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(Text, CaseMapping) {
  // Full case mappings may change the length, as ß to SS and U+0130 to i plus U+0307; an embedded
  // NUL passes through.
  EXPECT_EQ(u_UpperCase("stra\u00DFe"), "STRASSE");
  EXPECT_EQ(u_UpperCase("abc" + kAUmlaut), "ABC\u00C4");
  EXPECT_EQ(u_LowerCase("ABC\u00C4"), "abc" + kAUmlaut);
  EXPECT_EQ(u_LowerCase("\u0130"), "i\u0307");
  EXPECT_EQ(u_UpperCase(std::string("a\0b", 3)), std::string("A\0B", 3));
  EXPECT_EQ(u_UpperCase("\u0131"), "I");  // root locale, not Turkish
}

TEST(Text, FirstLine) {
  struct Case {
    std::string s, want;
  };
  // A CR ends the line wherever it is; an LF ends it only when the text has no CR, so ab\ncd\re
  // keeps its LF.
  const Case cases[] = {
      {"abc", "abc"},         {"ab\rcd\n", "ab"}, {"ab\ncd\re", "ab\ncd"},
      {"ab\ncd", "ab"},       {"\rabc", ""},      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(u_FirstLine(c.s), c.want);
}

TEST(Text, Centre) {
  struct Case {
    std::string s;
    Int width;
    std::string want;
  };
  // Spaces, tabs and other space separators are trimmed from both ends, then (width − length) / 2
  // spaces go in front and none behind: ab at width 7 gets (7 − 2) / 2 = 2. A line end is not
  // trimmed and counts as a character.
  const Case cases[] = {
      {"ab", 6, "  ab"},
      {"ab", 7, "  ab"},
      {"  ab\t", 6, "  ab"},
      {"\u00A0\u3000ab\u2003", 4, " ab"},   // other space separators
      {"\nab", 5, " \nab"},                  // a line end is not trimmed
      {"abcdef", 4, "abcdef"},
      {"ab", kMin, "ab"},
      {"   ", 4, "  "},
      {kFlag + kFlag, 6, "  " + kFlag + kFlag},  // counted as two characters
  };
  for (const auto& c : cases) EXPECT_EQ(u_Centre(c.s, c.width), c.want) << c.s;
}

TEST(Text, Justify) {
  struct Case {
    std::string left, right;
    Int width;
    std::string want;
  };
  // The result is exactly width characters: left, spaces, right. When they do not fit, right is
  // cut to the room that is left, and dropped when left fills the width; a width of zero or below
  // gives empty.
  const Case cases[] = {
      {"Name", "12", 10, "Name    12"},
      {"Name", "12345", 8, "Name1234"},
      {"Name", "12", 7, "Name 12"},
      {"Name", "12", 6, "Name12"},
      {"Name", "12", 0, ""},
      {"Name", "12", kMin, ""},
      {kEAcute, kFlag, 4, kEAcute + "  " + kFlag},
      {kEAcute + "x", kFlag, 2, kEAcute + "x"},
  };
  for (const auto& c : cases) EXPECT_EQ(u_Justify(c.left, c.right, c.width), c.want) << c.width;
}

TEST(Text, PathParts) {
  struct Case {
    std::string path, name, dir;
  };
  // The name is what follows the last slash and the directory is everything up to and including
  // it; a path without a slash is all name.
  const Case cases[] = {
      {"dir/sub/", "", "dir/sub/"},
      {"file", "file", ""},
      {"/a/b", "b", "/a/"},
      {"/", "", "/"},
      {"", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u_FileName(c.path), c.name) << c.path;
    EXPECT_EQ(u_DirPath(c.path), c.dir) << c.path;
  }
}

TEST(Bytes, TrimAndSquash) {
  struct Case {
    std::string in, trimmed, squashed;
  };
  // Only spaces count: tabs are neither trimmed nor squashed, and squashing leaves one space for
  // each run.
  const Case cases[] = {
      {"  a  b  ", "a  b", "a b"},
      {"    ", "", ""},
      {"", "", ""},
      {"a\t\tb", "a\t\tb", "a\t\tb"},
      {" a b c ", "a b c", "a b c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(u_TrimBytes(bytes(c.in)), bytes(c.trimmed)) << c.in;
    EXPECT_EQ(u_SquashSpaces(bytes(c.in)), bytes(c.squashed)) << c.in;
  }
}

TEST(Bytes, SplitAndJoin) {
  struct Case {
    std::string in;
    std::vector<std::string> pieces;
  };
  // A final separator adds no empty piece, except that a lone comma still gives one; empty input
  // gives none. So joining does not always undo splitting: a, splits to a and joins back without
  // the comma.
  const Case cases[] = {
      {"a,,b", {"a", "", "b"}},
      {"a,", {"a"}},
      {",a", {"", "a"}},
      {"", {}},
      {",", {""}},
      {"a,,", {"a", ""}},
      {"abc", {"abc"}},
  };
  for (const auto& c : cases) {
    std::vector<Bytes> want;
    for (const auto& p : c.pieces) want.push_back(bytes(p));
    EXPECT_EQ(u_SplitBytes(bytes(c.in), ','), want) << c.in;
  }
  EXPECT_EQ(u_JoinBytes({bytes("a"), bytes(""), bytes("b")}, ','), bytes("a,,b"));
  EXPECT_EQ(u_JoinBytes({bytes("a")}, ','), bytes("a"));
  EXPECT_EQ(u_JoinBytes({}, ','), Bytes{});
}

TEST(Bytes, RepeatCompareAndLong) {
  EXPECT_EQ(u_RepeatBytes(bytes("ab"), 2), bytes("abab"));
  EXPECT_EQ(u_RepeatBytes(bytes("ab"), 0), Bytes{});
  EXPECT_EQ(u_RepeatBytes({}, 5), Bytes{});
  EXPECT_EQ(u_RepeatBytes(bytes("a"), 40000).size(), 40000u);  // no 32767 limit here

  struct CompareCase {
    Bytes a, b;
    int want;
  };
  // Bytes compare as unsigned, so 0x80 is greater than 0x7F, and a shorter prefix sorts first.
  const CompareCase compares[] = {
      {{1, 2}, {1, 2}, 0},  {{1, 2}, {1, 3}, -1}, {{0x80}, {0x7F}, 1},
      {{1}, {1, 0}, -1},    {{}, {}, 0},          {{1, 0}, {1}, 1},
  };
  for (const auto& c : compares) EXPECT_EQ(u_CompareBytes(c.a, c.b), c.want);

  const Bytes b = {0x12, 0x34, 0x56, 0x78, 0xFF};
  // Four bytes from the offset are read big-endian; any offset without four bytes behind it,
  // negative or too large, gives 0, and 0xFFFFFFFF stays positive.
  EXPECT_EQ(u_GetLongBE(b, 0), 0x12345678);
  EXPECT_EQ(u_GetLongBE(b, 1), 0x345678FF);
  EXPECT_EQ(u_GetLongBE(b, 2), 0);
  EXPECT_EQ(u_GetLongBE(b, -1), 0);
  EXPECT_EQ(u_GetLongBE(b, kMax), 0);
  EXPECT_EQ(u_GetLongBE({0xFF, 0xFF, 0xFF, 0xFF}, 0), 0xFFFFFFFF);
  EXPECT_EQ(u_GetLongBE({1, 2, 3}, 0), 0);
}

// ---------------------------------------------------------------- bits and LZW

TEST(Lzw, UnpackBits) {
  struct Case {
    Bytes in;
    Int n;
    std::vector<Int> want;
  };
  // Codes are read n bits at a time, most significant first, for n from 1 to 63, and bits too few
  // for one more code are dropped: 0xABCD in 3-bit codes is 101 010 111 100 110 with one bit left
  // over. An n of 0, 64 or below zero gives nothing.
  const Case cases[] = {
      {{0xAB, 0xCD}, 4, {10, 11, 12, 13}},
      {{0xAB, 0xCD}, 3, {5, 2, 7, 4, 6}},
      {{0xAB, 0xCD}, 16, {0xABCD}},
      {{0xAB, 0xCD}, 17, {}},
      {{0xAB, 0xCD}, 0, {}},
      {{0xAB, 0xCD}, -3, {}},
      {{0xAB, 0xCD}, 64, {}},
      {{0xFF, 0x00, 0xFF}, 12, {0xFF0, 0x0FF}},
      {{}, 8, {}},
      {Bytes(8, 0xFF), 63, {kMax}},
      {Bytes(8, 0xFF), 1, std::vector<Int>(64, 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(u_UnpackBits(c.in, c.n), c.want) << "n = " << c.n;
}

TEST(Lzw, Decode) {
  struct Case {
    std::vector<Int> codes;
    std::string want;
  };
  // A code that is negative or beyond the next one to be defined spoils the whole result, which is
  // then empty. A code equal to the next one to be defined is the previous string plus its first
  // byte, so 65, 256 gives A then AA.
  const Case cases[] = {
      {{65, 66, 256, 258}, "ABABABA"},
      {{65, 300}, ""},
      {{}, ""},
      {{0x141}, "A"},  // only the low 8 bits of the first code count
      {{65, 256}, "AAA"},
      {{65, 256, 257}, "AAAAAA"},
      {{65, 257}, ""},
      {{65, -1}, ""},
      {{65, kMin}, ""},
      {{65, 66, 67, 256, 258, 260}, "ABCABCACAC"},
  };
  for (const auto& c : cases) EXPECT_EQ(u_LzwDecode(c.codes), bytes(c.want));
}

// An independent LZW encoder: decoding what it makes must give the input back.
std::vector<Int> lzwEncode(const Bytes& in) {
  // Codes are given out in the order strings are added, from 256 with no upper limit, so the
  // output goes to u_LzwDecode as is.
  std::map<std::string, Int> dict;
  for (int k = 0; k < 256; ++k) dict[std::string(1, static_cast<char>(k))] = k;
  std::vector<Int> codes;
  std::string w;
  for (uint8_t byte : in) {
    const std::string wc = w + static_cast<char>(byte);
    if (dict.count(wc)) {
      w = wc;
    } else {
      codes.push_back(dict[w]);
      const auto next = static_cast<Int>(dict.size());
      dict[wc] = next;
      w = std::string(1, static_cast<char>(byte));
    }
  }
  // The last string is still pending when the input ends; empty input emits nothing.
  if (!w.empty()) codes.push_back(dict[w]);
  return codes;
}

TEST(Lzw, DecodesWhatAnEncoderMakes) {
  Bytes glyphs;
  // Mixes 255s into a repeating 0, 1, 2 pattern, so long strings build up in the dictionary.
  for (int i = 0; i < 20000; ++i) glyphs.push_back(static_cast<uint8_t>((i * i / 7) % 5 == 0 ? 255 : i % 3));
  EXPECT_EQ(u_LzwDecode(lzwEncode(glyphs)), glyphs);
  const Bytes runs(5000, 0);
  EXPECT_EQ(u_LzwDecode(lzwEncode(runs)), runs);
}

// ---------------------------------------------------------------- services

TEST(Services, FileExists) {
  const auto dir = std::filesystem::temp_directory_path() / ("util_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto file = dir / "f.txt";
  std::ofstream(file) << "x";
  // The result is -1 for an empty path, 2 for a folder, 1 for a file, and 0 when nothing is there
  // or the path cannot be checked.
  EXPECT_EQ(u_FileExists(""), -1);
  EXPECT_EQ(u_FileExists(dir.string()), 2);
  EXPECT_EQ(u_FileExists(file.string()), 1);
  EXPECT_EQ(u_FileExists((dir / "none").string()), 0);
  EXPECT_EQ(u_FileExists((file / "below").string()), 0);  // a path through a file
  EXPECT_EQ(u_FileExists(std::string(5000, 'a')), 0);     // longer than the system allows
  std::filesystem::remove_all(dir);
}

TEST(Services, RandomRanges) {
  struct Case {
    Int n, low, high;
  };
  // A positive n gives 0 to n inclusive. For negative n these cases give 0 to −n − 2, as −5 gives
  // 0 to 3 and kMin 0 to kMax − 1, except −1, which gives the whole range. u_Random(0) repeats the
  // previous result.
  const Case cases[] = {
      {1, 0, 1},   {5, 0, 5},       {255, 0, 255}, {kMax, 0, kMax},
      {-2, 0, 0},  {-5, 0, 3},      {kMin, 0, kMax - 1}, {-1, 0, kMax},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 200; ++i) {
      const Int r = u_Random(c.n);
      ASSERT_GE(r, c.low) << "n = " << c.n;
      ASSERT_LE(r, c.high) << "n = " << c.n;
      ASSERT_EQ(u_Random(0), r);
    }
  }
}

TEST(Services, RandomIsSpread) {
  std::set<Int> seen;
  for (int i = 0; i < 2000; ++i) seen.insert(u_Random(9));
  EXPECT_EQ(seen.size(), 10u);
  Int highBitSet = 0;
  // A result from 0 to kMax shifted right by 62 is its bit 62, so 0 or 1; roughly half of 200
  // draws should set it.
  for (int i = 0; i < 200; ++i) highBitSet += u_Random(-1) >> 62;
  EXPECT_GT(highBitSet, 40);
  EXPECT_LT(highBitSet, 160);
}

TEST(Services, RunAsyncReturnsAndRuns) {
  std::atomic<bool> ran{false};
  u_RunAsync([&ran] { ran = true; });
  // Polls every millisecond for up to ten seconds, so a slow thread does not fail the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ran && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(ran);
}

TEST(Services, BeepReachesPlatform) {
  // testBeepCount reads the platform's beep counter, so one call must raise it by exactly one.
  const long before = testBeepCount();
  u_Beep();
  EXPECT_EQ(testBeepCount(), before + 1);
}

TEST(Services, Ruler) {
  // L and R mark the first and last column, ! every fifth and a digit every tenth: without numbers
  // the last digit of the tens count, with numbers the whole count ending in that column, as 10
  // ending at column 100.
  const std::string printer = u_Ruler(160, false, true);
  EXPECT_EQ(printer.size(), 160u);
  EXPECT_EQ(printer.substr(0, 20), "L...!....1....!....2");
  EXPECT_EQ(printer.substr(140), "....!....5....!....R");
  EXPECT_EQ(printer.substr(90, 10), "....!....0");  // k = 10 without numbers: its last digit

  struct Case {
    Int n;
    bool numbers, marks;
    std::string want;
  };
  const Case cases[] = {
      {10, false, false, "....!....1"},
      {12, false, false, "....!....1.."},
      {10, false, true, "L...!....R"},
      {12, false, true, "L...!....1.R"},
      {110, true, false, std::string(90, '?') + "....!...10....!...11"},
      {110, true, true, std::string(90, '?') + "....!...10....!....R"},
      {111, true, true, std::string(100, '?') + "....!...11R"},
      {2, false, true, "LR"},
      {1, false, true, "L"},
      {0, false, true, ""},
      {-5, true, true, ""},
  };
  for (const auto& c : cases) {
    std::string ruler = u_Ruler(c.n, c.numbers, c.marks);
    for (size_t i = 0; i < std::min(ruler.size(), c.want.size()); ++i) {
      if (c.want[i] == '?') ruler[i] = '?';  // columns the case does not check
    }
    EXPECT_EQ(ruler, c.want) << "n = " << c.n;
  }
  // The count 100 ends exactly at column 1000, taking the two columns before it as well.
  EXPECT_EQ(u_Ruler(1000, true, false).substr(990, 10), "....!..100");
}

}  // namespace

namespace {

// The word scan stops at the first word that holds a byte it may not pass,
// whatever lane that byte is in; what is left over is shorter than a word.
TEST(SkipPlainWords, StopsAtTheWordThatHoldsAnotherByte) {
  // 19 bytes make two whole 8-byte words and three left over, and the odd byte sits in the second
  // word, so the scan ends at 8 when it may not pass and at 16 when it may. Bytes 0x20 to 0x7F
  // pass in both modes, bytes above 0x7F only without asciiOnly, and 0x1F, 0x0D and 0x00 stop it.
  struct Case {
    uint8_t odd;
    bool asciiOnly;
    bool passes;
  };
  const Case cases[] = {{0x1F, false, false}, {0x00, true, false},  {0x20, true, true},   {0x7F, true, true},
                        {0x80, true, false},  {0x80, false, true},  {0xFF, false, true},  {0x0D, false, false}};
  for (const Case& c : cases) {
    for (size_t lane = 0; lane < 8; ++lane) {
      SCOPED_TRACE(testing::Message() << int(c.odd) << " in lane " << lane << (c.asciiOnly ? ", ASCII" : ""));
      Bytes bytes(19, 'a');
      bytes[8 + lane] = c.odd;
      const uint8_t* stop = u_SkipPlainWords(bytes.data(), bytes.data() + bytes.size(), c.asciiOnly);
      EXPECT_EQ(stop - bytes.data(), c.passes ? 16 : 8);
    }
  }
}

TEST(CodePoints, CountAndCutAtCodePointBoundaries) {
  // u_CodePointBytes gives the byte offset after n code points, clamped to the text's size: after
  // 2 it is 1 + 2 = 3, after 4 it is 1 + 2 + 3 + 4 = 10.
  const std::string text = "a\u00e4\u20ac\U0001F600b";  // 1, 2, 3 and 4 bytes
  EXPECT_EQ(u_CodePoints(text), 5u);
  EXPECT_EQ(u_CodePointBytes(text, 0), 0u);
  EXPECT_EQ(u_CodePointBytes(text, 2), 3u);
  EXPECT_EQ(u_CodePointBytes(text, 4), 10u);
  EXPECT_EQ(u_CodePointBytes(text, 9), text.size());
  // Composed form joins a and U+0308 into ä but keeps the fi ligature, which compatibility
  // composition splits into f and i.
  EXPECT_EQ(u_Normalized("a\u0308", u_Form::Composed), "\u00e4");
  EXPECT_EQ(u_Normalized("\uFB01", u_Form::Composed), "\uFB01");
  EXPECT_EQ(u_Normalized("\uFB01", u_Form::CompatibilityComposed), "fi");
}

}  // namespace
