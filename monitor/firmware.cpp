// TRAP #15 while the program has not set vector 47: text input and output in
// the teaching simulator's convention, shown in the monitor's window.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/run.h"
#include "terminal/control.h"
#include "util/clock.h"

bool cpu_MonitorFirmwareEcho = true;

namespace {

constexpr int kD0 = 0, kD1 = 1, kD2 = 2, kA1 = 9;
// What the tasks read from memory and from the user: a string without its
// NUL is cut here, so that a program pointing into unwritten memory (all
// bytes FF) still ends; a typed line is cut as the convention says.
constexpr Int kMaxString = 65536;
constexpr size_t kMaxLine = 80;

// Program text for the screen: CR LF, a lone CR and a lone LF are each one
// new line; the other bytes go as they are, to be shown as the terminal's
// character set shows them.
bool lastWasCr = false;
void show(uint8_t b) {
  if (b == '\n' && lastWasCr) {
    lastWasCr = false;
    return;
  }
  lastWasCr = b == '\r';
  if (b == '\r' || b == '\n')
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
  else
    cpu_MonitorOutput.push_back(b);
}
void show(const std::string& text) {
  for (const char c : text) show(static_cast<uint8_t>(c));
}
void newLine() {
  show('\r');
  show('\n');
}

uint8_t byteAt(uint32_t address) {
  const Int b = mmu_GetByte(address & 0xFFFFFF, 1);
  return b < 0 ? 0 : static_cast<uint8_t>(b);
}

// The bytes from address on up to a NUL (or count of them, with count >= 0).
void showString(uint32_t address, Int count) {
  const Int limit = count >= 0 ? count : kMaxString;
  for (Int i = 0; i < limit; ++i) {
    const uint8_t b = byteAt(address + static_cast<uint32_t>(i));
    if (b == 0) break;
    show(b);
  }
}

// What the user types goes on the screen after the program's text.
std::optional<std::string> readLine() {
  if (!cpu_MonitorConsoleHooks.ReadLine) return std::nullopt;
  cpu_MonitorOutputFlow(true);
  lastWasCr = false;
  std::optional<std::string> line = cpu_MonitorConsoleHooks.ReadLine(cpu_MonitorFirmwareEcho);
  if (line && cpu_MonitorFirmwareEcho) newLine();  // Return takes the cursor to the next line
  return line;
}

std::string inBase(uint32_t value, unsigned base) {
  std::string digits;
  do {
    digits.insert(digits.begin(), "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"[value % base]);
    value /= base;
  } while (value != 0);
  return digits;
}

std::string signedDecimal(uint32_t value) { return std::to_string(static_cast<int32_t>(value)); }

// A typed decimal number: an optional sign and digits; anything else ends it.
uint32_t parsedDecimal(const std::string& text) {
  size_t at = text.find_first_not_of(' ');
  if (at == std::string::npos) return 0;
  const bool negative = text[at] == '-';
  if (text[at] == '-' || text[at] == '+') ++at;
  uint32_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = value * 10 + static_cast<uint32_t>(text[at] - '0');
  return negative ? 0u - value : value;
}

bool readNumberInto(cpu_Core& core) {
  const auto line = readLine();
  if (!line) return false;
  core.R[kD1] = parsedDecimal(*line);
  return true;
}

uint32_t hundredthsSinceMidnight() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000 / 10;
  return static_cast<uint32_t>((local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) * 100 + hundredths);
}

// Waits, a little at a time so that Ctrl-C ends it; where nobody can stop a
// run (batch mode), a program's waiting is not waited.
void wait(uint32_t hundredths) {
  if (!cpu_MonitorConsoleHooks.StopWanted) return;
  cpu_MonitorOutputFlow(true);
  const Int until = u_AbsoluteMillis() + static_cast<Int>(hundredths) * 10;
  while (u_AbsoluteMillis() < until && !cpu_MonitorConsoleHooks.StopWanted())
    u_SleepMillis(std::min<Int>(10, until - u_AbsoluteMillis()));
}

