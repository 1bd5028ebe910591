#pragma once
// The machinery the instruction handlers share; not part of the subsystem's
// interface. Handlers are templates over the bus (one decode table per bus, so
// that the fast path of every access is inlined) and over the operand size.
#include <array>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "cpu/core.h"
#include "memory/mmu.h"

namespace m68k {

// ---- the handler table ------------------------------------------------------

using Handler = void (*)(cpu_Core& c, uint32_t op);

// '0' and '1' are fixed bits, '-' any bit; blanks are only for reading.
struct OpcodePattern {
  uint16_t mask = 0, match = 0;
  consteval OpcodePattern(const char* bits) {
    for (; *bits; ++bits) {
      if (*bits == ' ') continue;
      mask = static_cast<uint16_t>(mask << 1 | (*bits != '-'));
      match = static_cast<uint16_t>(match << 1 | (*bits == '1'));
    }
  }
  constexpr bool matches(uint32_t word) const { return (word & mask) == match; }
};

// The effective addresses a row accepts in bits 5-0, by the index eaIndex gives.
enum EaBits : uint16_t {
  kEaDn = 1 << 0, kEaAn = 1 << 1, kEaInd = 1 << 2, kEaPostInc = 1 << 3, kEaPreDec = 1 << 4, kEaDisp = 1 << 5,
  kEaIndex = 1 << 6, kEaAbsW = 1 << 7, kEaAbsL = 1 << 8, kEaPcDisp = 1 << 9, kEaPcIndex = 1 << 10, kEaImm = 1 << 11,
  // The manual's classes.
  kEaNone = 0,
  kEaMemAlt = kEaInd | kEaPostInc | kEaPreDec | kEaDisp | kEaIndex | kEaAbsW | kEaAbsL,
  kEaDataAlt = kEaDn | kEaMemAlt,
  kEaAlt = kEaDataAlt | kEaAn,
  kEaData = kEaDataAlt | kEaPcDisp | kEaPcIndex | kEaImm,
  kEaAll = kEaData | kEaAn,
  kEaControl = kEaInd | kEaDisp | kEaIndex | kEaAbsW | kEaAbsL | kEaPcDisp | kEaPcIndex,
  kEaControlAlt = kEaInd | kEaDisp | kEaIndex | kEaAbsW | kEaAbsL,
  kEaMemory = kEaMemAlt | kEaPcDisp | kEaPcIndex | kEaImm,
};

enum ModelBits : uint8_t { kOn68000 = 1, kOn68010 = 2, kOnBoth = 3 };

// Handlers by the effective address in bits 5-0 (the index eaIndex gives):
// the operand's mode folded into the handler, for the instructions programs
// run most.
using EaHandlers = std::array<Handler, 12>;

// One row of the decode table: the instruction's bit pattern as the manual
// draws it, the effective addresses it takes in bits 5-0 (kEaNone: the bits
// are no address), the models that have it, and its handler, or one handler
// per effective address.
struct OpRow {
  OpcodePattern pattern;
  uint16_t ea;
  uint8_t models;
  Handler handler;
  EaHandlers byEa = {};
};

// make.template operator()<M>() for the effective-address indices 0-11:
//   byEa([]<int M> { return &opTst<B, 2, M>; })
template <class Make, int... M>
constexpr EaHandlers eaHandlers(Make make, std::integer_sequence<int, M...>) {
  return {make.template operator()<M>()...};
}
template <class Make>
constexpr EaHandlers byEa(Make make) {
  return eaHandlers(make, std::make_integer_sequence<int, 12>{});
}

// Index of the effective address in bits 5-0: modes 0-6 as they are, mode 7
// as 7 + register (7 abs.W, 8 abs.L, 9 d16(PC), 10 d8(PC,Xn), 11 #imm, 12-14 none).
constexpr int eaIndex(uint32_t op) {
  const int mode = static_cast<int>((op >> 3) & 7);
  return mode == 7 ? 7 + static_cast<int>(op & 7) : mode;
}

// The handler a row gives a word it takes.
inline Handler rowHandler(const OpRow& row, uint32_t op) {
  if (row.ea != 0) {
    const int index = eaIndex(op);
    if (index < 12 && row.byEa[static_cast<size_t>(index)]) return row.byEa[static_cast<size_t>(index)];
  }
  return row.handler;
}

// A handler's effective-address index: its template argument M when it was
// made for one (M >= 0), else from the word.
template <int M>
constexpr int eaOf(uint32_t op) {
  if constexpr (M >= 0) return M;
  return eaIndex(op);
}

// ---- faults -----------------------------------------------------------------

// A bus or address error: thrown out of the instruction, caught by the run loop.
struct Fault {
  uint32_t address;
  uint32_t pc;  // the PC the group 0 frame holds
  uint16_t ir;  // the instruction register the frame holds
  uint8_t vector;
  bool write;
  bool program;
  bool byte;  // a byte transfer (the 68010's SSW tells it)
};

[[noreturn]] void busError(cpu_Core& c, uint32_t address, bool write, bool program, bool byte = false);
[[noreturn]] void addressError(cpu_Core& c, uint32_t address, bool write, bool program);
// An address error after the processor has moved the next instruction's
// first word into its instruction register.
[[noreturn]] void addressErrorAfterPrefetch(cpu_Core& c, uint32_t address, bool write, uint16_t next);

// Attention bits, tested once per instruction by the run loop.
enum : uint8_t {
  kAttnTrace = 1,      // the instruction just run started with T set: trace before the next
  kAttnInterrupt = 2,  // an interrupt is requested
  kAttnStop = 4,       // the hook answered Stop: end the run
  kAttnStopped = 8,    // STOP: no instructions until an interrupt
  kAttnHalted = 16,
  kAttnWatch = 32,     // breakpoints are set or T is: every instruction is looked at
};

// Sets or clears kAttnWatch by the breakpoints and the trace bit.
void watchFor(cpu_Core& c);

constexpr uint32_t kAddressMask = 0xFFFFFF;

inline bool supervisor(const cpu_Core& c) { return (c.SRHigh & 0x2000) != 0; }

// ---- big-endian words in host memory ---------------------------------------------

[[gnu::always_inline]] inline uint32_t loadBig16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return __builtin_bswap16(v);
}
[[gnu::always_inline]] inline uint32_t loadBig32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}
[[gnu::always_inline]] inline void storeBig16(uint8_t* p, uint32_t v) {
  const uint16_t w = __builtin_bswap16(static_cast<uint16_t>(v));
  std::memcpy(p, &w, 2);
}
[[gnu::always_inline]] inline void storeBig32(uint8_t* p, uint32_t v) {
  const uint32_t w = __builtin_bswap32(v);
  std::memcpy(p, &w, 4);
}

