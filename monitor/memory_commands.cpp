#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/run.h"
#include "platform/platform.h"
#include "terminal/control.h"
#include "util/diag.h"
#include "util/hex.h"
#include "util/services.h"

namespace {

constexpr Int kMask40 = 0xFFFFFFFFFF;

// Largest dump line: 10 address digits, ": ", 16 x 3 byte columns, the fill
// blank and 16 characters of up to three bytes each.
constexpr int kMaxLineBytes = 10 + 2 + 16 * 3 + 1 + 16 * 3;

// The addresses start..start+count-1 of one command, counted without overflow.
struct Span {
  Int start;
  uint64_t count;  // 0 for an empty range
};

Span spanOf(Int start, Int end) {
  if (end < start) return {start, 0};
  return {start, static_cast<uint64_t>(end) - static_cast<uint64_t>(start) + 1};
}

// Runs body(x, i) for every address x of start..end, i counted from 0,
// unless the range is refused; leaves the address at the start. A command
// whose output may be long stops early when its output was stopped.
enum class Output { None, Long };

template <class Body>
void walkRange(Int start, Int end, Output output, Body body) {
  if (cpu_MonitorRangeRefused(start, end)) return;
  cpu_MonitorAdr = start;
  const Span span = spanOf(start, end);
  for (uint64_t i = 0; i < span.count; ++i) {
    const Int offset = static_cast<Int>(i);
    body(start + offset, offset);
    if (output == Output::Long && !cpu_MonitorOutputFlow()) break;
  }
}

// The range of a block command: from the range start (else the address) to
// the value typed last (else the start).
Int blockStart() { return cpu_MonitorParam2 >= 0 ? cpu_MonitorParam2 : cpu_MonitorAdr; }
Int blockEnd(Int start) { return cpu_MonitorParam1 >= 0 ? cpu_MonitorParam1 : start; }

// The set-up shared by move, verify, search and fill, which need a value
// before "<": runs body(x, d) for every address x of the range and its
// partner d = param3 + (x - start).
template <class Body>
void blockCommand(Output output, Body body) {
  if (cpu_MonitorParam3 >= 0) {
    const Int start = blockStart();
    walkRange(start, blockEnd(start), output,
              [&body](Int x, Int offset) { body(x, u_WrapAdd(cpu_MonitorParam3, offset)); });
    cpu_MonitorParam2 = -1;
    cpu_MonitorParam3 = -1;
  }
  cpu_MonitorCommonReset();
}

// A found address on a line of its own, as search and hunt list them.
void appendFound(Int address) {
  t_Append(cpu_MonitorOutput, t_Control::NewLine);
  u_AppendHex(cpu_MonitorOutput, static_cast<uint64_t>(address), 8);
  cpu_MonitorOutput.push_back(':');
}

// The longest byte string a hunt looks for.
constexpr size_t kHuntMax = 256;

// One byte of a hunt's pattern; -1 stands for any byte.
using HuntPattern = std::vector<Int>;

// The pattern of a hunt: hex bytes ("4E75" or "4e 75"), "??" for any byte,
// text in double quotes as its bytes, blanks between or not.
// Answers the error's text, or "" with the pattern.
std::string parseHunt(const Bytes& text, HuntPattern& pattern) {
  for (size_t i = 0; i < text.size();) {
    const uint8_t c = text[i];
    if (c == ' ') {
      ++i;
    } else if (c == '"') {
      const size_t close = std::find(text.begin() + static_cast<std::ptrdiff_t>(i) + 1, text.end(), '"') - text.begin();
      if (close == text.size()) return "a closing quote";
      pattern.insert(pattern.end(), text.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                     text.begin() + static_cast<std::ptrdiff_t>(close));
      i = close + 1;
    } else if (c == '?') {
      if (i + 1 >= text.size() || text[i + 1] != '?') return "\"??\" for any byte";
      pattern.push_back(-1);
      i += 2;
    } else if (u_HexValues[c] >= 0) {
      // A run of digits is bytes, two digits each; an odd run begins with a
      // byte of one digit.
      size_t end = i;
      while (end < text.size() && u_HexValues[text[end]] >= 0) ++end;
      for (size_t at = i; at < end; at += ((end - at) % 2 ? 1 : 2)) {
        Int b = u_HexValues[text[at]];
        if ((end - at) % 2 == 0) b = b * 16 + u_HexValues[text[at + 1]];
        pattern.push_back(b);
      }
      i = end;
    } else {
      return "hex digits, \"??\" or text in quotes";
    }
    if (pattern.size() > kHuntMax) return "at most " + std::to_string(kHuntMax) + " bytes";
  }
  return pattern.empty() ? "bytes to hunt for" : "";
}

// Dumps start..end into the output, handing it on in pieces; answers the
// address after the last one dumped (where a stopped output ended it).
Int dumpRange(Int start, Int end) {
  constexpr uint64_t kChunk = 4096;  // whole rows: a chunk ends on a multiple of 16
  Int a = start;
  uint64_t left = spanOf(start, end).count;
  while (left > 0) {
    const uint64_t count = std::min(left, kChunk - (static_cast<uint64_t>(a) & (kChunk - 1)));
    if (a != start) t_Append(cpu_MonitorOutput, t_Control::NewLine);
    cpu_MonitorDumpInto(cpu_MonitorOutput, a, u_WrapAdd(a, static_cast<Int>(count) - 1), cpu_MonitorCpu);
    a = u_WrapAdd(a, static_cast<Int>(count));
    left -= count;
    if (!cpu_MonitorOutputFlow()) break;
  }
  return a;
}

void dumpCommand() {
  if (cpu_MonitorLineLength < 2) {  // an empty line: the rest of the current row
    const Int end = cpu_MonitorAdr | 15;
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
    cpu_MonitorDumpInto(cpu_MonitorOutput, cpu_MonitorAdr, end, cpu_MonitorCpu);
    cpu_MonitorAdr = u_WrapAdd(end, 1);
    cpu_MonitorParam2 = -1;
  } else if (cpu_MonitorParam2 < 0) {
    if (cpu_MonitorParam1 >= 0) {
      cpu_MonitorAdr = cpu_MonitorParam1;
      t_Append(cpu_MonitorOutput, t_Control::NewLine);
      cpu_MonitorDumpInto(cpu_MonitorOutput, cpu_MonitorAdr, cpu_MonitorAdr, cpu_MonitorCpu);
      cpu_MonitorAdr = u_WrapAdd(cpu_MonitorAdr, 1);
    }
  } else {
    const Int start = cpu_MonitorParam2;
    const Int end = cpu_MonitorParam1 >= 0 ? cpu_MonitorParam1 : cpu_MonitorParam2;
    if (!cpu_MonitorRangeRefused(start, end)) {
      cpu_MonitorAdr = start;
      u_Diag("cpu_Monitor_20: Dump endadr = $" + u_HexMin(end));
      t_Append(cpu_MonitorOutput, t_Control::NewLine);
      // An end before the start dumps nothing and still goes on after the end.
      cpu_MonitorAdr = end < start ? u_WrapAdd(end, 1) : dumpRange(start, end);
    }
    cpu_MonitorParam2 = -1;
  }
  cpu_MonitorCommonReset();
}

// A value after ":" goes to memory most significant byte first.
void storeValue() {
  if (cpu_MonitorParam1 >= 0) {
    cpu_MonitorForValueBytes(cpu_MonitorParam1, cpu_MonitorDigits, [](uint8_t b) {
      if (mmu_SetByte(cpu_Monitor_SetAdr, b, 1) != 0) u_Beep();
      cpu_Monitor_SetAdr = u_WrapAdd(cpu_Monitor_SetAdr, 1) & mmu_topVM;
    });
  }
  cpu_MonitorParam1 = -1;
  cpu_MonitorDigits = 0;
}

}  // namespace