void cursor(cpu_Core& core) {
  const uint16_t word = static_cast<uint16_t>(core.R[kD1]);
  if (word == 0xFF00) {
    t_Append(cpu_MonitorOutput, t_Control::ClearWindow);
    return;
  }
  if (word == 0x00FF) {
    if (!cpu_MonitorConsoleHooks.Cursor) return;
    cpu_MonitorOutputFlow(true);
    const auto [column, row] = cpu_MonitorConsoleHooks.Cursor();
    core.R[kD1] = (core.R[kD1] & 0xFFFF0000u) | static_cast<uint32_t>((column & 0xFF) << 8 | (row & 0xFF));
    return;
  }
  if (!cpu_MonitorConsoleHooks.MoveCursor) return;
  cpu_MonitorOutputFlow(true);
  cpu_MonitorConsoleHooks.MoveCursor(word >> 8, word & 0xFF);
}

}  // namespace

bool cpu_MonitorFirmware(cpu_Core& core, std::string& text) {
  const uint32_t task = core.R[kD0];
  const uint32_t a1 = core.R[kA1], d1 = core.R[kD1];
  switch (task) {
    case 0:
    case 1:
      showString(a1, std::min<Int>(d1 & 0xFFFF, 255));
      if (task == 0) newLine();
      return true;
    case 2: {
      const auto line = readLine();
      if (!line) break;
      const std::string kept = line->substr(0, kMaxLine);
      for (size_t i = 0; i < kept.size(); ++i) mmu_SetByte((a1 + i) & 0xFFFFFF, static_cast<uint8_t>(kept[i]), 1);
      mmu_SetByte((a1 + kept.size()) & 0xFFFFFF, 0, 1);
      core.R[kD1] = (d1 & 0xFFFF0000u) | static_cast<uint32_t>(kept.size());
      return true;
    }
    case 3:
      show(signedDecimal(d1));
      return true;
    case 4:
      if (!readNumberInto(core)) break;
      return true;
    case 5: {
      if (!cpu_MonitorConsoleHooks.ReadKey) break;
      cpu_MonitorOutputFlow(true);
      const std::optional<Int> key = cpu_MonitorConsoleHooks.ReadKey();
      if (!key) break;
      if (cpu_MonitorFirmwareEcho) show(static_cast<uint8_t>(*key));
      core.R[kD1] = (d1 & 0xFFFFFF00u) | static_cast<uint8_t>(*key);
      return true;
    }
    case 6:
      show(static_cast<uint8_t>(d1));
      return true;
    case 7: {
      const bool waiting = cpu_MonitorConsoleHooks.KeyWaiting && cpu_MonitorConsoleHooks.KeyWaiting();
      core.R[kD1] = (d1 & 0xFFFFFF00u) | (waiting ? 1u : 0u);
      return true;
    }
    case 8:
      core.R[kD1] = hundredthsSinceMidnight();
      return true;
    case 9:
      text = "Program ended";
      return false;
    case 11:
      cursor(core);
      return true;
    case 12:
      cpu_MonitorFirmwareEcho = (d1 & 0xFF) != 0;
      return true;
    case 13:
    case 14:
      showString(a1, -1);
      if (task == 13) newLine();
      return true;
    case 15: {
      const unsigned base = core.R[kD2] & 0xFF;
      if (base >= 2 && base <= 36) show(inBase(d1, base));
      return true;
    }
    case 17:
      showString(a1, -1);
      show(signedDecimal(d1));
      return true;
    case 18:
      showString(a1, -1);
      if (!readNumberInto(core)) break;
      return true;
    case 20: {
      const std::string number = signedDecimal(d1);
      const size_t width = core.R[kD2] & 0xFF;
      show(std::string(width > number.size() ? width - number.size() : 0, ' ') + number);
      return true;
    }
    case 23:
      wait(d1);
      return true;
    default:
      text = "TRAP #15 task " + std::to_string(task) + " is not known";
      return false;
  }
  text = "End of input";
  return false;
}
