/*
 * Handles text as UTF-8 std::string, measuring and cutting it in user-perceived characters
 * (grapheme clusters) found by a per-thread ICU character break iterator, with a fast path for
 * plain ASCII. characterBounds lists the byte offsets where characters start, and the cutting,
 * searching and counting operations index into that list. Byte arrays relate to text as Latin-1,
 * with larger scalars carried as ESC, four hex digits and byte 29, which u_BytesToString turns
 * back into scalars.
 */
#include "util/text.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "util/hex.h"

namespace {

// Largest count u_Spaces and u_Repeat accept; a larger count gives an empty string.
constexpr Int kMaxRepeat = 32767;
constexpr Int kNoLimit = std::numeric_limits<Int>::max();

// The scalar at byte i of s, with i moved past it; an ill-formed sequence reads
// as U+FFFD, as the ICU conversions would make of it.
uint32_t nextScalar(std::string_view s, size_t& i) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data()) + i;
  // U8_NEXT takes a 32-bit length, so the window is capped at the longest UTF-8 sequence.
  const auto window = static_cast<int32_t>(std::min<size_t>(s.size() - i, U8_MAX_LENGTH));
  int32_t k = 0;
  UChar32 c = 0;
  U8_NEXT(p, k, window, c);
  i += static_cast<size_t>(k);
  // U8_NEXT consumes at least one byte even on bad input, so loops over nextScalar always make
  // progress.
  return c < 0 ? 0xFFFDu : static_cast<uint32_t>(c);
}

icu::UnicodeString toUnicode(const std::string& s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string toUtf8(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

// Below 0x80 only CR LF joins two scalars into one character, so text without
// those needs no segmentation; it is by far the most common input.
bool plainAscii(std::string_view s) {
  // CR is left out because a following LF would join it into one character.
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<uint8_t>(c) < 0x80 && c != '\r'; });
}

icu::BreakIterator* characterIterator() {
  // One iterator per thread, because a break iterator holds its text and position; if creation
  // fails it stays null, and characterBounds then splits at scalars instead.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return iterator.get();
}

// Byte offsets at which the first `limit` characters of s begin, followed by
// the offset where the last of them ends.
std::vector<size_t> characterBounds(std::string_view s, Int limit = kNoLimit) {
  std::vector<size_t> bounds{0};
  // bounds has one entry more than it has characters, so another character is wanted while fewer
  // than limit are recorded.
  const auto wanted = [&] { return static_cast<Int>(bounds.size()) <= limit; };
  if (plainAscii(s)) {
    // In plain ASCII each byte is one character, so the bounds are just 0..n with n capped by
    // limit; a negative limit leaves only {0}.
    const size_t n = std::min<uint64_t>(s.size(), static_cast<uint64_t>(std::max<Int>(limit, 0)));
    for (size_t i = 1; i <= n; ++i) bounds.push_back(i);
    return bounds;
  }
  icu::BreakIterator* it = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  UText text = UTEXT_INITIALIZER;
  utext_openUTF8(&text, s.data(), static_cast<int64_t>(s.size()), &status);
  if (it != nullptr) it->setText(&text, status);
  if (it != nullptr && U_SUCCESS(status)) {
    // UTF-8 text makes the iterator's positions byte offsets.
    it->first();
    for (int32_t at = it->next(); at != icu::BreakIterator::DONE && wanted(); at = it->next()) {
      bounds.push_back(static_cast<size_t>(at));
    }
  } else {
    // Without a usable iterator every scalar counts as one character.
    for (size_t i = 0; i < s.size() && wanted();) {
      nextScalar(s, i);
      bounds.push_back(i);
    }
  }
  utext_close(&text);
  return bounds;
}

Int characterCount(const std::vector<size_t>& bounds) { return static_cast<Int>(bounds.size()) - 1; }

std::string between(const std::string& s, const std::vector<size_t>& bounds, Int first, Int count) {
  const size_t from = bounds[static_cast<size_t>(first)];
  // first + count must lie within bounds; the callers keep count within the characters found.
  return s.substr(from, bounds[static_cast<size_t>(first + count)] - from);
}

}  // namespace

Bytes u_StringToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Scalars above 255 become 0x7F instead of escapes.
Bytes u_StringToLatin1(const std::string& s) { return u_StringToEscBytes(s, false); }

Bytes u_StringToEscBytes(const std::string& s, bool escape) {
  Bytes out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    const uint32_t c = nextScalar(s, i);
    if (c < 256) {
      out.push_back(static_cast<uint8_t>(c));
    } else if (escape) {
      out.push_back(27);
      // Only the low 16 bits are written: U+00E9 stays the single byte 0xE9, while U+20AC becomes
      // ESC, "20AC" and 29.
      u_AppendHex(out, c & 0xFFFF, 4);
      out.push_back(29);
    } else {
      out.push_back(0x7F);
    }
  }
  return out;
}

