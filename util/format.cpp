/*
 * Builds decimal text with "." between thousands and "," before decimals, padded on the left with
 * a fill scalar up to a width in characters. Integers go straight through to_chars. Doubles are
 * first written as their shortest round-trip digits in scientific form, and positional rewrites
 * these as integer and fraction digits. The fraction is then cut or padded to the requested
 * decimals.
 */
#include "util/format.h"

#include <unicode/utf8.h>

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "util/text.h"

namespace {

std::string scalarText(char32_t fill) {
  // Surrogates and values past U+10FFFF become U+0000, so the unchecked append below always gets a
  // valid scalar.
  const bool valid = fill <= 0x10FFFF && (fill < 0xD800 || fill > 0xDFFF);
  const auto c = static_cast<UChar32>(valid ? fill : 0);
  uint8_t buf[U8_MAX_LENGTH];
  int32_t len = 0;
  U8_APPEND_UNSAFE(buf, len, c);
  return std::string(reinterpret_cast<const char*>(buf), static_cast<size_t>(len));
}

std::string grouped(const std::string& digits) {
  std::string out;
  out.reserve(digits.size() + digits.size() / 3);
  for (size_t i = 0; i < digits.size(); ++i) {
    // A dot goes wherever the count of digits still to write is a multiple of three: "1234567"
    // becomes "1.234.567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += '.';
    out += digits[i];
  }
  return out;
}

std::string signedText(bool negative, const std::string& digits, bool grouping) {
  std::string text = negative ? "-" : "";
  text += grouping ? grouped(digits) : digits;
  return text;
}

// text is ASCII here, so its byte count is its character count.
std::string leftFilled(const std::string& text, char32_t fill, Int width) {
  const auto length = static_cast<Int>(text.size());
  if (length >= width) return text;
  // The width counts the sign and the grouping dots, and the fill goes before the sign: "-5"
  // filled with '0' to width 4 gives "00-5".
  return u_Repeat(scalarText(fill), width - length) + text;
}

struct Positional {
  bool negative;
  std::string integer;   // "0" when the magnitude is below 1
  std::string fraction;  // no trailing zeros
};

// The shortest round-trip digits, moved out of exponent form.
Positional positional(double value) {
  char buf[64];
  // Scientific form always has one digit before the point, so the exponent alone fixes where the
  // point goes; zero comes out as "0e+00".
  const auto result = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view text(buf, static_cast<size_t>(result.ptr - buf));

  Positional p{false, "0", ""};
  if (!text.empty() && text.front() == '-') {
    p.negative = true;
    text.remove_prefix(1);
  }
  const size_t e = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e)) {
    if (c != '.') digits += c;
  }
  // Parses the exponent text after 'e', such as "+03" or "-03".
  const long exponent = std::strtol(std::string(text.substr(e + 1)).c_str(), nullptr, 10);

  // 1234.5 is "1.2345e+03": digits "12345", pointAt 4, integer "1234", fraction "5". 0.0012 is
  // "1.2e-03": pointAt -2, so the fraction is "00" plus "12".
  const long pointAt = exponent + 1;  // digits before the decimal point
  const auto count = static_cast<long>(digits.size());
  if (pointAt <= 0) {
    p.fraction.assign(static_cast<size_t>(-pointAt), '0');
    p.fraction += digits;
  } else if (pointAt >= count) {
    // 1e5 gives digits "1" and pointAt 6, so five zeros follow: "100000".
    p.integer = digits;
    p.integer.append(static_cast<size_t>(pointAt - count), '0');
  } else {
    p.integer = digits.substr(0, static_cast<size_t>(pointAt));
    p.fraction = digits.substr(static_cast<size_t>(pointAt));
  }
  while (!p.fraction.empty() && p.fraction.back() == '0') p.fraction.pop_back();
  return p;
}

}  // namespace

std::string u_FormatInteger(Int value, char32_t fill, Int width, bool grouping) {
  // Negating in unsigned arithmetic keeps INT64_MIN from overflowing; its magnitude is
  // 9223372036854775808.
  const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char buf[24];
  const auto result = std::to_chars(buf, buf + sizeof buf, magnitude);
  std::string digits(buf, result.ptr);
  return leftFilled(signedText(value < 0, digits, grouping), fill, width);
}

std::string u_FormatNumber(char32_t fill, Int width, Int decimals, Int grouping, double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : leftFilled("-inf", fill, width);

  const Positional p = positional(value);
  // Only the integer part is padded to width, and the decimals come after it: 3.25 with a space
  // fill, width 4 and decimals 2 gives "   3,25".
  std::string text = leftFilled(signedText(p.negative, p.integer, (grouping & 1) != 0), fill, width);

  // The magnitude of decimals, negated in unsigned arithmetic as in u_FormatInteger.
  const uint64_t m = decimals < 0 ? 0 - static_cast<uint64_t>(decimals) : static_cast<uint64_t>(decimals);
  // Digits past m are dropped, not rounded: 2.999 with decimals 2 shows "2,99".
  std::string shown = p.fraction.substr(0, m < p.fraction.size() ? static_cast<size_t>(m) : p.fraction.size());
  // With negative decimals, -3 on 1.5 shows "1,5", and on 2.0 no comma appears at all; with
  // decimals 3, 1.5 is padded to "1,500".
  if (decimals < 0) {
    while (!shown.empty() && shown.back() == '0') shown.pop_back();
  } else {
    // shown never holds more than m digits here, so the count of zeros to add cannot be negative.
    shown.append(static_cast<size_t>(m) - shown.size(), '0');
  }
  if (!shown.empty()) text += ',' + shown;
  return text;
}
