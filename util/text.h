#pragma once
// Conversion between Strings (UTF-8 std::string) and byte-array text, and the
// BASIC-style slicing operations. Positions are 1-based and count
// user-perceived characters (extended grapheme clusters).
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/types.h"

Bytes u_StringToBytes(const std::string& s);
Bytes u_StringToLatin1(const std::string& s);
Bytes u_StringToEscBytes(const std::string& s, bool escape);
std::string u_BytesToString(const Bytes& b);
// True when the bytes are well-formed UTF-8 (no surrogates, no overlong forms).
bool u_IsUtf8(const uint8_t* data, size_t size);
// The bytes as text: as they are when they are UTF-8, else byte by byte as
// Latin-1 with ESC hhhh GS sequences turned into their characters.
std::string u_BytesToText(const Bytes& b);
std::string u_FourCharString(uint32_t v);

std::string u_Left(const std::string& s, Int n);
std::string u_Mid(const std::string& s, Int start, Int len);
std::string u_MidFrom(const std::string& s, Int start);
std::string u_CharAt(const std::string& s, Int n);
Int u_InStr(const std::string& s, const std::string& pattern, Int start);
std::string u_Spaces(Int n);
std::string u_Repeat(const std::string& s, Int n);
Int u_Asc(const std::string& s);
Int u_LowerAsc(Int v);
std::string u_FirstLine(const std::string& s);
std::string u_Centre(const std::string& s, Int width);
std::string u_Justify(const std::string& left, const std::string& right, Int width);
std::string u_FileName(const std::string& path);
std::string u_DirPath(const std::string& path);

// True for a Unicode scalar value: 0..0x10FFFF outside the surrogates.
inline bool u_ValidScalar(Int v) { return v >= 0 && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF); }
// Appends a scalar value in UTF-8 (the caller passes a valid one).
void u_AppendScalar(std::string& out, Int scalar);

// Appends the character of a Latin-1 byte (U+0000..U+00FF) in UTF-8.
inline void u_AppendLatin1(std::string& out, uint8_t b) {
  if (b < 0x80) {
    out += static_cast<char>(b);
  } else {
    out += static_cast<char>(0xC0 | (b >> 6));
    out += static_cast<char>(0x80 | (b & 0x3F));
  }
}

// Number of user-perceived characters in s.
Int u_Length(const std::string& s);
// Code points of UTF-8 text (its bytes that begin one), and the bytes of its
// first `count` code points (the whole text when it has fewer): for text
// whose characters are single code points, such as converted names.
size_t u_CodePoints(std::string_view utf8);
size_t u_CodePointBytes(std::string_view utf8, size_t count);

// Unicode normal forms: composed (NFC) and compatibility composed (NFKC).
// The text itself where ICU cannot normalise it.
enum class u_Form { Composed, CompatibilityComposed };
std::string u_Normalized(const std::string& text, u_Form form);
// Full Unicode case mapping of a whole String (ß becomes SS).
std::string u_UpperCase(const std::string& s);
std::string u_LowerCase(const std::string& s);