// ---- the two buses ------------------------------------------------------------
// Each answers a value, or a negative number when the bus refuses (the caller
// raises the bus error). Addresses arrive masked to 24 bits and even where the
// access is a word or long. read32/write32 serve only their fast case and
// answer -1/false otherwise, with nothing done: the caller then goes word by word.

struct FlatBus {
  [[gnu::always_inline]] static int64_t read8(const cpu_Core& c, uint32_t a, bool) { return a < c.FlatSize ? c.FlatBytes[a] : -1; }
  [[gnu::always_inline]] static int64_t read16(const cpu_Core& c, uint32_t a, bool) {
    if (a + 1 >= c.FlatSize) return -1;
    return loadBig16(c.FlatBytes + a);
  }
  [[gnu::always_inline]] static int64_t read32(const cpu_Core& c, uint32_t a, bool) {
    if (a + 3 >= c.FlatSize) return -1;
    return loadBig32(c.FlatBytes + a);
  }
  [[gnu::always_inline]] static bool write8(cpu_Core& c, uint32_t a, uint32_t v, bool) {
    if (a >= c.FlatSize) return false;
    c.FlatBytes[a] = static_cast<uint8_t>(v);
    return true;
  }
  [[gnu::always_inline]] static bool write16(cpu_Core& c, uint32_t a, uint32_t v, bool) {
    if (a + 1 >= c.FlatSize) return false;
    storeBig16(c.FlatBytes + a, v);
    return true;
  }
  [[gnu::always_inline]] static bool write32(cpu_Core& c, uint32_t a, uint32_t v, bool) {
    if (a + 3 >= c.FlatSize) return false;
    storeBig32(c.FlatBytes + a, v);
    return true;
  }
  // A read-modify-write finds its operand for each access: a bounds test is
  // all it costs.
  static constexpr bool kReadWriteShared = false;
  static uint8_t* directReadWrite(cpu_Core&, uint32_t, bool, uint32_t) { return nullptr; }
  static constexpr uint32_t kInvert = 0;
  // The instruction stream reads the whole RAM directly.
  static constexpr uint32_t kFetchInvert = 0;
  static void fetchWindow(cpu_Core& c, uint32_t, bool) {
    c.FetchBytes = c.FlatBytes;
    c.FetchStart = 0;
    c.FetchSize = c.FlatSize;
  }
};

