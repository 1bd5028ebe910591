/*
 * Interprets one monitor command line. cpu_Monitor resets the per-line state, keeps the typed
 * line, squashes its blanks, appends a line end, then walks the squashed bytes. Hex digits build
 * up cpu_MonitorParam1; any other byte runs its handler from a 256-entry table built once from
 * kCommands, where unlisted characters reach cpu_MonitorError. The handlers share the cpu_Monitor*
 * globals as registers and output buffer. cpu_MonitorOutputFlow passes that buffer to the sink in
 * pieces, and cpu_MonitorTakeRest lets a handler take the unsquashed rest of the line.
 */
#include <algorithm>
#include <array>
#include <cstddef>
#include <string>

#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/run.h"
#include "terminal/control.h"
#include "util/bytes.h"
#include "util/hex.h"
#include "util/text.h"

// A negative cpu_MonitorParam1 means no value yet, so the next hex digit starts a fresh one;
// resetRegisters sets all three params back to -1 at the start of each line.
Int cpu_MonitorParam1 = -1;
Int cpu_MonitorParam2 = -1;
Int cpu_MonitorParam3 = -1;
Int cpu_MonitorParam3Digits = 0;
Int cpu_MonitorDigits = 0;
Int cpu_MonitorOperator = 0;
bool cpu_MonitorCalcMode = false;
bool cpu_MonitorStoreMode = false;
Int cpu_MonitorLineLength = 0;
Int cpu_MonitorChar = 0;
Int cpu_MonitorAdr = 0;
Int cpu_Monitor_SetAdr = 0;
Bytes cpu_MonitorOutput;
Bytes cpu_MonitorLine;
Bytes cpu_MonitorTyped;
Int cpu_MonitorNext = 0;
// cpu_MonitorRangeRefused rejects any range whose end minus start reaches this limit.
uint64_t cpu_MonitorRangeLimit = cpu_MonitorMaxRange;
// Answers false to stop all further output for the rest of the current line.
std::function<bool(const Bytes&)> cpu_MonitorOutputSink;
std::function<void()> cpu_MonitorScreenUse;

namespace {

void appendControlAndReset(t_Control control) {
  t_Append(cpu_MonitorOutput, control);
  cpu_MonitorCommonReset();
}

void showHelp() {
  cpu_MonitorAppendLatin1(cpu_MonitorOutput, cpu_MonitorHelp());
  cpu_MonitorCommonReset();
}

void showMoreHelp() {
  cpu_MonitorAppendLatin1(cpu_MonitorOutput, cpu_MonitorMoreHelp());
  cpu_MonitorCommonReset();
}

void showReport() {
  cpu_MonitorAppendUtf8(cpu_MonitorOutput, cpu_MonitorReport(""));
  cpu_MonitorCommonReset();
}

void clearWindow() { appendControlAndReset(t_Control::ClearWindow); }
void inverseDisplay() { appendControlAndReset(t_Control::Inverse); }
void normalDisplay() { appendControlAndReset(t_Control::Normal); }
void ignoreQuit() {}  // the main loop ends the program on a line that is just "q"

void saveBinary() { cpu_Monitor_17(cpu_MonitorCpu); }
void saveHexText() { cpu_Monitor_57("68k", cpu_MonitorCpu); }
void loadFile() { cpu_LoadBinary(cpu_MonitorCpu); }
void saveSRecords() { cpu_MonitorSaveSRecords(cpu_MonitorCpu); }

using Handler = void (*)();

// Character (after upper-casing) to handler; anything not here is illegal.
struct MonitorCommand {
  char32_t key;
  Handler run;
};
constexpr MonitorCommand kCommands[] = {
    {U'\r', cpu_Monitor_20}, {U' ', cpu_Monitor_20},  {U'%', cpu_MonitorCalc},   {U'&', cpu_MonitorCalc},
    {U'*', cpu_MonitorCalc}, {U'+', cpu_MonitorCalc}, {U'-', cpu_MonitorCalc},   {U'/', cpu_MonitorCalc},
    {U'^', cpu_MonitorCalc}, {U'|', cpu_MonitorCalc}, {U'.', cpu_Monitor_46},    {U':', cpu_Monitor_3A},
    {U'<', cpu_Monitor_3C},  {U'?', showHelp},        {U'@', clearWindow},       {U'H', saveHexText},
    {U'I', inverseDisplay},  {U'L', cpu_MonitorList}, {U'M', cpu_MonitorMove},   {U'N', normalDisplay},
    {U'Q', ignoreQuit},      {U'R', loadFile},        {U'S', cpu_MonitorSearch}, {U'V', cpu_MonitorVerify},
    {U'W', saveBinary},      {U'X', showReport},
    // Running code.
    {U'G', cpu_MonitorGo},   {U'T', cpu_MonitorTrace}, {U'O', cpu_MonitorOver},  {U'K', cpu_MonitorBreak},
    {U'P', cpu_MonitorRegisters}, {U'\'', cpu_MonitorRegisterValue},
    // The classic monitors' block and line commands.
    {U'!', cpu_MonitorAssemble}, {U'Z', cpu_MonitorFill}, {U'J', cpu_MonitorHunt},
    {U'U', saveSRecords}, {U'#', showMoreHelp},
    {U'Y', cpu_MonitorPrinter},
};

// The handler of every byte: the byte read as Latin-1, upper-cased by the
// full Unicode mapping (so "ß" becomes "SS" and acts as "S"), dispatched on
// the first character of the result.
const std::array<Handler, 256>& byteHandlers() {
  // Built on the first call only; later calls reuse the same table.
  static const std::array<Handler, 256> handlers = [] {
    std::array<Handler, 256> table{};
    for (int b = 0; b < 256; ++b) {
      table[b] = cpu_MonitorError;
      const std::string upper = u_UpperCase(u_BytesToString(Bytes{static_cast<uint8_t>(b)}));
      // A byte whose upper-cased text is empty keeps cpu_MonitorError as its handler.
      if (upper.empty()) continue;
      const auto first = static_cast<char32_t>(u_Asc(upper));
      for (const auto& command : kCommands)
        if (command.key == first) table[b] = command.run;
    }
    return table;
  }();
  return handlers;
}

bool outputStopped = false;  // for the rest of the line

void resetRegisters() {
  cpu_MonitorParam1 = -1;
  cpu_MonitorParam2 = -1;
  cpu_MonitorParam3 = -1;
  cpu_MonitorParam3Digits = 0;
  cpu_MonitorDigits = 0;
  cpu_MonitorOperator = 0;
  cpu_MonitorCalcMode = false;
  cpu_MonitorStoreMode = false;
  cpu_MonitorOutput.clear();
  cpu_MonitorRegisterReset();
  outputStopped = false;
}

}  // namespace