std::string u_BytesToString(const Bytes& b) {
  std::string out;
  out.reserve(b.size());
  for (size_t i = 0; i < b.size(); ++i) {
    // ESC, four more bytes and then 29 read as one escaped scalar, and a value u_ValidScalar
    // rejects becomes U+0000; any other byte maps to the scalar of the same value, so 0xE9 becomes
    // "é" in two UTF-8 bytes.
    if (b[i] == 27 && i + 5 < b.size() && b[i + 5] == 29) {
      Int value = 0;
      for (size_t k = 1; k <= 4; ++k) value = value * 16 + u_HexValues[b[i + k]];
      const auto scalar = static_cast<uint32_t>(value);
      u_AppendScalar(out, u_ValidScalar(scalar) ? scalar : 0);
      i += 5;
    } else {
      u_AppendScalar(out, b[i]);
    }
  }
  return out;
}

bool u_IsUtf8(const uint8_t* data, size_t size) {
  size_t i = 0;
  while (i < size) {
    if (data[i] < 0x80) {  // the common case, one byte at a time without the decoder
      ++i;
      continue;
    }
    // The decoder takes 32-bit lengths: one character never needs more than four bytes.
    const auto window = static_cast<int32_t>(std::min<size_t>(size - i, 4));
    int32_t k = 0;
    UChar32 c = 0;
    U8_NEXT(data + i, k, window, c);
    if (c < 0) return false;
    i += static_cast<size_t>(k);
  }
  return true;
}

std::string u_BytesToText(const Bytes& b) {
  // Valid UTF-8 is taken as it is; anything else is read as Latin-1 with escapes.
  if (u_IsUtf8(b.data(), b.size())) return std::string(b.begin(), b.end());
  return u_BytesToString(b);
}

std::string u_FourCharString(uint32_t v) {
  std::string out;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const uint32_t byte = (v >> shift) & 0xFF;
    // Bytes below 32 show as '?', and the others as the scalar of the same value: 0x54455854 gives
    // "TEXT".
    if (byte < 32) {
      out += '?';
    } else {
      u_AppendScalar(out, byte);
    }
  }
  return out;
}

std::string u_Left(const std::string& s, Int n) {
  if (n < 1) return "";
  const auto bounds = characterBounds(s, n);
  // bounds.back() is where the n-th character ends, or the end of s when it has fewer characters.
  return s.substr(0, bounds.back());
}

std::string u_Mid(const std::string& s, Int start, Int len) {
  if (len < 1) return "";
  // Positions count from 1; a start below 1 counts as 1.
  const Int first = std::max<Int>(start, 1) - 1;
  const auto bounds = characterBounds(s);
  const Int length = characterCount(bounds);
  if (first >= length) return "";
  // The length is clipped to the characters left after first.
  return between(s, bounds, first, std::min(len, length - first));
}

std::string u_MidFrom(const std::string& s, Int start) {
  // Only the first start - 1 characters are segmented, and the text after them is returned.
  if (start < 2) return s;
  const auto bounds = characterBounds(s, start - 1);
  // Fewer than start - 1 characters means nothing remains.
  if (characterCount(bounds) < start - 1) return "";
  return s.substr(bounds.back());
}

std::string u_CharAt(const std::string& s, Int n) {
  if (n < 1) return "";
  const auto bounds = characterBounds(s, n);
  if (characterCount(bounds) < n) return "";
  return between(s, bounds, n - 1, 1);
}

Int u_InStr(const std::string& s, const std::string& pattern, Int start) {
  if (pattern.empty()) return 0;
  // Indices in tail start at 0, so adding start gives the position in s: with start 3 and a match
  // at tail character 0, the answer is 3.
  const std::string tail = u_MidFrom(s, start);
  const auto bounds = characterBounds(tail);
  // A match counts only where it covers whole characters: "e" is not found in
  // "e" followed by a combining accent.
  for (size_t at = tail.find(pattern); at != std::string::npos; at = tail.find(pattern, at + 1)) {
    // lower_bound finds the first boundary at or after the match; a match that begins inside a
    // character is skipped.
    const auto first = std::lower_bound(bounds.begin(), bounds.end(), at);
    if (first == bounds.end() || *first != at) continue;
    // The match must also end exactly on a character boundary.
    if (!std::binary_search(first, bounds.end(), at + pattern.size())) continue;
    return start + static_cast<Int>(first - bounds.begin());
  }
  return 0;
}