// What the memory manager's bus needs of its state, read once per run (and
// again after every access that took the general way, which may have created
// main memory): the page table, main memory and the page size.
struct MmuView {
  const uint32_t* table = nullptr;
  uint8_t* bytes = nullptr;  // main memory, each byte inverted
  uint64_t size = 0;
  uint32_t bits = 8;
  uint32_t mask = 0xFF;
};
extern MmuView mmuView;
void refreshMmuView();

struct MmuBus {
  // Main memory behind address a for span + 1 bytes inside one page, when the
  // page is main memory and grants right; null otherwise. The test is the one
  // mmu_GetByte's own fast path makes, so the answers are the same.
  [[gnu::always_inline]] static uint8_t* direct(uint32_t a, uint32_t right, uint32_t span) {
    const MmuView& v = mmuView;
    const uint32_t entry = v.table[static_cast<uint64_t>(a) >> v.bits];
    const uint64_t p = static_cast<uint64_t>(entry >> 8) << v.bits | (a & v.mask);
    if ((entry & (7 | right)) != (mmu_KindCpu | right) || p + span >= v.size || (a & v.mask) > v.mask - span)
      return nullptr;
    return v.bytes + p;
  }
  static uint32_t readRight(bool super) { return super ? 0x80 : 0x20; }
  static uint32_t writeRight(bool super) { return super ? 0x40 : 0x10; }
  static int64_t slowRead8(uint32_t a, bool super);
  static int64_t slowRead16(uint32_t a, bool super);
  static bool slowWrite8(uint32_t a, uint32_t v, bool super);
  static bool slowWrite16(uint32_t a, uint32_t v, bool super);

  [[gnu::always_inline]] static int64_t read8(const cpu_Core&, uint32_t a, bool super) {
    if (const uint8_t* p = direct(a, readRight(super), 0)) [[likely]]
      return p[0] ^ 0xFF;
    return slowRead8(a, super);
  }
  [[gnu::always_inline]] static int64_t read16(const cpu_Core&, uint32_t a, bool super) {
    if (const uint8_t* p = direct(a, readRight(super), 1)) [[likely]]
      return loadBig16(p) ^ 0xFFFF;
    return slowRead16(a, super);
  }
  [[gnu::always_inline]] static int64_t read32(const cpu_Core&, uint32_t a, bool super) {
    if (const uint8_t* p = direct(a, readRight(super), 3)) [[likely]]
      return ~loadBig32(p);
    return -1;
  }
  [[gnu::always_inline]] static bool write8(cpu_Core&, uint32_t a, uint32_t v, bool super) {
    if (uint8_t* p = direct(a, writeRight(super), 0)) [[likely]] {
      p[0] = static_cast<uint8_t>(~v);
      return true;
    }
    return slowWrite8(a, v, super);
  }
  [[gnu::always_inline]] static bool write16(cpu_Core&, uint32_t a, uint32_t v, bool super) {
    if (uint8_t* p = direct(a, writeRight(super), 1)) [[likely]] {
      storeBig16(p, ~v);
      return true;
    }
    return slowWrite16(a, v, super);
  }
  [[gnu::always_inline]] static bool write32(cpu_Core&, uint32_t a, uint32_t v, bool super) {
    if (uint8_t* p = direct(a, writeRight(super), 3)) [[likely]] {
      storeBig32(p, ~v);
      return true;
    }
    return false;
  }
  // A read-modify-write of main memory translates its address once.
  static constexpr bool kReadWriteShared = true;
  [[gnu::always_inline]] static uint8_t* directReadWrite(cpu_Core&, uint32_t a, bool super, uint32_t span) {
    return direct(a, readRight(super) | writeRight(super), span);
  }
  static constexpr uint32_t kInvert = 0xFFFFFFFF;  // main memory holds every byte inverted
  // The instruction stream reads the page of main memory it is in directly;
  // other pages go the general way word by word.
  static constexpr uint32_t kFetchInvert = 0xFFFF;
  static void fetchWindow(cpu_Core& c, uint32_t a, bool super);
};

