// Groups 0-3 and 7: immediate operations, bit operations, MOVEP, MOVES, the
// moves and MOVEQ.
#include "cpu/exec.h"

namespace m68k {

namespace {

// ---- immediate operations: #imm op <ea> ---------------------------------------

template <class B, int S, Alu Op, int M = -1>
void opImmediate(cpu_Core& c, uint32_t op) {
  const uint32_t imm = immediate<B, S>(c);
  RmwOperand<B, S> dst{eaOf<M>(op), op & 7};
  const uint32_t d = dst.read(c);
  const uint32_t r = alu<Op, S>(c, imm, d);
  if constexpr (Op != Alu::Cmp) dst.write(c, r);
}

// ORI, ANDI and EORI to CCR and to SR (the SR forms are privileged).
template <class B, Alu Op>
void opImmediateCcr(cpu_Core& c, uint32_t) {
  const uint32_t imm = fetchWord<B>(c) & 0xFF;
  const uint32_t ccr = statusRegister(c) & 0x1F;
  if constexpr (Op == Alu::Or) setCcr(c, ccr | imm);
  if constexpr (Op == Alu::And) setCcr(c, ccr & imm);
  if constexpr (Op == Alu::Eor) setCcr(c, ccr ^ imm);
}

template <class B, Alu Op>
void opImmediateSr(cpu_Core& c, uint32_t) {
  if (!supervisor(c)) return raiseAtInstruction<B>(c, cpu_VectorPrivilege);
  const uint32_t imm = fetchWord<B>(c);
  const uint32_t sr = statusRegister(c);
  if constexpr (Op == Alu::Or) setStatusRegister(c, sr | imm);
  if constexpr (Op == Alu::And) setStatusRegister(c, sr & imm);
  if constexpr (Op == Alu::Eor) setStatusRegister(c, sr ^ imm);
}

// ---- bit operations ---------------------------------------------------------
// On a data register the bit number counts modulo 32 on the long word, in
// memory modulo 8 on the byte.

enum class BitOp { Test, Change, Clear, Set };

template <BitOp Op>
uint32_t applyBit(cpu_Core& c, uint32_t v, uint32_t bit) {
  const uint32_t mask = 1u << bit;
  c.FlagZ = v & mask;
  if constexpr (Op == BitOp::Change) return v ^ mask;
  if constexpr (Op == BitOp::Clear) return v & ~mask;
  if constexpr (Op == BitOp::Set) return v | mask;
  return v;
}

template <class B, BitOp Op>
void bitOperation(cpu_Core& c, uint32_t op, uint32_t bit) {
  const int index = eaIndex(op);
  if (index == 0) {
    uint32_t& reg = D(c, op);
    reg = applyBit<Op>(c, reg, bit & 31);
    return;
  }
  if constexpr (Op == BitOp::Test) {
    applyBit<Op>(c, readEa<B, 1>(c, index, op & 7), bit & 7);
  } else {
    RmwOperand<B, 1> dst{index, op & 7};
    const uint32_t v = dst.read(c);
    dst.write(c, applyBit<Op>(c, v, bit & 7));
  }
}

// BTST, BCHG, BCLR, BSET Dn,<ea>.
template <class B, BitOp Op>
void opBitDynamic(cpu_Core& c, uint32_t op) {
  bitOperation<B, Op>(c, op, D(c, op >> 9));
}

// BTST, BCHG, BCLR, BSET #n,<ea>.
template <class B, BitOp Op>
void opBitStatic(cpu_Core& c, uint32_t op) {
  const uint32_t bit = fetchWord<B>(c) & 0xFF;
  bitOperation<B, Op>(c, op, bit);
}

// ---- MOVEP: every other byte of memory, high byte first -----------------------

template <class B, int S>
void opMovepToRegister(cpu_Core& c, uint32_t op) {
  const uint32_t base = A(c, op) + static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
  uint32_t v = 0;
  for (uint32_t i = 0; i < S; ++i) v = v << 8 | readByte<B>(c, base + 2 * i, supervisor(c));
  setD<S>(c, op >> 9, v);
}

template <class B, int S>
void opMovepToMemory(cpu_Core& c, uint32_t op) {
  const uint32_t base = A(c, op) + static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
  const uint32_t v = D(c, op >> 9);
  for (uint32_t i = 0; i < S; ++i) writeByte<B>(c, base + 2 * i, v >> (8 * (S - 1 - i)), supervisor(c));
}

// ---- MOVES (68010): the access in the address space of SFC or DFC --------------

template <class B, int S>
void opMoves(cpu_Core& c, uint32_t op) {
  if (!supervisor(c)) return raiseAtInstruction<B>(c, cpu_VectorPrivilege);
  const uint32_t ext = fetchWord<B>(c);
  const uint32_t reg = ext >> 12;
  const int index = eaIndex(op);
  if (ext & 0x800) {
    // The register's value before the address is formed, also when it is An of -(An) or (An)+.
    const uint32_t v = c.R[reg];
    const uint32_t a = eaAddress<B, S>(c, index, op & 7, true);
    const bool super = c.DFC & 4;
    if constexpr (S == 1) writeByte<B>(c, a, v, super);
    if constexpr (S == 2) writeWord<B>(c, a, v, super);
    if constexpr (S == 4) writeLong<B>(c, a, v, super);
  } else {
    const uint32_t a = eaAddress<B, S>(c, index, op & 7, false);
    const bool super = c.SFC & 4;
    uint32_t v = 0;
    if constexpr (S == 1) v = readByte<B>(c, a, super);
    if constexpr (S == 2) v = readWord<B>(c, a, super);
    if constexpr (S == 4) v = readLong<B>(c, a, super);
    if (reg >= 8)
      c.R[reg] = static_cast<uint32_t>(signExtend<S>(v));
    else
      setD<S>(c, reg, v);
  }
}

// ---- moves ------------------------------------------------------------------

// The flags as a long MOVE's write finds them when it faults: the 68000 sets
// them part by part while it writes, at moments that depend on the source
// and the destination.
enum class MoveFlags : uint8_t {
  Full,     // all set before the write
  Old,      // none set yet
  NZ,       // N and Z of the long set, V and C not yet cleared
  LowWord,  // N and Z of the low word set, V and C cleared
};

// By destination index (2 (An) to 8 abs.L): from a register or an immediate
// operand, from memory.
constexpr MoveFlags kLongMoveFlags[9][2] = {
    {}, {},
    {MoveFlags::Old, MoveFlags::LowWord},   // (An)
    {MoveFlags::Old, MoveFlags::LowWord},   // (An)+
    {MoveFlags::Full, MoveFlags::Full},     // -(An)
    {MoveFlags::NZ, MoveFlags::Full},       // d16(An)
    {MoveFlags::NZ, MoveFlags::Full},       // d8(An,Xn)
    {MoveFlags::Full, MoveFlags::Full},     // abs.W
    {MoveFlags::Full, MoveFlags::LowWord},  // abs.L
};

// A fault of the write stacks the PC one word past the source's extension
// words, whatever the destination's (two words with a register source and an
// abs.L destination). Before a word's write to -(An) the processor has
// fetched the next instruction's first word, which the frame shows as the
// instruction register; a long it writes to -(An) low word first, and An
// counts down only once both are written. (An)+ counts on only after the write.
template <class B, int S, int Dst, int M = -1>
void opMove(cpu_Core& c, uint32_t op) {
  constexpr int destination = Dst;
  const int source = eaOf<M>(op);
  const uint32_t v = readEa<B, S>(c, source, op & 7);
  const uint32_t reg = (op >> 9) & 7;
  if (destination == 0) {
    setLogicFlags<S>(c, v);
    return setD<S>(c, reg, v);
  }
  const uint32_t afterSource = c.PC;
  uint32_t a;
  if (destination == 3 || (S == 4 && destination == 4)) {
    a = destination == 3 ? A(c, reg) : A(c, reg) - 4;
    c.FaultPC = afterSource + 2;
  } else {
    a = eaAddress<B, S>(c, destination, reg, true);
    c.FaultPC = afterSource + (destination == 8 && source < 2 ? 4 : 2);
  }
  if constexpr (S == 4) {
    switch (kLongMoveFlags[destination][source < 2 || source == 11 ? 0 : 1]) {
      case MoveFlags::Full:
        setLogicFlags<4>(c, v);
        break;
      case MoveFlags::Old:
        break;
      case MoveFlags::NZ:
        c.FlagN = signByte<4>(v);
        c.FlagZ = v;
        break;
      case MoveFlags::LowWord:
        setLogicFlags<2>(c, v);
        break;
    }
    if (destination == 4) {
      writeWord<B>(c, a + 2, v, supervisor(c));
      writeWord<B>(c, a, v >> 16, supervisor(c));
    } else {
      writeMem<B, 4>(c, a, v);
    }
    setLogicFlags<4>(c, v);
  } else {
    setLogicFlags<S>(c, v);
    if (S == 2 && destination == 4 && (a & 1)) [[unlikely]]
      addressErrorAfterPrefetch(c, a, true, static_cast<uint16_t>(readWord<B>(c, afterSource, supervisor(c), true)));
    writeMem<B, S>(c, a, v);
  }
  if (destination == 3) A(c, reg) = a + addressStep<S>(reg);
  if (S == 4 && destination == 4) A(c, reg) = a;
}

template <class B, int S, int M = -1>
void opMovea(cpu_Core& c, uint32_t op) {
  const uint32_t v = readEa<B, S>(c, eaOf<M>(op), op & 7);
  A(c, op >> 9) = static_cast<uint32_t>(signExtend<S>(v));
}

template <class B>
void opMoveq(cpu_Core& c, uint32_t op) {
  const uint32_t v = static_cast<uint32_t>(static_cast<int8_t>(op));
  D(c, op >> 9) = v;
  setLogicFlags<4>(c, v);
}

template <class B>
constexpr OpRow kRows[] = {
    {"0000 0000 0011 1100", kEaNone, kOnBoth, opImmediateCcr<B, Alu::Or>},   // ORI to CCR
    {"0000 0000 0111 1100", kEaNone, kOnBoth, opImmediateSr<B, Alu::Or>},    // ORI to SR
    {"0000 0000 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 1, Alu::Or, M>; })},  // ORI
    {"0000 0000 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 2, Alu::Or, M>; })},
    {"0000 0000 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 4, Alu::Or, M>; })},
    {"0000 0010 0011 1100", kEaNone, kOnBoth, opImmediateCcr<B, Alu::And>},  // ANDI to CCR
    {"0000 0010 0111 1100", kEaNone, kOnBoth, opImmediateSr<B, Alu::And>},   // ANDI to SR
    {"0000 0010 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 1, Alu::And, M>; })},  // ANDI
    {"0000 0010 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 2, Alu::And, M>; })},
    {"0000 0010 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 4, Alu::And, M>; })},
    {"0000 0100 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 1, Alu::Sub, M>; })},  // SUBI
    {"0000 0100 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 2, Alu::Sub, M>; })},
    {"0000 0100 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 4, Alu::Sub, M>; })},
    {"0000 0110 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 1, Alu::Add, M>; })},  // ADDI
    {"0000 0110 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 2, Alu::Add, M>; })},
    {"0000 0110 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 4, Alu::Add, M>; })},
    {"0000 1010 0011 1100", kEaNone, kOnBoth, opImmediateCcr<B, Alu::Eor>},  // EORI to CCR
    {"0000 1010 0111 1100", kEaNone, kOnBoth, opImmediateSr<B, Alu::Eor>},   // EORI to SR
    {"0000 1010 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 1, Alu::Eor, M>; })},  // EORI
    {"0000 1010 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 2, Alu::Eor, M>; })},
    {"0000 1010 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 4, Alu::Eor, M>; })},
    {"0000 1100 00-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 1, Alu::Cmp, M>; })},  // CMPI
    {"0000 1100 01-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 2, Alu::Cmp, M>; })},
    {"0000 1100 10-- ----", kEaDataAlt, kOnBoth, nullptr, byEa([]<int M> { return &opImmediate<B, 4, Alu::Cmp, M>; })},

    {"0000 ---1 00-- ----", kEaData, kOnBoth, opBitDynamic<B, BitOp::Test>},  // BTST Dn,<ea>
    {"0000 ---1 01-- ----", kEaDataAlt, kOnBoth, opBitDynamic<B, BitOp::Change>},  // BCHG Dn,<ea>
    {"0000 ---1 10-- ----", kEaDataAlt, kOnBoth, opBitDynamic<B, BitOp::Clear>},   // BCLR Dn,<ea>
    {"0000 ---1 11-- ----", kEaDataAlt, kOnBoth, opBitDynamic<B, BitOp::Set>},     // BSET Dn,<ea>
    {"0000 1000 00-- ----", kEaData & ~kEaImm, kOnBoth, opBitStatic<B, BitOp::Test>},  // BTST #,<ea>
    {"0000 1000 01-- ----", kEaDataAlt, kOnBoth, opBitStatic<B, BitOp::Change>},        // BCHG #,<ea>
    {"0000 1000 10-- ----", kEaDataAlt, kOnBoth, opBitStatic<B, BitOp::Clear>},         // BCLR #,<ea>
    {"0000 1000 11-- ----", kEaDataAlt, kOnBoth, opBitStatic<B, BitOp::Set>},           // BSET #,<ea>

    {"0000 ---1 0000 1---", kEaNone, kOnBoth, opMovepToRegister<B, 2>},  // MOVEP.W d16(Ay),Dx
    {"0000 ---1 0100 1---", kEaNone, kOnBoth, opMovepToRegister<B, 4>},  // MOVEP.L d16(Ay),Dx
    {"0000 ---1 1000 1---", kEaNone, kOnBoth, opMovepToMemory<B, 2>},    // MOVEP.W Dx,d16(Ay)
    {"0000 ---1 1100 1---", kEaNone, kOnBoth, opMovepToMemory<B, 4>},    // MOVEP.L Dx,d16(Ay)

    {"0000 1110 00-- ----", kEaMemAlt, kOn68010, opMoves<B, 1>},  // MOVES
    {"0000 1110 01-- ----", kEaMemAlt, kOn68010, opMoves<B, 2>},
    {"0000 1110 10-- ----", kEaMemAlt, kOn68010, opMoves<B, 4>},

    // MOVE: the destination register and mode in bits 11-6, one row for each
    // mode it may be: Dn, (An), (An)+, -(An), d16(An), d8(An,Xn), abs.W, abs.L.
    {"0001 ---0 00-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 0, M>; })},  // MOVE.B
    {"0001 ---0 10-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 2, M>; })},
    {"0001 ---0 11-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 3, M>; })},
    {"0001 ---1 00-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 4, M>; })},
    {"0001 ---1 01-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 5, M>; })},
    {"0001 ---1 10-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 6, M>; })},
    {"0001 0001 11-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 7, M>; })},
    {"0001 0011 11-- ----", kEaData, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 1, 8, M>; })},
    {"0010 ---0 00-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 0, M>; })},  // MOVE.L
    {"0010 ---0 10-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 2, M>; })},
    {"0010 ---0 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 3, M>; })},
    {"0010 ---1 00-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 4, M>; })},
    {"0010 ---1 01-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 5, M>; })},
    {"0010 ---1 10-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 6, M>; })},
    {"0010 0001 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 7, M>; })},
    {"0010 0011 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 4, 8, M>; })},
    {"0010 ---0 01-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMovea<B, 4, M>; })},  // MOVEA.L
    {"0011 ---0 00-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 0, M>; })},  // MOVE.W
    {"0011 ---0 10-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 2, M>; })},
    {"0011 ---0 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 3, M>; })},
    {"0011 ---1 00-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 4, M>; })},
    {"0011 ---1 01-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 5, M>; })},
    {"0011 ---1 10-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 6, M>; })},
    {"0011 0001 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 7, M>; })},
    {"0011 0011 11-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMove<B, 2, 8, M>; })},
    {"0011 ---0 01-- ----", kEaAll, kOnBoth, nullptr, byEa([]<int M> { return &opMovea<B, 2, M>; })},  // MOVEA.W

    {"0111 ---0 ---- ----", kEaNone, kOnBoth, opMoveq<B>},  // MOVEQ
};

}  // namespace

template <class B>
RowList dataRows() {
  return {kRows<B>, static_cast<int>(std::size(kRows<B>))};
}

template RowList dataRows<FlatBus>();
template RowList dataRows<MmuBus>();

}  // namespace m68k