// Clears only Param1, the digit count and the two modes; Param2, Param3 and the operator carry
// over to the next command on the same line, unlike resetRegisters.
void cpu_MonitorCommonReset() {
  cpu_MonitorParam1 = -1;
  cpu_MonitorDigits = 0;
  cpu_MonitorCalcMode = false;
  cpu_MonitorStoreMode = false;
}

// Once stopped, always answers false. With no sink, an empty buffer, or an unforced buffer smaller
// than cpu_MonitorOutputPiece, it keeps the buffer and answers true. Otherwise it hands the buffer
// over, clears it, and records any refusal.
bool cpu_MonitorOutputFlow(bool force) {
  if (outputStopped) return false;
  if (!cpu_MonitorOutputSink || cpu_MonitorOutput.empty() || (!force && cpu_MonitorOutput.size() < cpu_MonitorOutputPiece))
    return true;
  outputStopped = !cpu_MonitorOutputSink(cpu_MonitorOutput);
  cpu_MonitorOutput.clear();
  return !outputStopped;
}

void cpu_Monitor(const Bytes& line) {
  resetRegisters();
  cpu_MonitorTyped = line;
  cpu_MonitorLine = u_SquashSpaces(line);
  t_Append(cpu_MonitorLine, t_Control::NewLine);
  cpu_MonitorLineLength = static_cast<Int>(cpu_MonitorLine.size());
  const auto& handlers = byteHandlers();
  // cpu_MonitorNext is global so that handlers can move it; cpu_MonitorTakeRest sets it to the
  // line length, which ends this loop.
  for (cpu_MonitorNext = 0; cpu_MonitorNext < cpu_MonitorLineLength;) {
    const uint8_t b = cpu_MonitorLine[static_cast<size_t>(cpu_MonitorNext++)];
    cpu_MonitorChar = b;
    // The table is indexed by the low seven bits, so the b < 0x80 test is needed: byte 0xB1 would
    // otherwise look up '1' and count as a digit.
    const Int digit = u_HexValues[b & 0x7F];
    if (digit >= 0 && b < 0x80) {
      // A digit that sets the sign bit leaves no value; the next starts anew.
      cpu_MonitorParam1 = cpu_MonitorParam1 < 0 ? digit : u_WrapAdd(u_WrapMul(cpu_MonitorParam1, 16), digit);
      // Example: "1F" gives 1, then 1*16+15 = 0x1F, with two digits counted.
      cpu_MonitorDigits += 1;
      continue;
    }
    handlers[b]();
  }
}

void cpu_MonitorError() {
  const auto b = static_cast<uint8_t>(cpu_MonitorChar);
  // Control bytes are shown in caret form: byte 1 becomes "^A", since 1+64 is 'A'.
  const std::string shown = b < 32 ? std::string{'^', static_cast<char>(b + 64)} : u_BytesToString(Bytes{b});
  cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** Error: Illegal character '" + shown + "' (" + u_HexMin(b) + ") in line.");
  cpu_MonitorCommonReset();
}

bool cpu_MonitorRangeRefused(Int start, Int end) {
  // A range whose end is below its start is never refused here.
  if (end < start || static_cast<uint64_t>(end) - static_cast<uint64_t>(start) < cpu_MonitorRangeLimit) return false;
  cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** Range too large");
  return true;
}

cpu_MonitorRest cpu_MonitorTakeRest() {
  // Squashing only takes blanks away, so the command's character is the
  // same occurrence of its byte in both lines.
  const auto here = static_cast<size_t>(cpu_MonitorNext - 1);
  const uint8_t command = cpu_MonitorLine[here];
  // Counts the earlier copies of the command byte in the squashed line, so the search below can
  // skip the same number of copies in the typed line.
  const auto occurrence = std::count(cpu_MonitorLine.begin(), cpu_MonitorLine.begin() + static_cast<std::ptrdiff_t>(here), command);
  auto at = std::find(cpu_MonitorTyped.begin(), cpu_MonitorTyped.end(), command);
  for (std::ptrdiff_t n = 0; n < occurrence && at != cpu_MonitorTyped.end(); ++n)
    at = std::find(at + 1, cpu_MonitorTyped.end(), command);
  // Done before the not-found return, so the whole line is consumed either way.
  cpu_MonitorNext = cpu_MonitorLineLength;
  if (at == cpu_MonitorTyped.end()) return {};
  // The 1-based column of the first character after the command: a command at typed index 3 is
  // column 4, so its rest starts at column 5.
  const auto column = static_cast<Int>(at - cpu_MonitorTyped.begin()) + 2;
  return {std::string(at + 1, cpu_MonitorTyped.end()), column};
}