// ---- memory access with the processor's rules ----------------------------------
// Word and long accesses at odd addresses are address errors; a long is two
// word accesses, each masked to 24 bits; a refusal is a bus error. super is
// the access's state (the S bit, or the function code of MOVES).

template <class B>
[[gnu::always_inline]] inline uint32_t readByte(cpu_Core& c, uint32_t addr, bool super, bool program = false) {
  const int64_t v = B::read8(c, addr & kAddressMask, super);
  if (v < 0) [[unlikely]]
    busError(c, addr, false, program, true);
  return static_cast<uint32_t>(v) & 0xFF;
}

template <class B>
[[gnu::always_inline]] inline uint32_t readWord(cpu_Core& c, uint32_t addr, bool super, bool program = false) {
  if (addr & 1) [[unlikely]]
    addressError(c, addr, false, program);
  const int64_t v = B::read16(c, addr & kAddressMask, super);
  if (v < 0) [[unlikely]]
    busError(c, addr, false, program);
  return static_cast<uint32_t>(v);
}

template <class B>
[[gnu::always_inline]] inline uint32_t readLong(cpu_Core& c, uint32_t addr, bool super, bool program = false) {
  if (addr & 1) [[unlikely]]
    addressError(c, addr, false, program);
  const int64_t v = B::read32(c, addr & kAddressMask, super);
  if (v >= 0) [[likely]]
    return static_cast<uint32_t>(v);
  const uint32_t high = readWord<B>(c, addr, super, program);
  return high << 16 | readWord<B>(c, addr + 2, super, program);
}

template <class B>
[[gnu::always_inline]] inline void writeByte(cpu_Core& c, uint32_t addr, uint32_t v, bool super) {
  if (!B::write8(c, addr & kAddressMask, v & 0xFF, super)) [[unlikely]]
    busError(c, addr, true, false, true);
}

template <class B>
[[gnu::always_inline]] inline void writeWord(cpu_Core& c, uint32_t addr, uint32_t v, bool super) {
  if (addr & 1) [[unlikely]]
    addressError(c, addr, true, false);
  if (!B::write16(c, addr & kAddressMask, v & 0xFFFF, super)) [[unlikely]]
    busError(c, addr, true, false);
}

template <class B>
[[gnu::always_inline]] inline void writeLong(cpu_Core& c, uint32_t addr, uint32_t v, bool super) {
  if (addr & 1) [[unlikely]]
    addressError(c, addr, true, false);
  if (B::write32(c, addr & kAddressMask, v, super)) [[likely]]
    return;
  writeWord<B>(c, addr, v >> 16, super);
  writeWord<B>(c, addr + 2, v, super);
}

// Sizes in bytes as template arguments: 1 byte, 2 word, 4 long.
template <int S>
constexpr uint32_t kMask = S == 1 ? 0xFFu : S == 2 ? 0xFFFFu : 0xFFFFFFFFu;

template <class B, int S>
[[gnu::always_inline]] inline uint32_t readMem(cpu_Core& c, uint32_t addr, bool program = false) {
  if constexpr (S == 1) return readByte<B>(c, addr, supervisor(c), program);
  if constexpr (S == 2) return readWord<B>(c, addr, supervisor(c), program);
  if constexpr (S == 4) return readLong<B>(c, addr, supervisor(c), program);
}

template <class B, int S>
[[gnu::always_inline]] inline void writeMem(cpu_Core& c, uint32_t addr, uint32_t v) {
  if constexpr (S == 1) writeByte<B>(c, addr, v, supervisor(c));
  if constexpr (S == 2) writeWord<B>(c, addr, v, supervisor(c));
  if constexpr (S == 4) writeLong<B>(c, addr, v, supervisor(c));
}

// The instruction stream, read through its window; a word outside it takes
// the general way and moves the window there.
template <class B>
[[gnu::always_inline]] inline bool fetchFromWindow(cpu_Core& c, uint32_t pc, uint32_t& v) {
  const uint32_t offset = (pc & kAddressMask) - c.FetchStart;
  if ((pc & 1) || offset + 1 >= c.FetchSize) [[unlikely]]
    return false;
  v = loadBig16(c.FetchBytes + offset) ^ B::kFetchInvert;
  return true;
}