std::string u_Spaces(Int n) {
  if (n < 1 || n > kMaxRepeat) return "";
  return std::string(static_cast<size_t>(n), ' ');
}

std::string u_Repeat(const std::string& s, Int n) {
  if (n < 1 || n > kMaxRepeat || s.empty()) return "";
  std::string out;
  out.reserve(s.size() * static_cast<size_t>(n));
  for (Int i = 0; i < n; ++i) out += s;
  return out;
}

Int u_Asc(const std::string& s) {
  if (s.empty()) return 0;
  size_t i = 0;
  return nextScalar(s, i);
}

Int u_LowerAsc(Int v) {
  if (v < 0) return 0;
  // Invalid scalars are lowercased as U+0000.
  const auto scalar = u_ValidScalar(v) ? static_cast<UChar32>(v) : 0;
  icu::UnicodeString text(scalar);
  text.toLower(icu::Locale::getRoot());
  // When lowercasing expands to several scalars, only the first is answered.
  return text.isEmpty() ? 0 : text.char32At(0);
}

std::string u_FirstLine(const std::string& s) {
  // The first CR is searched for before any LF, so with both present the line ends at the CR.
  size_t end = s.find('\r');
  if (end == std::string::npos) end = s.find('\n');
  return end == std::string::npos ? s : s.substr(0, end);
}

std::string u_Centre(const std::string& s, Int width) {
  size_t first = s.size();
  size_t last = 0;
  for (size_t i = 0; i < s.size();) {
    const size_t at = i;
    const uint32_t c = nextScalar(s, i);
    // ICU's u_isblank decides what is blank; first and last bracket the text from the first
    // non-blank scalar to the end of the last one.
    if (!u_isblank(static_cast<UChar32>(c))) {
      first = std::min(first, at);
      last = i;
    }
  }
  const std::string trimmed = first < last ? s.substr(first, last - first) : "";
  const Int length = u_Length(trimmed);
  if (length >= width) return trimmed;
  // The left padding is half the free width, rounded down, and none is added on the right: "ab" in
  // width 5 gets one space.
  return u_Spaces((width - length) / 2) + trimmed;
}

std::string u_Justify(const std::string& left, const std::string& right, Int width) {
  const Int used = u_Length(left) + u_Length(right);
  if (width > used) return left + u_Spaces(width - used) + right;
  // When the two do not fit, their joined text is cut to width characters.
  return u_Left(left + right, width);
}

std::string u_FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string u_DirPath(const std::string& path) {
  const size_t slash = path.rfind('/');
  // The trailing slash is kept: "a/b/c" gives "a/b/".
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

Int u_Length(const std::string& s) {
  if (plainAscii(s)) return static_cast<Int>(s.size());
  return characterCount(characterBounds(s));
}

namespace {

// UTF-8 continuation bytes have the bit pattern 10xxxxxx.
bool beginsCodePoint(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

}  // namespace

size_t u_CodePoints(std::string_view utf8) {
  // Counts code points, not characters: "e" plus a combining accent counts 2 here but 1 in
  // u_Length.
  return static_cast<size_t>(std::count_if(utf8.begin(), utf8.end(), beginsCodePoint));
}

// Byte length of the first count code points, or the whole view when it holds fewer.
size_t u_CodePointBytes(std::string_view utf8, size_t count) {
  size_t at = 0;
  for (; at < utf8.size() && count > 0; --count) {
    ++at;
    while (at < utf8.size() && !beginsCodePoint(utf8[at])) ++at;
  }
  return at;
}

std::string u_Normalized(const std::string& text, u_Form form) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = form == u_Form::Composed ? icu::Normalizer2::getNFCInstance(status)
                                                                : icu::Normalizer2::getNFKCInstance(status);
  // If a normalizer is unavailable or normalizing fails, the text comes back unchanged.
  if (U_FAILURE(status)) return text;
  const icu::UnicodeString normal =
      normalizer->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))), status);
  if (U_FAILURE(status)) return text;
  std::string out;
  normal.toUTF8String(out);
  return out;
}

// Root-locale case mapping can change the length: "ß" becomes "SS".
std::string u_UpperCase(const std::string& s) { return toUtf8(toUnicode(s).toUpper(icu::Locale::getRoot())); }

std::string u_LowerCase(const std::string& s) { return toUtf8(toUnicode(s).toLower(icu::Locale::getRoot())); }

void u_AppendScalar(std::string& out, Int scalar) {
  uint8_t buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  // The append is unchecked, so scalar must already be a valid Unicode scalar; the callers here
  // pass byte values or values that u_ValidScalar accepted.
  U8_APPEND_UNSAFE(buffer, length, static_cast<UChar32>(scalar));
  out.append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(length));
}
