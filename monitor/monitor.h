#pragma once
// The monitor's command interpreter, calculator and memory commands.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "memory/mmu.h"
#include "util/types.h"

// The processor the monitor works for: the 68000 memory model, and dumps
// with ten-digit (40-bit) addresses.
constexpr uint8_t cpu_MonitorCpu = mmu_Cpu68000;

// Interpreter registers; -1 means "no value".
extern Int cpu_MonitorParam1;    // value being typed; right operand; range end
extern Int cpu_MonitorParam2;    // range start; left operand and result
extern Int cpu_MonitorParam3;    // value before "<"
extern Int cpu_MonitorParam3Digits;  // hex digits typed into it
extern Int cpu_MonitorDigits;    // hex digits typed into cpu_MonitorParam1
extern Int cpu_MonitorOperator;  // pending operator character
extern bool cpu_MonitorCalcMode;
extern bool cpu_MonitorStoreMode;
extern Int cpu_MonitorLineLength;
extern Int cpu_MonitorChar;
extern Int cpu_MonitorAdr;      // survives from line to line
extern Int cpu_Monitor_SetAdr;  // survives from line to line
// What one line shows: text plus the control bytes Bell, ClearWindow, NewLine,
// Normal, Inverse and Reverse (terminal/control.h).
extern Bytes cpu_MonitorOutput;

// A single dump, listing, move, verify or search covers at most this many
// addresses; more would exhaust memory or never return.
constexpr uint64_t cpu_MonitorMaxRange = uint64_t{1} << 24;
// The bound cpu_MonitorRangeRefused applies: cpu_MonitorMaxRange, lowered
// only where a great many commands must each end quickly (the fuzz harness,
// which would otherwise spend seconds on one move over 16 MiB).
extern uint64_t cpu_MonitorRangeLimit;

// Where output goes while a long command runs (the window's printing, batch
// mode's standard output): the sink takes the bytes gathered so far and
// answers false when the user stopped the output (Ctrl-C), which ends the
// command as well. Without a sink all output stays in cpu_MonitorOutput.
extern std::function<bool(const Bytes&)> cpu_MonitorOutputSink;
// How much output a long command gathers before handing it on.
constexpr size_t cpu_MonitorOutputPiece = 64 * 1024;
// Hands cpu_MonitorOutput to the sink once it holds a piece (with force:
// whatever it holds). False once the output of this line was stopped.
bool cpu_MonitorOutputFlow(bool force = false);

// Called before a command uses the monitor's window itself (a file
// selector drawn over it), so that output someone holds back for the
// window is printed first.
extern std::function<void()> cpu_MonitorScreenUse;

// The line being interpreted (prepared: blanks squashed, CR at the end) and
// the index of the byte the walk takes next. A handler that reads the
// characters after its own (a register's name after "'") moves it on.
extern Bytes cpu_MonitorLine;
extern Int cpu_MonitorNext;
// The line as it was typed, blanks and all.
extern Bytes cpu_MonitorTyped;

// For a command that reads the rest of its line as its own text (an
// instruction, a pattern): that rest as typed, after the command's
// character, and the column of the line (from 1) where it begins. The walk
// goes on at the line's end.
struct cpu_MonitorRest {
  std::string Text;
  Int Column = 0;
};
cpu_MonitorRest cpu_MonitorTakeRest();

// Interprets one line and leaves what it shows in cpu_MonitorOutput.
void cpu_Monitor(const Bytes& line);

// Handlers of the dispatch.
void cpu_Monitor_20();
void cpu_Monitor_3A();
void cpu_Monitor_3C();
void cpu_Monitor_46();
void cpu_MonitorCalc();
void cpu_MonitorMove();
void cpu_MonitorVerify();
void cpu_MonitorSearch();
void cpu_MonitorList();
void cpu_MonitorError();
// "value<start.end" and "Z" fills the range with the value, in as many bytes
// as ":" would store it, repeated. "start.end" and "J" lists where the bytes
// after it begin in the range: hex bytes, "??" for any byte, text in double
// quotes. "!" assembles the rest of the line at the value
// before it (else at the address), writes it and shows its listing line.
void cpu_MonitorFill();
void cpu_MonitorHunt();
void cpu_MonitorAssemble();

// The bytes ":" stores for a value of that many typed digits, handed to
// take one by one: most significant first, as many as the value needs,
// leading zeros typed kept. The digits are taken in pairs from the front, so
// an odd count of them ends in a byte of one digit ("012" is 01 02).
template <class Take>
void cpu_MonitorForValueBytes(Int value, Int digits, Take take) {
  const auto v = static_cast<uint64_t>(value);
  Int needed = 1;  // hex digits of the value, at least one
  while (needed < 16 && (v >> (4 * needed)) != 0) ++needed;
  const Int count = std::max(needed + needed % 2, digits);
  const auto digit = [&](Int i) -> unsigned {  // from the front, of count
    const Int shift = 4 * (count - 1 - i);
    return shift < 64 ? static_cast<unsigned>(v >> shift) & 15 : 0;
  };
  for (Int i = 0; i < count; i += 2)
    take(static_cast<uint8_t>(i + 1 < count ? digit(i) * 16 + digit(i + 1) : digit(i)));
}
Bytes cpu_MonitorValueBytes(Int value, Int digits);

// Resets the value being typed and both modes.
void cpu_MonitorCommonReset();
// Appends 13, "*** Range too large" and the bell, and answers true, when
// start..end (inclusive, end >= start) holds more than cpu_MonitorRangeLimit
// addresses.
bool cpu_MonitorRangeRefused(Int start, Int end);