template <class B>
[[gnu::noinline]] uint32_t fetchOutsideWindow(cpu_Core& c, uint32_t pc) {
  const uint32_t v = readWord<B>(c, pc, supervisor(c), true);
  B::fetchWindow(c, pc & kAddressMask, supervisor(c));
  return v;
}

// The opcode: a fault there stacks the address it was fetched from as the PC.
template <class B>
[[gnu::always_inline]] inline uint32_t fetchOpcode(cpu_Core& c) {
  const uint32_t pc = c.PC;
  uint32_t v;
  if (!fetchFromWindow<B>(c, pc, v)) [[unlikely]] {
    c.FaultPC = pc;
    v = fetchOutsideWindow<B>(c, pc);
  }
  c.PC = pc + 2;
  return v;
}

template <class B>
[[gnu::always_inline]] inline uint32_t fetchWord(cpu_Core& c) {
  const uint32_t pc = c.PC;
  uint32_t v;
  if (!fetchFromWindow<B>(c, pc, v)) [[unlikely]]
    v = fetchOutsideWindow<B>(c, pc);
  c.PC = pc + 2;
  return v;
}

template <class B>
[[gnu::always_inline]] inline uint32_t fetchLong(cpu_Core& c) {
  const uint32_t high = fetchWord<B>(c);
  return high << 16 | fetchWord<B>(c);
}

// ---- registers --------------------------------------------------------------

inline uint32_t& D(cpu_Core& c, uint32_t n) { return c.R[n & 7]; }
inline uint32_t& A(cpu_Core& c, uint32_t n) { return c.R[8 + (n & 7)]; }

// Writes the low S bytes of a data register, keeping the rest.
template <int S>
inline void setD(cpu_Core& c, uint32_t n, uint32_t v) {
  uint32_t& r = D(c, n);
  r = (r & ~kMask<S>) | (v & kMask<S>);
}

template <int S>
constexpr int32_t signExtend(uint32_t v) {
  if constexpr (S == 1) return static_cast<int8_t>(v);
  if constexpr (S == 2) return static_cast<int16_t>(v);
  if constexpr (S == 4) return static_cast<int32_t>(v);
}

// (An)+ and -(An) step by the size; by 2 for a byte on A7, which stays even.
template <int S>
constexpr uint32_t addressStep(uint32_t n) {
  return S == 1 && (n & 7) == 7 ? 2 : S;
}

// ---- condition codes --------------------------------------------------------
// N and V in bit 7, C and X in bit 8, Z set when FlagZ is 0: each is one
// assignment of a value the instruction has anyway.

// The value whose bit 7 is the sign of an S-byte result.
template <int S>
constexpr uint32_t signByte(uint64_t r) {
  if constexpr (S == 1) return static_cast<uint32_t>(r);
  if constexpr (S == 2) return static_cast<uint32_t>(r >> 8);
  if constexpr (S == 4) return static_cast<uint32_t>(r >> 24);
}

inline bool flagN(const cpu_Core& c) { return c.FlagN & 0x80; }
inline bool flagZ(const cpu_Core& c) { return c.FlagZ == 0; }
inline bool flagV(const cpu_Core& c) { return c.FlagV & 0x80; }
inline bool flagC(const cpu_Core& c) { return c.FlagC & 0x100; }
inline uint32_t flagX(const cpu_Core& c) { return (c.FlagX >> 8) & 1; }

template <int S>
inline void setLogicFlags(cpu_Core& c, uint32_t r) {
  c.FlagN = signByte<S>(r);
  c.FlagZ = r & kMask<S>;
  c.FlagV = 0;
  c.FlagC = 0;
}

// d + s.
template <int S>
inline uint32_t addWithFlags(cpu_Core& c, uint32_t s, uint32_t d) {
  const uint64_t r = static_cast<uint64_t>(s & kMask<S>) + (d & kMask<S>);
  c.FlagN = signByte<S>(r);
  c.FlagV = signByte<S>((s ^ r) & (d ^ r));
  c.FlagX = c.FlagC = S == 1 ? static_cast<uint32_t>(r) : static_cast<uint32_t>(r >> (8 * S - 8));
  c.FlagZ = static_cast<uint32_t>(r) & kMask<S>;
  return static_cast<uint32_t>(r) & kMask<S>;
}