Bytes cpu_MonitorValueBytes(Int value, Int digits) {
  Bytes bytes;
  cpu_MonitorForValueBytes(value, digits, [&bytes](uint8_t b) { bytes.push_back(b); });
  return bytes;
}

void cpu_Monitor_20() {
  if (cpu_MonitorStoreMode && cpu_MonitorRegisterStoreEnds()) return;
  if (cpu_MonitorStoreMode)
    storeValue();
  else if (cpu_MonitorCalcMode)
    cpu_MonitorCompleteAtBlank();
  else
    dumpCommand();
}

void cpu_Monitor_3A() {
  if (cpu_MonitorRegisterStoreBegins()) return;
  if (cpu_MonitorParam1 >= 0) cpu_Monitor_SetAdr = cpu_MonitorParam1 & mmu_topVM;
  cpu_MonitorParam1 = -1;
  cpu_MonitorDigits = 0;
  cpu_MonitorCalcMode = false;
  cpu_MonitorStoreMode = true;
  u_Diag("cpu_Monitor_3A: Set cpu_Monitor_SetAdr = $" + u_HexMin(cpu_Monitor_SetAdr));
  u_Diag("mmu_topVM: " + u_HexMin(mmu_topVM));
}

void cpu_Monitor_3C() {
  if (cpu_MonitorParam1 >= 0) {
    cpu_MonitorParam3 = cpu_MonitorParam1;
    cpu_MonitorParam3Digits = cpu_MonitorDigits;
  }
  u_Diag("cpu_Monitor_3C: Set cpu_MonitorParam3 = $" + u_HexMin(cpu_MonitorParam3));
  cpu_MonitorCommonReset();
}

