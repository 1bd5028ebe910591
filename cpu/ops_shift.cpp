// Group E: shifts and rotates of a data register (by 1-8 or by a register
// modulo 64) and of a memory word (by one).
#include "cpu/exec.h"

namespace m68k {

namespace {

enum class Shift { Arithmetic, Logical, RotateExtend, Rotate };

// Shifts the S-byte value v by n (0-63), setting the flags.
template <int S, Shift K, bool Left>
uint32_t shift(cpu_Core& c, uint32_t v, uint32_t n) {
  constexpr uint32_t bits = 8 * S;
  constexpr uint64_t mask = kMask<S>;
  const uint64_t wide = v;
  uint64_t r = wide;
  c.FlagV = 0;
  if constexpr (K == Shift::Arithmetic || K == Shift::Logical) {
    if (n == 0) {
      c.FlagC = 0;
    } else {
      uint32_t carry;
      if constexpr (Left) {
        carry = static_cast<uint32_t>((wide << n) >> bits) & 1;
        r = (wide << n) & mask;
        if constexpr (K == Shift::Arithmetic) {
          // V: the sign changed at some moment, i.e. the bits that pass
          // through the top are not all alike.
          bool changed = v != 0;
          if (n < bits) {
            const uint64_t top = ((uint64_t{1} << (n + 1)) - 1) << (bits - 1 - n);
            changed = (wide & top) != 0 && (wide & top) != top;
          }
          c.FlagV = changed ? 0x80 : 0;
        }
      } else if constexpr (K == Shift::Logical) {
        carry = static_cast<uint32_t>(wide >> (n - 1)) & 1;
        r = wide >> n;
      } else {
        const int64_t signedValue = signExtend<S>(v);
        carry = static_cast<uint32_t>(signedValue >> (n - 1)) & 1;
        r = static_cast<uint64_t>(signedValue >> n) & mask;
      }
      c.FlagX = c.FlagC = carry << 8;
    }
  } else if constexpr (K == Shift::Rotate) {
    if (n == 0) {
      c.FlagC = 0;
    } else {
      const uint32_t k = n % bits;
      if (k) r = (Left ? (wide << k | wide >> (bits - k)) : (wide >> k | wide << (bits - k))) & mask;
      c.FlagC = static_cast<uint32_t>(Left ? r & 1 : r >> (bits - 1)) << 8;
    }
  } else {
    // Through X: a rotation of bits + 1 bits with X on top.
    const uint32_t k = n % (bits + 1);
    if (k) {
      constexpr uint64_t wideMask = (uint64_t{1} << (bits + 1)) - 1;
      const uint64_t w = static_cast<uint64_t>(flagX(c)) << bits | wide;
      const uint64_t turned = (Left ? (w << k | w >> (bits + 1 - k)) : (w >> k | w << (bits + 1 - k))) & wideMask;
      c.FlagX = static_cast<uint32_t>(turned >> bits) << 8;
      r = turned & mask;
    }
    c.FlagC = c.FlagX;
  }
  c.FlagN = signByte<S>(r);
  c.FlagZ = static_cast<uint32_t>(r);
  return static_cast<uint32_t>(r);
}

// Bits 11-9: the count 1-8 (0 standing for 8), or with bit 5 set the data
// register that holds it.
template <class B, int S, Shift K, bool Left>
void opShiftRegister(cpu_Core& c, uint32_t op) {
  const uint32_t n = (op & 0x20) ? D(c, op >> 9) & 63 : (((op >> 9) - 1) & 7) + 1;
  setD<S>(c, op, shift<S, K, Left>(c, D(c, op) & kMask<S>, n));
}

template <class B, Shift K, bool Left>
void opShiftMemory(cpu_Core& c, uint32_t op) {
  RmwOperand<B, 2> dst{eaIndex(op), op & 7};
  const uint32_t v = dst.read(c);
  dst.write(c, shift<2, K, Left>(c, v, 1));
}

constexpr Shift AS = Shift::Arithmetic, LS = Shift::Logical, ROX = Shift::RotateExtend, RO = Shift::Rotate;

template <class B>
constexpr OpRow kRows[] = {
    // Registers: bits 11-9 count or register, 8 left, 7-6 size, 5 count in a
    // register, 4-3 kind, 2-0 the register shifted.
    {"1110 ---0 00-0 0---", kEaNone, kOnBoth, opShiftRegister<B, 1, AS, false>},  // ASR
    {"1110 ---0 01-0 0---", kEaNone, kOnBoth, opShiftRegister<B, 2, AS, false>},
    {"1110 ---0 10-0 0---", kEaNone, kOnBoth, opShiftRegister<B, 4, AS, false>},
    {"1110 ---1 00-0 0---", kEaNone, kOnBoth, opShiftRegister<B, 1, AS, true>},  // ASL
    {"1110 ---1 01-0 0---", kEaNone, kOnBoth, opShiftRegister<B, 2, AS, true>},
    {"1110 ---1 10-0 0---", kEaNone, kOnBoth, opShiftRegister<B, 4, AS, true>},
    {"1110 ---0 00-0 1---", kEaNone, kOnBoth, opShiftRegister<B, 1, LS, false>},  // LSR
    {"1110 ---0 01-0 1---", kEaNone, kOnBoth, opShiftRegister<B, 2, LS, false>},
    {"1110 ---0 10-0 1---", kEaNone, kOnBoth, opShiftRegister<B, 4, LS, false>},
    {"1110 ---1 00-0 1---", kEaNone, kOnBoth, opShiftRegister<B, 1, LS, true>},  // LSL
    {"1110 ---1 01-0 1---", kEaNone, kOnBoth, opShiftRegister<B, 2, LS, true>},
    {"1110 ---1 10-0 1---", kEaNone, kOnBoth, opShiftRegister<B, 4, LS, true>},
    {"1110 ---0 00-1 0---", kEaNone, kOnBoth, opShiftRegister<B, 1, ROX, false>},  // ROXR
    {"1110 ---0 01-1 0---", kEaNone, kOnBoth, opShiftRegister<B, 2, ROX, false>},
    {"1110 ---0 10-1 0---", kEaNone, kOnBoth, opShiftRegister<B, 4, ROX, false>},
    {"1110 ---1 00-1 0---", kEaNone, kOnBoth, opShiftRegister<B, 1, ROX, true>},  // ROXL
    {"1110 ---1 01-1 0---", kEaNone, kOnBoth, opShiftRegister<B, 2, ROX, true>},
    {"1110 ---1 10-1 0---", kEaNone, kOnBoth, opShiftRegister<B, 4, ROX, true>},
    {"1110 ---0 00-1 1---", kEaNone, kOnBoth, opShiftRegister<B, 1, RO, false>},  // ROR
    {"1110 ---0 01-1 1---", kEaNone, kOnBoth, opShiftRegister<B, 2, RO, false>},
    {"1110 ---0 10-1 1---", kEaNone, kOnBoth, opShiftRegister<B, 4, RO, false>},
    {"1110 ---1 00-1 1---", kEaNone, kOnBoth, opShiftRegister<B, 1, RO, true>},  // ROL
    {"1110 ---1 01-1 1---", kEaNone, kOnBoth, opShiftRegister<B, 2, RO, true>},
    {"1110 ---1 10-1 1---", kEaNone, kOnBoth, opShiftRegister<B, 4, RO, true>},
    // A memory word by one.
    {"1110 0000 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, AS, false>},   // ASR
    {"1110 0001 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, AS, true>},    // ASL
    {"1110 0010 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, LS, false>},   // LSR
    {"1110 0011 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, LS, true>},    // LSL
    {"1110 0100 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, ROX, false>},  // ROXR
    {"1110 0101 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, ROX, true>},   // ROXL
    {"1110 0110 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, RO, false>},   // ROR
    {"1110 0111 11-- ----", kEaMemAlt, kOnBoth, opShiftMemory<B, RO, true>},    // ROL
};

}  // namespace

template <class B>
RowList shiftRows() {
  return {kRows<B>, static_cast<int>(std::size(kRows<B>))};
}

template RowList shiftRows<FlatBus>();
template RowList shiftRows<MmuBus>();

}  // namespace m68k