// d - s.
template <int S>
inline uint32_t subWithFlags(cpu_Core& c, uint32_t s, uint32_t d) {
  const uint64_t r = static_cast<uint64_t>(d & kMask<S>) - (s & kMask<S>);
  c.FlagN = signByte<S>(r);
  c.FlagV = signByte<S>((s ^ d) & (r ^ d));
  c.FlagX = c.FlagC = S == 1 ? static_cast<uint32_t>(r) : static_cast<uint32_t>(r >> (8 * S - 8));
  c.FlagZ = static_cast<uint32_t>(r) & kMask<S>;
  return static_cast<uint32_t>(r) & kMask<S>;
}

template <int S>
inline void compareFlags(cpu_Core& c, uint32_t s, uint32_t d) {
  const uint64_t r = static_cast<uint64_t>(d & kMask<S>) - (s & kMask<S>);
  c.FlagN = signByte<S>(r);
  c.FlagV = signByte<S>((s ^ d) & (r ^ d));
  c.FlagC = S == 1 ? static_cast<uint32_t>(r) : static_cast<uint32_t>(r >> (8 * S - 8));
  c.FlagZ = static_cast<uint32_t>(r) & kMask<S>;
}

// d + s + X; Z is only cleared, so that a chain of them tests the whole number.
template <int S>
inline uint32_t addxWithFlags(cpu_Core& c, uint32_t s, uint32_t d) {
  const uint64_t r = static_cast<uint64_t>(s & kMask<S>) + (d & kMask<S>) + flagX(c);
  c.FlagN = signByte<S>(r);
  c.FlagV = signByte<S>((s ^ r) & (d ^ r));
  c.FlagX = c.FlagC = S == 1 ? static_cast<uint32_t>(r) : static_cast<uint32_t>(r >> (8 * S - 8));
  c.FlagZ |= static_cast<uint32_t>(r) & kMask<S>;
  return static_cast<uint32_t>(r) & kMask<S>;
}

// d - s - X.
template <int S>
inline uint32_t subxWithFlags(cpu_Core& c, uint32_t s, uint32_t d) {
  const uint64_t r = static_cast<uint64_t>(d & kMask<S>) - (s & kMask<S>) - flagX(c);
  c.FlagN = signByte<S>(r);
  c.FlagV = signByte<S>((s ^ d) & (r ^ d));
  c.FlagX = c.FlagC = S == 1 ? static_cast<uint32_t>(r) : static_cast<uint32_t>(r >> (8 * S - 8));
  c.FlagZ |= static_cast<uint32_t>(r) & kMask<S>;
  return static_cast<uint32_t>(r) & kMask<S>;
}

// The two-operand operations of the ALU rows: d op s, with their flags.
enum class Alu { Add, Sub, Cmp, And, Or, Eor };

template <Alu Op, int S>
inline uint32_t alu(cpu_Core& c, uint32_t s, uint32_t d) {
  if constexpr (Op == Alu::Add) return addWithFlags<S>(c, s, d);
  if constexpr (Op == Alu::Sub) return subWithFlags<S>(c, s, d);
  if constexpr (Op == Alu::Cmp) {
    compareFlags<S>(c, s, d);
    return d;
  }
  uint32_t r = 0;
  if constexpr (Op == Alu::And) r = d & s;
  if constexpr (Op == Alu::Or) r = d | s;
  if constexpr (Op == Alu::Eor) r = d ^ s;
  setLogicFlags<S>(c, r);
  return r & kMask<S>;
}

// The condition of Bcc, DBcc and Scc, bits 11-8.
inline bool condition(const cpu_Core& c, uint32_t cc) {
  switch (cc & 15) {
    case 0: return true;
    case 1: return false;
    case 2: return !flagC(c) && !flagZ(c);               // HI
    case 3: return flagC(c) || flagZ(c);                 // LS
    case 4: return !flagC(c);                            // CC
    case 5: return flagC(c);                             // CS
    case 6: return !flagZ(c);                            // NE
    case 7: return flagZ(c);                             // EQ
    case 8: return !flagV(c);                            // VC
    case 9: return flagV(c);                             // VS
    case 10: return !flagN(c);                           // PL
    case 11: return flagN(c);                            // MI
    case 12: return flagN(c) == flagV(c);                // GE
    case 13: return flagN(c) != flagV(c);                // LT
    case 14: return flagN(c) == flagV(c) && !flagZ(c);   // GT
    default: return flagN(c) != flagV(c) || flagZ(c);    // LE
  }
}