void cpu_Monitor_46() {
  if (cpu_MonitorCalcMode) cpu_MonitorCompleteAtPoint();
  if (cpu_MonitorParam1 >= 0)
    cpu_MonitorParam2 = cpu_MonitorParam1;
  else if (cpu_MonitorParam2 < 0)
    cpu_MonitorParam2 = cpu_MonitorAdr;
  u_Diag("cpu_Monitor_46: Set cpu_MonitorParam2 = $" + u_HexMin(cpu_MonitorParam2));
  cpu_MonitorCommonReset();
}

void cpu_MonitorMove() {
  bool alerted = false;
  blockCommand(Output::None, [&](Int x, Int d) {
    const Int b = mmu_GetByte(x, 1);
    if (b >= 0 && mmu_SetByte(d, static_cast<uint8_t>(b), 1) == 0) return;
    if (!alerted) u_Beep();
    alerted = true;
  });
}

void cpu_MonitorVerify() {
  blockCommand(Output::Long, [](Int x, Int d) {
    // Each byte is read once: a device read has side effects.
    const Int atDestination = mmu_GetByte(d, 1);
    const Int atSource = mmu_GetByte(x, 1);
    if (atDestination == atSource) return;
    Bytes& out = cpu_MonitorOutput;
    t_Append(out, t_Control::NewLine);
    u_AppendHex(out, static_cast<uint64_t>(x), 8);
    cpu_MonitorAppend(out, ": ");
    u_AppendHex(out, static_cast<uint64_t>(atSource), 2);
    cpu_MonitorAppend(out, " (");
    u_AppendHex(out, static_cast<uint64_t>(atDestination), 2);
    out.push_back(')');
  });
}

void cpu_MonitorSearch() {
  const Int wanted = cpu_MonitorParam3 & 0xFF;
  blockCommand(Output::Long, [wanted](Int x, Int) {
    if (mmu_GetByte(x, 1) == wanted) appendFound(x);
  });
}

void cpu_MonitorFill() {
  const Bytes pattern = cpu_MonitorValueBytes(cpu_MonitorParam3, cpu_MonitorParam3Digits);
  const Int start = blockStart();
  bool alerted = false;
  blockCommand(Output::None, [&](Int x, Int) {
    const auto at = static_cast<size_t>(u_WrapSub(x, start)) % pattern.size();
    if (mmu_SetByte(x, pattern[at], 1) == 0 || alerted) return;
    u_Beep();
    alerted = true;
  });
}

void cpu_MonitorHunt() {
  const Int start = blockStart();
  const Int end = blockEnd(start);
  const cpu_MonitorRest rest = cpu_MonitorTakeRest();
  HuntPattern pattern;
  const std::string error = parseHunt(Bytes(rest.Text.begin(), rest.Text.end()), pattern);
  if (!error.empty()) {
    cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** Hunt: expected " + error);
  } else {
    // Each byte is read once, in order (a device read has side effects): the
    // last pattern-length bytes wait in a ring.
    const size_t length = pattern.size();
    std::vector<Int> ring(length);
    walkRange(start, end, Output::Long, [&](Int x, Int offset) {
      const auto read = static_cast<size_t>(offset);
      ring[read % length] = mmu_GetByte(x, 1);
      if (read + 1 < length) return;
      const size_t first = read + 1 - length;
      for (size_t k = 0; k < length; ++k) {
        const Int b = ring[(first + k) % length];
        if (b < 0 || (pattern[k] >= 0 && pattern[k] != b)) return;
      }
      appendFound(u_WrapSub(x, static_cast<Int>(length - 1)));
    });
  }
  cpu_MonitorParam2 = -1;
  cpu_MonitorParam3 = -1;
  cpu_MonitorCommonReset();
}

