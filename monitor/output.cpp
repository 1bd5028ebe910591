#include "monitor/output.h"

#include <array>
#include <cstring>

#include "terminal/control.h"
#include "util/bytes.h"
#include "util/text.h"

void cpu_MonitorAppend(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

void cpu_MonitorAppendLatin1(Bytes& out, const std::string& text) {
  const Bytes bytes = u_StringToLatin1(text);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

void cpu_MonitorAppendUtf8(Bytes& out, const std::string& text) { cpu_MonitorAppend(out, text); }

void cpu_MonitorAppendAlert(Bytes& out, std::string_view text) {
  t_Append(out, t_Control::NewLine);
  cpu_MonitorAppend(out, text);
  t_Append(out, t_Control::Bell);
}

void cpu_MonitorAppendName(Bytes& out, const std::string& name) {
  for (const uint8_t b : u_StringToLatin1(name)) out.push_back(b < 0x20 || (b >= 0x80 && b < 0xA0) ? '?' : b);
}

namespace {

// What the text makes of each byte: 0 nothing (the bell and the display
// changes), 1 the byte itself, 2 a line end, 3 two bytes of UTF-8 (Latin-1
// from 128 up).
constexpr std::array<uint8_t, 256> kTextKinds = [] {
  std::array<uint8_t, 256> kinds{};
  for (int b = 0; b < 256; ++b) kinds[static_cast<size_t>(b)] = b < 0x80 ? 1 : 3;
  for (t_Control c : {t_Control::Bell, t_Control::ClearWindow, t_Control::Normal, t_Control::Inverse,
                      t_Control::Reverse})
    kinds[t_Code(c)] = 0;
  kinds[t_Code(t_Control::NewLine)] = 2;
  return kinds;
}();

}  // namespace

void cpu_MonitorTextInto(std::string& out, const Bytes& shown) {
  const size_t at = out.size();
  out.resize(at + 2 * shown.size());  // the most it can take
  char* to = out.data() + at;
  const uint8_t* from = shown.data();
  const uint8_t* end = from + shown.size();
  while (from < end) {
    // Printable ASCII (32 to 127), most of any dump or listing, goes as it
    // is, eight bytes at a time; a dump's Latin-1 column breaks such runs
    // often, so the test stays inline.
    if (end - from >= 8 && u_PlainWord(from, true)) {
      std::memcpy(to, from, 8);
      to += 8;
      from += 8;
      continue;
    }
    const uint8_t b = *from++;
    switch (kTextKinds[b]) {
      case 1: *to++ = static_cast<char>(b); break;
      case 2: *to++ = '\n'; break;
      case 3:
        *to++ = static_cast<char>(0xC0 | (b >> 6));
        *to++ = static_cast<char>(0x80 | (b & 0x3F));
        break;
      default: break;
    }
  }
  out.resize(static_cast<size_t>(to - out.data()));
}

std::string cpu_MonitorText(const Bytes& shown) {
  std::string text;
  cpu_MonitorTextInto(text, shown);
  return text;
}