// ---- status register and exceptions (cpu/core.cpp) -----------------------------

uint16_t statusRegister(const cpu_Core& c);
// Sets SR as the model keeps it, swapping the stack pointers when S changes.
void setStatusRegister(cpu_Core& c, uint32_t sr);
inline void setCcr(cpu_Core& c, uint32_t ccr) {
  c.FlagX = (ccr & 0x10) << 4;
  c.FlagN = (ccr & 0x08) << 4;
  c.FlagZ = !(ccr & 0x04);
  c.FlagV = (ccr & 0x02) << 6;
  c.FlagC = (ccr & 0x01) << 8;
}

// Group 1 and 2 exceptions raised by an instruction: the hook is asked, then
// the frame stacked with returnPC. A handler returns right after it.
template <class B>
void raiseException(cpu_Core& c, uint8_t vector, uint32_t returnPC);

// Illegal, line A/F and privilege violation: the frame holds the instruction itself.
template <class B>
inline void raiseAtInstruction(cpu_Core& c, uint8_t vector) {
  raiseException<B>(c, vector, c.InstructionStart);
}

// ---- effective addresses ------------------------------------------------------

// d8(base,Xn) from the brief extension word at PC.
template <class B>
[[gnu::always_inline]] inline uint32_t indexedAddress(cpu_Core& c, uint32_t base) {
  const uint32_t ext = fetchWord<B>(c);
  const uint32_t xn = c.R[ext >> 12];
  const uint32_t index = (ext & 0x800) ? xn : static_cast<uint32_t>(static_cast<int16_t>(xn));
  return base + static_cast<uint32_t>(static_cast<int8_t>(ext)) + index;
}

// The address of a memory operand (indices 2-10). (An)+ and -(An) step the
// register at once: an address error finds it stepped, except a long at an
// odd (An)+, which faults before the step.
//
// It also notes the PC that a bus or address error of the operand's first
// access stacks. The 68000 stacks no fixed position: with the displacement
// and index modes it is the extension word's own address, with -(An) of a
// byte or word one word past the PC, otherwise the PC after the extension
// words.
template <class B, int S>
[[gnu::always_inline]] inline uint32_t eaAddress(cpu_Core& c, int index, uint32_t reg, bool write) {
  switch (index) {
    case 2:
      c.FaultPC = c.PC;
      return A(c, reg);
    case 3: {
      c.FaultPC = c.PC;
      const uint32_t a = A(c, reg);
      if (S == 4 && (a & 1)) addressError(c, a, write, false);
      A(c, reg) = a + addressStep<S>(reg);
      return a;
    }
    case 4:
      c.FaultPC = S == 4 ? c.PC : c.PC + 2;
      return A(c, reg) -= addressStep<S>(reg);
    case 5: {
      c.FaultPC = c.PC;
      const uint32_t base = A(c, reg);
      return base + static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
    }
    case 6:
      c.FaultPC = c.PC;
      return indexedAddress<B>(c, A(c, reg));
    case 7: {
      const auto a = static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
      c.FaultPC = c.PC;
      return a;
    }
    case 8: {
      const uint32_t a = fetchLong<B>(c);
      c.FaultPC = c.PC;
      return a;
    }
    case 9: {
      const uint32_t base = c.PC;
      c.FaultPC = base;
      return base + static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
    }
    default:
      c.FaultPC = c.PC;
      return indexedAddress<B>(c, c.PC);
  }
}

// The immediate operand of size S (a byte is the low half of its word).
template <class B, int S>
[[gnu::always_inline]] inline uint32_t immediate(cpu_Core& c) {
  if constexpr (S == 4) return fetchLong<B>(c);
  if constexpr (S == 2) return fetchWord<B>(c);
  if constexpr (S == 1) return fetchWord<B>(c) & 0xFF;
}

// A source operand of any kind.
template <class B, int S>
[[gnu::always_inline]] inline uint32_t readEa(cpu_Core& c, int index, uint32_t reg) {
  switch (index) {
    case 0:
      return D(c, reg) & kMask<S>;
    case 1:
      return A(c, reg) & kMask<S>;
    case 11:
      return immediate<B, S>(c);
    default: {
      const uint32_t a = eaAddress<B, S>(c, index, reg, false);
      return readMem<B, S>(c, a, index >= 9);
    }
  }
}