Int cpu_MonitorOperate(Int left, Int op, Int right);
// The parts of cpu_Monitor_20 and cpu_Monitor_46 that complete a pending expression.
void cpu_MonitorCompleteAtBlank();
void cpu_MonitorCompleteAtPoint();

Bytes cpu_MonitorDump(Int start, Int end, uint8_t cpu);
Bytes cpu_MonitorDumpLine(Int address, Int count, Int width, uint8_t cpu);
// Appending forms of the two above, for the commands' own buffers.
void cpu_MonitorDumpInto(Bytes& out, Int start, Int end, uint8_t cpu);
void cpu_MonitorDumpLineInto(Bytes& out, Int address, Int count, Int width, uint8_t cpu);

// The file commands: "w" saves a range as a binary file, "h" as a hex-text
// file, "r" loads either kind, told apart by their content. The file is
// chosen with the selector over the monitor's window.
void cpu_Monitor_17(uint8_t cpu);
void cpu_Monitor_57(const std::string& cpuText, uint8_t cpu);
// Loads at the value typed before it, else at a pending range start
// ("1000.r" is "1000r"), else where the file says; the range start stays.
void cpu_LoadBinary(uint8_t cpu);
// Each answers the file name written, or "" when nothing was written: no
// name, a failed write, or a range "w" does not save (outside the first
// 16 MB) or "h" does not save (more than cpu_MonitorMaxRange bytes).
std::string cpu_SaveBinary(const std::string& path, Int start, Int count, uint8_t cpu);
std::string cpu_SaveBinHex(const std::string& path, Int start, Int count, const std::string& cpuText, uint8_t cpu);
// "U" saves a range as S-records, the PC as their entry. Answers as the two
// above; "" also for a range past FFFFFFFF.
void cpu_MonitorSaveSRecords(uint8_t cpu);
std::string cpu_SaveSRecords(const std::string& path, Int start, Int count, uint32_t entry, uint8_t cpu);

// "y" switches the printer echo (toggles; "0y" off, "1y" on): while it is
// on, the typed lines with their prompt and all they show go to the virtual
// printer as text as well. "2y" saves the printer's page through the save
// panel (in batch mode the next input line; an empty one cancels).
void cpu_MonitorPrinter();
// Interprets a line typed after the prompt ":" and hands all it shows to
// cpu_MonitorOutputSink, the rest when the line ends; copies the line and its
// output, piece by piece, to the printer while the echo is on. The window
// and batch mode run their lines through it.
void cpu_MonitorTypedLine(const std::string& line);
// Text the window shows apart from the output (a line a running program
// reads, echoed by the line editor): copied to the printer while the echo is on.
void cpu_MonitorEchoTyped(const std::string& text);

// What a load did; a failure has no name and a start and end of -1, except
// that invalid data in a hex-text file keeps the start, and a damaged record
// or ELF file the typed start or else the lowest address it wrote.
struct cpu_LoadResult {
  std::string Name;
  Int Start = -1;
  Int End = -1;  // the last address written; Start - 1 when none
  std::string Cpu;  // the cpu text of a hex-text file
  Int Entry = -1;   // where the monitor goes on: the entry point the file names, else Start
  // An S-record, Intel HEX or ELF file that put no byte into memory (none
  // in the file, or none where memory takes it): End is Start - 1, Start
  // the typed start, else the image's lowest address, else its entry point.
  // Hex-text and binary loads keep their own figures and never set it.
  bool NothingWritten = false;
};
// Loads a hex-text file, an S-record, Intel HEX or ELF file, or else a
// binary file, told apart by the content of its first 64 KiB: a record file
// by the shape of its first line that is neither blank nor a comment, an
// ELF file by its magic (one for another machine, class or byte order is
// refused, not loaded as bytes). Without a requested start (-1) each lands
// where the file says, a binary file at 1000; a requested start moves the
// whole image so that its lowest address lands there. Bytes that would land outside the virtual space are not
// written; in hex-text and binary files they still count. The ends an
// S-record, Intel HEX or ELF load reports are the lowest and highest
// address it wrote. Replaces cpu_MonitorSymbols with the ELF file's
// symbols. A load that cannot get the memory it needs fails with a message.
cpu_LoadResult cpu_LoadFile(const std::string& path, Int requested, uint8_t cpu);

// The function and object names of an ELF file by address, one an address
// (the first the file gives): the names one after another in one buffer,
// and an array of addresses and name places sorted by address.
class cpu_MonitorSymbolTable {
 public:
  // Far more than any 68000 program has; a file with more loses the rest.
  static constexpr size_t MaxSymbols = size_t{1} << 20;
  static constexpr size_t MaxNameBytes = size_t{16} << 20;  // with a NUL after each name

  // Takes a name for an address; false, taking nothing, where either bound
  // would be passed (names counted as given, before seal drops the later
  // names of an address).
  bool add(uint32_t address, std::string_view name);
  // Makes what was added findable: sorts, keeps the first name added for
  // each address and gives the memory of the others back.
  void seal();
  // The name of an address; empty when it has none.
  std::string_view find(Int address) const;
  void clear();
  size_t size() const { return entries_.size(); }
  // What the table holds in memory.
  size_t heldBytes() const { return entries_.capacity() * sizeof(Entry) + names_.capacity(); }

 private:
  struct Entry {
    uint32_t address;
    uint32_t name;  // where the name begins in names_
  };
  std::vector<Entry> entries_;
  std::string names_;
};
// The names of the last ELF file loaded; the listing shows them as labels.
extern cpu_MonitorSymbolTable cpu_MonitorSymbols;

std::string cpu_MonitorHelp();
// The second page of help, for "#".
std::string cpu_MonitorMoreHelp();
std::string cpu_MonitorReport(const std::string& prefix);
