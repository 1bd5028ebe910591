// Arithmetic and logic: ADD, SUB, CMP, AND, OR, EOR in both directions, the
// address, quick and extended forms, multiply and divide, decimal arithmetic,
// and the one-operand operations of group 4.
#include "cpu/exec.h"

namespace m68k {

namespace {

// <ea> op Dn -> Dn.
template <class B, int S, Alu Op, int M = -1>
void opToRegister(cpu_Core& c, uint32_t op) {
  // The source operand is read first; bits 2-0 of op give its register and bits 11-9 name Dn,
  // which is always the destination here.
  const uint32_t s = readEa<B, S>(c, eaOf<M>(op), op & 7);
  // The source goes to alu as the first operand and Dn as the second, so SUB computes Dn minus
  // <ea>, and CMP sets the flags of that same difference.
  const uint32_t r = alu<Op, S>(c, s, D(c, op >> 9));
  // CMP only sets flags: the result is discarded and Dn keeps its value.
  if constexpr (Op != Alu::Cmp) setD<S>(c, op >> 9, r);
}

// Dn op <ea> -> <ea>.
template <class B, int S, Alu Op, int M = -1>
void opToMemory(cpu_Core& c, uint32_t op) {
  // The destination is read and then written back through the same operand object, and the flags
  // are set by alu between the read and the write.
  RmwOperand<B, S> dst{eaOf<M>(op), op & 7};
  const uint32_t d = dst.read(c);
  // Here Dn is the first, or source, operand and memory the second, so SUB stores <ea> minus Dn.
  dst.write(c, alu<Op, S>(c, D(c, op >> 9), d));
}

// ADDA, SUBA, CMPA: the source sign-extended, the whole address register.
template <class B, int S, Alu Op, int M = -1>
void opAddress(cpu_Core& c, uint32_t op) {
  // The source is sign-extended before use, so a word 0xFFFE becomes 0xFFFFFFFE and ADDA.W with it
  // lowers An by 2; ADDA and SUBA leave the flags alone.
  const auto s = static_cast<uint32_t>(signExtend<S>(readEa<B, S>(c, eaOf<M>(op), op & 7)));
  uint32_t& a = A(c, op >> 9);
  if constexpr (Op == Alu::Add) a += s;
  if constexpr (Op == Alu::Sub) a -= s;
  // CMPA always compares as a long, whatever S is, because the word source has already been
  // widened; An is not written.
  if constexpr (Op == Alu::Cmp) compareFlags<4>(c, s, a);
}

// ADDQ and SUBQ: 1-8 in bits 11-9, 0 standing for 8.
constexpr uint32_t quickData(uint32_t op) { return (((op >> 9) - 1) & 7) + 1; }

// ADDQ and SUBQ on data registers and memory take the operand from the opcode, with no extension
// word; they set flags like ADD and SUB.
template <class B, int S, Alu Op, int M = -1>
void opQuick(cpu_Core& c, uint32_t op) {
  RmwOperand<B, S> dst{eaOf<M>(op), op & 7};
  const uint32_t d = dst.read(c);
  // In quickData the bits above 11 only add multiples of 8 to op >> 9, which the mask drops. For
  // example, 0x5000 gives 0x28, then 0x27, then 7, and finally 8; a field of 3 gives 3.
  dst.write(c, alu<Op, S>(c, quickData(op), d));
}

// On an address register: the whole register, no flags, whatever the size.
template <class B, Alu Op>
void opQuickAddress(cpu_Core& c, uint32_t op) {
  // The word and long rows both lead here, so even ADDQ.W #n,An changes all 32 bits of An and
  // leaves the condition codes as they were.
  if constexpr (Op == Alu::Add) A(c, op) += quickData(op);
  if constexpr (Op == Alu::Sub) A(c, op) -= quickData(op);
}

// ADDX, SUBX, ABCD, SBCD: Dy op Dx -> Dx, or -(Ay) op -(Ax) -> (Ax).
template <int S, Alu Op>
uint32_t extended(cpu_Core& c, uint32_t s, uint32_t d) {
  // Only Add and Sub are instantiated from the rows, so one of the two returns is always taken.
  if constexpr (Op == Alu::Add) return addxWithFlags<S>(c, s, d);
  if constexpr (Op == Alu::Sub) return subxWithFlags<S>(c, s, d);
}

// Dy in bits 2-0 is the source and Dx in bits 11-9 the destination; only the low S bytes of Dx are
// replaced.
template <class B, int S, Alu Op>
void opExtendedRegister(cpu_Core& c, uint32_t op) {
  setD<S>(c, op >> 9, extended<S, Op>(c, D(c, op), D(c, op >> 9)));
}

// The operands of the -(Ay),-(Ax) forms: a long is read low word first, and
// An counts down only once it is read; a fault stacks the PC one word on.
template <class B, int S>
uint32_t readPredecremented(cpu_Core& c, uint32_t reg) {
  // FaultPC is set before either read, so a fault in either one stacks the PC two bytes past this
  // instruction.
  c.FaultPC = c.PC + 2;
  // For a long, the new address is computed without changing An. The low word at a+2 is read
  // before the high word at a, and An is stored only after both reads, so a fault in either read
  // leaves An unchanged.
  if constexpr (S == 4) {
    const uint32_t a = A(c, reg) - 4;
    const uint32_t low = readWord<B>(c, a + 2, supervisor(c));
    const uint32_t high = readWord<B>(c, a, supervisor(c));
    A(c, reg) = a;
    return high << 16 | low;
  } else {
    // Bytes and words decrement An by addressStep before the read, so a faulting read here finds
    // An already decremented.
    return readMem<B, S>(c, A(c, reg) -= addressStep<S>(reg));
  }
}

template <class B, int S, Alu Op>
void opExtendedMemory(cpu_Core& c, uint32_t op) {
  // Ay is read before Ax. When both are the same register it counts down twice; with 0x1000 and
  // words, s comes from 0x0FFE, d from 0x0FFC, and the result goes to 0x0FFC.
  const uint32_t s = readPredecremented<B, S>(c, op & 7);
  const uint32_t d = readPredecremented<B, S>(c, (op >> 9) & 7);
  // The result is written to the address Ax holds after its decrement, which is where d was read.
  writeMem<B, S>(c, A(c, op >> 9), extended<S, Op>(c, s, d));
}

// CMPM (Ay)+,(Ax)+. A fault stacks the PC one word on; at the first operand
// Ay has counted one word on, at the second Ax has not counted.
template <class B, int S>
void opCompareMemory(cpu_Core& c, uint32_t op) {
  const uint32_t ry = op & 7, rx = (op >> 9) & 7;
  c.FaultPC = c.PC + 2;
  const uint32_t sa = A(c, ry);
  // For a word or long at an odd address, Ay is first set two bytes on, even for a long, so the
  // fault sees it counted by one word.
  if (S > 1 && (sa & 1)) {
    A(c, ry) = sa + 2;
    addressError(c, sa, false, false);
  }
  // Ay is advanced before its read, so a fault in that read finds Ay already moved.
  A(c, ry) = sa + addressStep<S>(ry);
  const uint32_t s = readMem<B, S>(c, sa);
  // If Ax and Ay are the same register, da is the already advanced address, so the two reads
  // compare consecutive elements.
  const uint32_t da = A(c, rx);
  const uint32_t d = readMem<B, S>(c, da);
  // Ax advances only after its read, so a fault in the second read leaves Ax as it was.
  A(c, rx) = da + addressStep<S>(rx);
  // Only the flags change, with the source first as in the other compare forms.
  compareFlags<S>(c, s, d);
}

// ---- multiply and divide ------------------------------------------------------

template <class B, bool Signed>
void opMultiply(cpu_Core& c, uint32_t op) {
  const uint32_t s = readEa<B, 2>(c, eaIndex(op), op & 7);
  uint32_t& d = D(c, op >> 9);
  // Both operands are taken as signed words. The product of two int16 values always fits in 32
  // bits, since even -32768 * -32768 is 0x40000000; for example, -2 * 3 becomes 0xFFFFFFFA.
  if constexpr (Signed)
    d = static_cast<uint32_t>(static_cast<int16_t>(s) * static_cast<int16_t>(d));
  else
    d = s * (d & 0xFFFF);
  // N and Z come from the whole 32-bit product.
  setLogicFlags<4>(c, d);
}

// Dn / <ea>: the quotient in the low word, the remainder (with the dividend's
// sign) in the high word. A quotient that does not fit leaves Dn as it was.
template <class B, bool Signed>
void opDivide(cpu_Core& c, uint32_t op) {
  const uint32_t s = readEa<B, 2>(c, eaIndex(op), op & 7);
  uint32_t& d = D(c, op >> 9);
  // With a zero divisor, C is cleared and the exception is raised with the current PC; Dn and the
  // other flags are left untouched.
  if (s == 0) {
    c.FlagC = 0;
    return raiseException<B>(c, cpu_VectorZeroDivide, c.PC);
  }
  uint32_t quotient, remainder;
  bool overflow;
  if constexpr (Signed) {
    // The signed division is done in 64 bits so that 0x80000000 / -1 gives 2147483648 instead of
    // overflowing int32; that quotient then fails the range check below.
    const auto dividend = static_cast<int64_t>(static_cast<int32_t>(d));
    const auto divisor = static_cast<int64_t>(static_cast<int16_t>(s));
    const int64_t q = dividend / divisor;
    overflow = q < -32768 || q > 32767;
    quotient = static_cast<uint32_t>(q);
    // C++ % truncates toward zero, so the remainder takes the dividend's sign: -7 / 2 gives q = -3
    // and r = -1.
    remainder = static_cast<uint32_t>(dividend % divisor);
  } else {
    quotient = d / s;
    remainder = d % s;
    // For example, 0x00100000 / 2 is 0x80000, which is above 0xFFFF and so overflows.
    overflow = quotient > 0xFFFF;
  }
  c.FlagC = 0;
  // On overflow, Dn keeps its old value and V and N are set. FlagZ holds a value that is zero
  // exactly when Z is set, so 1 leaves Z clear.
  if (overflow) {
    c.FlagV = 0x80;
    c.FlagN = 0x80;
    c.FlagZ = 1;
    return;
  }
  // For example, 100 / 7 gives quotient 14 and remainder 2, stored as 0x0002000E.
  d = (remainder & 0xFFFF) << 16 | (quotient & 0xFFFF);
  c.FlagN = signByte<2>(quotient);
  // Z depends on the quotient word only; a nonzero remainder does not clear it.
  c.FlagZ = quotient & 0xFFFF;
  c.FlagV = 0;
}

// ---- decimal arithmetic ---------------------------------------------------------
// Digits above 9 are added as the processor adds them, and V reports whether
// the decimal correction turned bit 7 on (ABCD) or off (SBCD, NBCD).

uint32_t decimalAdd(cpu_Core& c, uint32_t s, uint32_t d) {
  // The low digit sum plus X can reach 31 when the digits are not valid BCD.
  const uint32_t low = (d & 0x0F) + (s & 0x0F) + flagX(c);
  const uint32_t binary = (d & 0xF0) + (s & 0xF0) + low;
  uint32_t r = binary;
  // Adding 6 corrects a low digit above 9. For example, 0x09 + 0x01 gives low = 10 and binary
  // 0x0A, which becomes 0x10.
  if (low > 9) r += 6;
  // The carry test looks at bits 4-9 after the low correction. For example, 0x99 + 0x01 gives r =
  // 0xA0, which is above 0x90, so 0x60 is added, the byte becomes 0x00, and X and C are set.
  const bool carry = (r & 0x3F0) > 0x90;
  if (carry) r += 0x60;
  c.FlagX = c.FlagC = carry ? 0x100 : 0;
  c.FlagV = ~binary & r & 0x80;
  c.FlagN = r & 0x80;
  // Z is only ever cleared here, by a nonzero byte; otherwise it keeps its earlier state, so
  // across a chain of bytes it stays set only if every byte was zero.
  c.FlagZ |= r & 0xFF;
  return r & 0xFF;
}

// d - s - X.
uint32_t decimalSubtract(cpu_Core& c, uint32_t s, uint32_t d) {
  const uint32_t x = flagX(c);
  // The subtraction is unsigned and wraps, so a low digit that borrows leaves bits 4-7 of low set.
  const uint32_t low = (d & 0x0F) - (s & 0x0F) - x;
  const uint32_t binary = (d & 0xF0) - (s & 0xF0) + low;
  uint32_t r = binary;
  uint32_t lowAdjust = 0;
  // For example, 0x10 - 0x01 gives low = 0xFFFFFFFF and binary 0x0F; the 6 is subtracted to make
  // 0x09, with no high adjustment and no borrow.
  if (low & 0xF0) {
    lowAdjust = 6;
    r -= 6;
  }
  // Bit 8 of the plain byte difference marks a borrow out of the high digit. For example, 0x00 -
  // 0x01 gives r = 0xFFFFFFF9 before this step and 0x99 after it.
  if ((d - s - x) & 0x100) r -= 0x60;
  // The borrow test includes the low correction, so a correction that takes the difference below
  // zero also counts; 0x00 - 0x01 gives -7 here and so borrows.
  const bool borrow = ((d - s - lowAdjust - x) & 0x300) != 0;
  c.FlagX = c.FlagC = borrow ? 0x100 : 0;
  // For subtraction, V reports that the correction turned bit 7 off, the mirror of the addition
  // case.
  c.FlagV = binary & ~r & 0x80;
  c.FlagN = r & 0x80;
  c.FlagZ |= r & 0xFF;
  return r & 0xFF;
}

template <bool Add>
uint32_t decimal(cpu_Core& c, uint32_t s, uint32_t d) {
  // Add is a template argument, so the choice is fixed for each instantiation.
  return Add ? decimalAdd(c, s, d) : decimalSubtract(c, s, d);
}

template <class B, bool Add>
void opDecimalRegister(cpu_Core& c, uint32_t op) {
  // Only the low bytes of both registers are used, and setD<1> replaces only the low byte of Dx.
  setD<1>(c, op >> 9, decimal<Add>(c, D(c, op) & 0xFF, D(c, op >> 9) & 0xFF));
}

template <class B, bool Add>
void opDecimalMemory(cpu_Core& c, uint32_t op) {
  // The reads happen in the same order and under the same fault rules as the ADDX and SUBX memory
  // forms.
  const uint32_t s = readPredecremented<B, 1>(c, op & 7);
  const uint32_t d = readPredecremented<B, 1>(c, (op >> 9) & 7);
  writeMem<B, 1>(c, A(c, op >> 9), decimal<Add>(c, s, d));
}

template <class B>
void opNbcd(cpu_Core& c, uint32_t op) {
  RmwOperand<B, 1> dst{eaIndex(op), op & 7};
  const uint32_t d = dst.read(c);
  // The result is 0 minus the operand minus X. For example, 0x01 with X clear gives 0x99 and a
  // borrow, while 0x00 with X clear gives 0x00, no borrow, and Z unchanged.
  dst.write(c, decimalSubtract(c, d, 0));
}

// ---- one operand -------------------------------------------------------------------

template <class B, int S, int M = -1>
void opNeg(cpu_Core& c, uint32_t op) {
  RmwOperand<B, S> dst{eaOf<M>(op), op & 7};
  const uint32_t d = dst.read(c);
  // The result is 0 minus d, with d as the source operand; the byte 0x80 gives 0x80.
  dst.write(c, subWithFlags<S>(c, d, 0));
}

template <class B, int S>
void opNegx(cpu_Core& c, uint32_t op) {
  RmwOperand<B, S> dst{eaIndex(op), op & 7};
  const uint32_t d = dst.read(c);
  // NEGX is like NEG but also subtracts X.
  dst.write(c, subxWithFlags<S>(c, d, 0));
}

template <class B, int S, int M = -1>
void opNot(cpu_Core& c, uint32_t op) {
  RmwOperand<B, S> dst{eaOf<M>(op), op & 7};
  const uint32_t r = ~dst.read(c);
  // The flags are set before the write, so they have already changed if the write faults.
  setLogicFlags<S>(c, r);
  dst.write(c, r);
}

// CLR reads its operand before it writes it, as the processor does.
template <class B, int S, int M = -1>
void opClr(cpu_Core& c, uint32_t op) {
  RmwOperand<B, S> dst{eaOf<M>(op), op & 7};
  // The value read is discarded; only the access itself matters.
  dst.read(c);
  setLogicFlags<S>(c, 0);
  dst.write(c, 0);
}

template <class B, int S, int M = -1>
void opTst(cpu_Core& c, uint32_t op) {
  // TST only reads, so the operand is never written.
  setLogicFlags<S>(c, readEa<B, S>(c, eaOf<M>(op), op & 7));
}

// TAS: test the byte, then set its bit 7.
template <class B>
void opTas(cpu_Core& c, uint32_t op) {
  RmwOperand<B, 1> dst{eaIndex(op), op & 7};
  const uint32_t d = dst.read(c);
  // The flags describe the byte before bit 7 is set. For example, 0x00 sets Z and is written back
  // as 0x80.
  setLogicFlags<1>(c, d);
  dst.write(c, d | 0x80);
}

template <class B>
void opSwap(cpu_Core& c, uint32_t op) {
  uint32_t& d = D(c, op);
  // The two halves are exchanged by rotating 16 bits, and the flags come from the whole long.
  d = d >> 16 | d << 16;
  setLogicFlags<4>(c, d);
}

template <class B, int S>
void opExt(cpu_Core& c, uint32_t op) {
  if constexpr (S == 2) {
    // The low byte is sign-extended into the low word and the upper word is kept. For example,
    // 0x123456F0 becomes 0x1234FFF0.
    setD<2>(c, op, static_cast<uint32_t>(static_cast<int8_t>(D(c, op))));
    setLogicFlags<2>(c, D(c, op));
  } else {
    // The low word is sign-extended to the whole register. For example, 0x00008000 becomes
    // 0xFFFF8000.
    D(c, op) = static_cast<uint32_t>(static_cast<int16_t>(D(c, op)));
    setLogicFlags<4>(c, D(c, op));
  }
}

// CHK <ea>,Dn: Dn (a word) outside 0..<ea> raises the exception.
template <class B>
void opChk(cpu_Core& c, uint32_t op) {
  // The bound is a signed word. If it is negative, every v of zero or more is above it, and every
  // negative v is below zero, so the exception is raised for any v.
  const int32_t bound = static_cast<int16_t>(readEa<B, 2>(c, eaIndex(op), op & 7));
  const int32_t v = static_cast<int16_t>(D(c, op >> 9));
  // N, Z, V and C are set before the test, so they hold these values whether or not the exception
  // is raised.
  c.FlagN = v < 0 ? 0x80 : 0;
  c.FlagZ = static_cast<uint32_t>(v) & 0xFFFF;
  c.FlagV = 0;
  c.FlagC = 0;
  // For example, with a bound of 10, both v = 11 and v = -1 raise the exception, while v = 10 does
  // not.
  if (v < 0 || v > bound) raiseException<B>(c, cpu_VectorChk, c.PC);
}

// EXG: the two registers' numbers are in bits 11-9 and 2-0.
template <class B, uint32_t First, uint32_t Second>
void opExg(cpu_Core& c, uint32_t op) {
  // First and Second offset the register numbers into R by 0 or 8, so the Dx,Ay row takes Dx from
  // the first eight entries and Ay from the second eight.
  uint32_t& x = c.R[First + ((op >> 9) & 7)];
  uint32_t& y = c.R[Second + (op & 7)];
  const uint32_t t = x;
  x = y;
  y = t;
}

// Each row gives a bit pattern with - for free bits, the allowed addressing modes, the processors,
// and either a handler or nullptr plus a lambda that byEa uses to produce a handler for each mode
// M. Rows whose patterns overlap, such as ADD Dn,<ea> and ADDX, or EOR and CMPM, are kept apart by
// their mode sets.
template <class B>
constexpr OpRow kRows[] = {
    {"1101 ---0 00-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 1, Alu::Add, M>; })},  // ADD <ea>,Dn
    {"1101 ---0 01-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 2, Alu::Add, M>; })},
    {"1101 ---0 10-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 4, Alu::Add, M>; })},
    {"1101 ---1 00-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 1, Alu::Add, M>; })},  // ADD Dn,<ea>
    {"1101 ---1 01-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 2, Alu::Add, M>; })},
    {"1101 ---1 10-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 4, Alu::Add, M>; })},
    {"1101 ---0 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opAddress<B, 2, Alu::Add, M>; })},  // ADDA
    {"1101 ---1 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opAddress<B, 4, Alu::Add, M>; })},
    {"1101 ---1 0000 0---", kEaNone, kOnBoth, opExtendedRegister<B, 1, Alu::Add>},  // ADDX Dy,Dx
    {"1101 ---1 0100 0---", kEaNone, kOnBoth, opExtendedRegister<B, 2, Alu::Add>},
    {"1101 ---1 1000 0---", kEaNone, kOnBoth, opExtendedRegister<B, 4, Alu::Add>},
    {"1101 ---1 0000 1---", kEaNone, kOnBoth, opExtendedMemory<B, 1, Alu::Add>},  // ADDX -(Ay),-(Ax)
    {"1101 ---1 0100 1---", kEaNone, kOnBoth, opExtendedMemory<B, 2, Alu::Add>},
    {"1101 ---1 1000 1---", kEaNone, kOnBoth, opExtendedMemory<B, 4, Alu::Add>},

    {"1001 ---0 00-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 1, Alu::Sub, M>; })},  // SUB <ea>,Dn
    {"1001 ---0 01-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 2, Alu::Sub, M>; })},
    {"1001 ---0 10-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 4, Alu::Sub, M>; })},
    {"1001 ---1 00-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 1, Alu::Sub, M>; })},  // SUB Dn,<ea>
    {"1001 ---1 01-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 2, Alu::Sub, M>; })},
    {"1001 ---1 10-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 4, Alu::Sub, M>; })},
    {"1001 ---0 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opAddress<B, 2, Alu::Sub, M>; })},  // SUBA
    {"1001 ---1 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opAddress<B, 4, Alu::Sub, M>; })},
    {"1001 ---1 0000 0---", kEaNone, kOnBoth, opExtendedRegister<B, 1, Alu::Sub>},  // SUBX Dy,Dx
    {"1001 ---1 0100 0---", kEaNone, kOnBoth, opExtendedRegister<B, 2, Alu::Sub>},
    {"1001 ---1 1000 0---", kEaNone, kOnBoth, opExtendedRegister<B, 4, Alu::Sub>},
    {"1001 ---1 0000 1---", kEaNone, kOnBoth, opExtendedMemory<B, 1, Alu::Sub>},  // SUBX -(Ay),-(Ax)
    {"1001 ---1 0100 1---", kEaNone, kOnBoth, opExtendedMemory<B, 2, Alu::Sub>},
    {"1001 ---1 1000 1---", kEaNone, kOnBoth, opExtendedMemory<B, 4, Alu::Sub>},

    {"1011 ---0 00-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 1, Alu::Cmp, M>; })},  // CMP <ea>,Dn
    {"1011 ---0 01-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 2, Alu::Cmp, M>; })},
    {"1011 ---0 10-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 4, Alu::Cmp, M>; })},
    {"1011 ---0 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opAddress<B, 2, Alu::Cmp, M>; })},  // CMPA
    {"1011 ---1 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opAddress<B, 4, Alu::Cmp, M>; })},
    {"1011 ---1 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 1, Alu::Eor, M>; })},  // EOR Dn,<ea>
    {"1011 ---1 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 2, Alu::Eor, M>; })},
    {"1011 ---1 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 4, Alu::Eor, M>; })},
    {"1011 ---1 0000 1---", kEaNone, kOnBoth, opCompareMemory<B, 1>},  // CMPM (Ay)+,(Ax)+
    {"1011 ---1 0100 1---", kEaNone, kOnBoth, opCompareMemory<B, 2>},
    {"1011 ---1 1000 1---", kEaNone, kOnBoth, opCompareMemory<B, 4>},

    {"1100 ---0 00-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 1, Alu::And, M>; })},  // AND <ea>,Dn
    {"1100 ---0 01-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 2, Alu::And, M>; })},
    {"1100 ---0 10-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 4, Alu::And, M>; })},
    {"1100 ---1 00-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 1, Alu::And, M>; })},  // AND Dn,<ea>
    {"1100 ---1 01-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 2, Alu::And, M>; })},
    {"1100 ---1 10-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 4, Alu::And, M>; })},
    {"1100 ---0 11-- ----", kEaData, kOnBoth, opMultiply<B, false>},  // MULU
    {"1100 ---1 11-- ----", kEaData, kOnBoth, opMultiply<B, true>},   // MULS
    {"1100 ---1 0000 0---", kEaNone, kOnBoth, opDecimalRegister<B, true>},  // ABCD Dy,Dx
    {"1100 ---1 0000 1---", kEaNone, kOnBoth, opDecimalMemory<B, true>},    // ABCD -(Ay),-(Ax)
    {"1100 ---1 0100 0---", kEaNone, kOnBoth, opExg<B, 0, 0>},  // EXG Dx,Dy
    {"1100 ---1 0100 1---", kEaNone, kOnBoth, opExg<B, 8, 8>},  // EXG Ax,Ay
    {"1100 ---1 1000 1---", kEaNone, kOnBoth, opExg<B, 0, 8>},  // EXG Dx,Ay

    {"1000 ---0 00-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 1, Alu::Or, M>; })},  // OR <ea>,Dn
    {"1000 ---0 01-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 2, Alu::Or, M>; })},
    {"1000 ---0 10-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opToRegister<B, 4, Alu::Or, M>; })},
    {"1000 ---1 00-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 1, Alu::Or, M>; })},  // OR Dn,<ea>
    {"1000 ---1 01-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 2, Alu::Or, M>; })},
    {"1000 ---1 10-- ----", kEaMemAlt, kOnBoth, nullptr, byEa([]<int M> { return &opToMemory<B, 4, Alu::Or, M>; })},
    {"1000 ---0 11-- ----", kEaData, kOnBoth, opDivide<B, false>},  // DIVU
    {"1000 ---1 11-- ----", kEaData, kOnBoth, opDivide<B, true>},   // DIVS
    {"1000 ---1 0000 0---", kEaNone, kOnBoth, opDecimalRegister<B, false>},  // SBCD Dy,Dx
    {"1000 ---1 0000 1---", kEaNone, kOnBoth, opDecimalMemory<B, false>},    // SBCD -(Ay),-(Ax)

    {"0101 ---0 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opQuick<B, 1, Alu::Add, M>; })},  // ADDQ
    {"0101 ---0 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opQuick<B, 2, Alu::Add, M>; })},
    {"0101 ---0 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opQuick<B, 4, Alu::Add, M>; })},
    {"0101 ---0 0100 1---", kEaNone, kOnBoth, opQuickAddress<B, Alu::Add>},  // ADDQ #,An
    {"0101 ---0 1000 1---", kEaNone, kOnBoth, opQuickAddress<B, Alu::Add>},
    {"0101 ---1 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opQuick<B, 1, Alu::Sub, M>; })},  // SUBQ
    {"0101 ---1 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opQuick<B, 2, Alu::Sub, M>; })},
    {"0101 ---1 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opQuick<B, 4, Alu::Sub, M>; })},
    {"0101 ---1 0100 1---", kEaNone, kOnBoth, opQuickAddress<B, Alu::Sub>},  // SUBQ #,An
    {"0101 ---1 1000 1---", kEaNone, kOnBoth, opQuickAddress<B, Alu::Sub>},

    {"0100 0000 00-- ----", kEaDataAlt, kOnBoth, opNegx<B, 1>},  // NEGX
    {"0100 0000 01-- ----", kEaDataAlt, kOnBoth, opNegx<B, 2>},
    {"0100 0000 10-- ----", kEaDataAlt, kOnBoth, opNegx<B, 4>},
    {"0100 0010 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opClr<B, 1, M>; })},  // CLR
    {"0100 0010 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opClr<B, 2, M>; })},
    {"0100 0010 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opClr<B, 4, M>; })},
    {"0100 0100 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opNeg<B, 1, M>; })},  // NEG
    {"0100 0100 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opNeg<B, 2, M>; })},
    {"0100 0100 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opNeg<B, 4, M>; })},
    {"0100 0110 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opNot<B, 1, M>; })},  // NOT
    {"0100 0110 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opNot<B, 2, M>; })},
    {"0100 0110 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opNot<B, 4, M>; })},
    {"0100 1010 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opTst<B, 1, M>; })},  // TST
    {"0100 1010 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opTst<B, 2, M>; })},
    {"0100 1010 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opTst<B, 4, M>; })},
    {"0100 1010 11-- ----", kEaDataAlt, kOnBoth, opTas<B>},      // TAS
    {"0100 1000 00-- ----", kEaDataAlt, kOnBoth, opNbcd<B>},     // NBCD
    {"0100 1000 0100 0---", kEaNone, kOnBoth, opSwap<B>},       // SWAP
    {"0100 1000 1000 0---", kEaNone, kOnBoth, opExt<B, 2>},     // EXT.W
    {"0100 1000 1100 0---", kEaNone, kOnBoth, opExt<B, 4>},     // EXT.L
    {"0100 ---1 10-- ----", kEaData, kOnBoth, opChk<B>},         // CHK
};

}  // namespace

template <class B>
RowList aluRows() {
  // The table is returned as its start and its element count.
  return {kRows<B>, static_cast<int>(std::size(kRows<B>))};
}

// These explicit instantiations for both bus types let other files call aluRows without seeing the
// template's definition.
template RowList aluRows<FlatBus>();
template RowList aluRows<MmuBus>();

}  // namespace m68k