// A destination written without being read first (Dn or memory).
template <class B, int S>
[[gnu::always_inline]] inline void writeEa(cpu_Core& c, int index, uint32_t reg, uint32_t v) {
  if (index == 0) {
    setD<S>(c, reg, v);
    return;
  }
  const uint32_t a = eaAddress<B, S>(c, index, reg, true);
  writeMem<B, S>(c, a, v);
}

// A read-modify-write operand: Dn, or memory whose address the write uses again.
template <class B, int S>
// Where the bus lets both the read and the write reach its bytes directly,
// the operand is found once.
struct RmwOperand {
  int index;
  uint32_t reg;
  uint32_t address = 0;
  uint8_t* bytes = nullptr;

  [[gnu::always_inline]] uint32_t read(cpu_Core& c) {
    if (index == 0) return D(c, reg) & kMask<S>;
    address = eaAddress<B, S>(c, index, reg, false);
    if (B::kReadWriteShared && (S == 1 || !(address & 1))) {
      bytes = B::directReadWrite(c, address & kAddressMask, supervisor(c), S - 1);
      if (bytes) [[likely]] {
        if constexpr (S == 1) return (bytes[0] ^ B::kInvert) & 0xFF;
        if constexpr (S == 2) return (loadBig16(bytes) ^ B::kInvert) & 0xFFFF;
        if constexpr (S == 4) return loadBig32(bytes) ^ B::kInvert;
      }
    }
    return readMem<B, S>(c, address);
  }
  [[gnu::always_inline]] void write(cpu_Core& c, uint32_t v) {
    if (index == 0) {
      setD<S>(c, reg, v);
    } else if (bytes) [[likely]] {
      if constexpr (S == 1) bytes[0] = static_cast<uint8_t>(v ^ B::kInvert);
      if constexpr (S == 2) storeBig16(bytes, v ^ B::kInvert);
      if constexpr (S == 4) storeBig32(bytes, v ^ B::kInvert);
    } else {
      writeMem<B, S>(c, address, v);
    }
  }
};

// Pushes and pulls on the active stack.
template <class B>
[[gnu::always_inline]] inline void pushWord(cpu_Core& c, uint32_t v) {
  c.R[15] -= 2;
  writeWord<B>(c, c.R[15], v, supervisor(c));
}
template <class B>
[[gnu::always_inline]] inline void pushLong(cpu_Core& c, uint32_t v) {
  c.R[15] -= 4;
  writeLong<B>(c, c.R[15], v, supervisor(c));
}
template <class B>
[[gnu::always_inline]] inline uint32_t pullWord(cpu_Core& c) {
  const uint32_t v = readWord<B>(c, c.R[15], supervisor(c));
  c.R[15] += 2;
  return v;
}
template <class B>
[[gnu::always_inline]] inline uint32_t pullLong(cpu_Core& c) {
  const uint32_t v = readLong<B>(c, c.R[15], supervisor(c));
  c.R[15] += 4;
  return v;
}

// A jump: the new PC takes effect, and the processor fetches there at once:
// an odd one is an address error of the jumping instruction.
inline void jump(cpu_Core& c, uint32_t target) {
  if (target & 1) [[unlikely]]
    addressError(c, target, false, true);
  c.PC = target;
}

// ---- the rows of each group (cpu/ops_*.cpp) --------------------------------------

struct RowList {
  const OpRow* rows;
  int count;
};

template <class B> RowList dataRows();     // bit operations, MOVEP, immediates, MOVE
template <class B> RowList aluRows();      // ADD, SUB, CMP, AND, OR, EOR, MUL, DIV, BCD, X forms
template <class B> RowList shiftRows();    // shifts and rotates
template <class B> RowList systemRows();   // group 4 and the branches, traps, SR, 68010 additions

// The decode table of bus B for a model, filled on first use (cpu/decode.cpp).
template <class B>
const Handler* decodeTable(cpu_Model model);

// Every row of bus B, in the order of the groups.
template <class B>
std::vector<OpRow> allRows();

// The handler of words that no row takes.
template <class B>
void illegalInstruction(cpu_Core& c, uint32_t op);

}  // namespace m68k