void cpu_MonitorList() {
  constexpr Int kMask32 = 0xFFFFFFFF;
  constexpr int kListLines = 20;
  auto listLine = [] {
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
    return cpu_DisLineInto(cpu_MonitorOutput, static_cast<uint32_t>(cpu_MonitorAdr));
  };
  // A line "name:" before an instruction at a named address; answers whether
  // there was one. The listing shows 24-bit addresses, and so the name of the
  // instruction it decodes there.
  auto labelLine = [] {
    const std::string_view name = cpu_MonitorSymbols.find(cpu_MonitorAdr & 0xFFFFFF);
    if (name.empty()) return false;
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
    cpu_MonitorAppend(cpu_MonitorOutput, name);
    cpu_MonitorOutput.push_back(':');
    return true;
  };
  if (cpu_MonitorParam2 < 0) {
    // Without a value the listing goes on from wherever the last command
    // left the address, which may be any 64-bit value: only its low 32 bits
    // address the listing.
    cpu_MonitorAdr = (cpu_MonitorParam1 >= 0 ? cpu_MonitorParam1 : cpu_MonitorAdr) & kMask32;
    // A label counts as a line; one that fills the last line is shown again
    // by the next listing, above its instruction.
    for (int lines = 0; lines < kListLines && cpu_MonitorOutputFlow(); ++lines) {
      if (labelLine() && ++lines == kListLines) break;
      cpu_MonitorAdr = (cpu_MonitorAdr + listLine()) & kMask32;
    }
  } else {
    const Int start = cpu_MonitorParam2 & kMask32;
    const Int end = (cpu_MonitorParam1 >= 0 ? cpu_MonitorParam1 : cpu_MonitorParam2) & kMask32;
    if (!cpu_MonitorRangeRefused(start, end)) {
      // At least one line; the last one starts at or before the end.
      cpu_MonitorAdr = start;
      do {
        labelLine();
        cpu_MonitorAdr += listLine();
      } while (end >= cpu_MonitorAdr && cpu_MonitorOutputFlow());
      cpu_MonitorAdr &= kMask32;
    }
    cpu_MonitorParam2 = -1;
  }
  cpu_MonitorParam1 = -1;
  cpu_MonitorCommonReset();
}

void cpu_MonitorDumpLineInto(Bytes& out, Int address, Int count, Int width, uint8_t cpu) {
  const bool wide = cpu >= mmu_Cpu68000;
  const int addressDigits = wide ? 10 : 6;
  const Int mask = wide ? kMask40 : 0xFFFFFF;
  const Int lineCount = std::clamp<Int>(count, 0, 16);
  // The character column begins after the fill; both parts are written into
  // one buffer and appended at once.
  const Int column = std::max<Int>(addressDigits + 2 + std::clamp<Int>(width, 0, 16) * 3 + 1,
                                   addressDigits + 2 + lineCount * 3);
  uint8_t line[kMaxLineBytes];
  uint8_t* at = u_HexInto(line, static_cast<uint64_t>(address & mask), addressDigits);
  *at++ = ':';
  *at++ = ' ';
  uint8_t* chars = line + column;
  Int values[16];
  const Int first = address & mask;
  if (lineCount > 0 && first + lineCount - 1 <= mask) {
    mmu_GetBytes(first, lineCount, 1, values);
  } else {  // the line wraps at the top of the addresses shown
    for (Int i = 0; i < lineCount; ++i) values[i] = mmu_GetByte(u_WrapAdd(address, i) & mask, 1);
  }
  for (Int i = 0; i < lineCount; ++i) {
    Int value = values[i];
    if (!wide && value < 0) value = 0;
    if (value == -1) {
      at[0] = '-';
      at[1] = '-';
    } else if (value == -2) {
      at[0] = 'P';
      at[1] = 'V';
    } else {
      at[0] = u_HexDigits[(value >> 4) & 15];
      at[1] = u_HexDigits[value & 15];
    }
    at[2] = ' ';
    at += 3;
    const Int shown = value < 0 ? 127 : (wide ? value & 0xFF : value & 0x7F);
    if (shown < 32) {  // control characters show as inverse letters
      chars[0] = t_Code(t_Control::Reverse);
      chars[1] = static_cast<uint8_t>(shown + 64);
      chars[2] = t_Code(t_Control::Reverse);
      chars += 3;
    } else {
      *chars++ = static_cast<uint8_t>(shown);
    }
  }
  while (at < line + column) *at++ = ' ';
  out.insert(out.end(), line, chars);
}

void cpu_MonitorDumpInto(Bytes& out, Int start, Int end, uint8_t cpu) {
  const Span span = spanOf(start, end);
  out.reserve(out.size() + span.count / 16 * 80 + 160);
  Int a = start;
  uint64_t left = span.count;
  while (left > 0) {
    const uint64_t row = 16 - static_cast<uint64_t>(a & 15);
    const uint64_t count = std::min(row, left);
    if (a != start) t_Append(out, t_Control::NewLine);
    cpu_MonitorDumpLineInto(out, a, static_cast<Int>(count), 16, cpu);
    a = u_WrapAdd(a, static_cast<Int>(count));
    left -= count;
  }
}

Bytes cpu_MonitorDump(Int start, Int end, uint8_t cpu) {
  Bytes out;
  cpu_MonitorDumpInto(out, start, end, cpu);
  return out;
}

Bytes cpu_MonitorDumpLine(Int address, Int count, Int width, uint8_t cpu) {
  Bytes out;
  cpu_MonitorDumpLineInto(out, address, count, width, cpu);
  return out;
}
