// Program flow and the system: branches, jumps and returns, MOVEM, LEA, PEA,
// LINK and UNLK, the status register and USP, traps, STOP and RESET, the
// 68010's MOVEC and MOVE from CCR, and the words that are no instruction.
#include "cpu/exec.h"

namespace m68k {

template <class B>
void illegalInstruction(cpu_Core& c, uint32_t) {
  raiseAtInstruction<B>(c, cpu_VectorIllegal);
}

template void illegalInstruction<FlatBus>(cpu_Core&, uint32_t);
template void illegalInstruction<MmuBus>(cpu_Core&, uint32_t);

namespace {

// A privileged instruction in the user state raises the exception instead.
template <class B>
bool privileged(cpu_Core& c) {
  if (supervisor(c)) return true;
  raiseAtInstruction<B>(c, cpu_VectorPrivilege);
  return false;
}

template <class B>
void opLineA(cpu_Core& c, uint32_t) {
  raiseAtInstruction<B>(c, cpu_VectorLineA);
}

template <class B>
void opLineF(cpu_Core& c, uint32_t) {
  raiseAtInstruction<B>(c, cpu_VectorLineF);
}

// ---- branches -------------------------------------------------------------------
// Bcc, BRA, BSR: an 8-bit displacement in the opcode, or 0 there and a word
// after it; both count from the address after the opcode.

template <class B>
uint32_t branchTarget(cpu_Core& c, uint32_t op) {
  const uint32_t base = c.PC;
  const auto short8 = static_cast<int8_t>(op);
  if (short8 != 0) return base + static_cast<uint32_t>(short8);
  return base + static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
}

// The condition (bits 11-8) is the handler's: one row per condition.
template <class B, int CC>
void opBcc(cpu_Core& c, uint32_t op) {
  const uint32_t target = branchTarget<B>(c, op);
  if (condition(c, CC)) jump(c, target);
}

template <class B>
void opBra(cpu_Core& c, uint32_t op) {
  jump(c, branchTarget<B>(c, op));
}

// An odd target faults after the push, stacking the target as the PC.
template <class B>
void opBsr(cpu_Core& c, uint32_t op) {
  const uint32_t target = branchTarget<B>(c, op);
  pushLong<B>(c, c.PC);
  c.FaultPC = target;
  jump(c, target);
}

// DBcc: unless the condition holds, count Dn's low word down and branch
// until it reaches -1. An odd target faults before the count is stored.
template <class B, int CC>
void opDbcc(cpu_Core& c, uint32_t op) {
  const uint32_t base = c.PC;
  const auto displacement = static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
  if (condition(c, CC)) return;
  const uint32_t count = (D(c, op) - 1) & 0xFFFF;
  if (count != 0xFFFF) {
    c.FaultPC = c.PC;
    jump(c, base + displacement);
  }
  setD<2>(c, op, count);
}

// Scc: like CLR, it reads a memory operand before writing it.
template <class B, int CC>
void opScc(cpu_Core& c, uint32_t op) {
  RmwOperand<B, 1> dst{eaIndex(op), op & 7};
  dst.read(c);
  dst.write(c, condition(c, CC) ? 0xFF : 0);
}

// ---- jumps, addresses and the stack frame ------------------------------------------

template <class B, int M>
[[gnu::always_inline]] inline uint32_t controlAddress(cpu_Core& c, uint32_t op) {
  return eaAddress<B, 4>(c, eaOf<M>(op), op & 7, false);
}

// An odd target of JMP stacks the address after the opcode; JSR's stacks
// the address after its extension words and pushes nothing.
template <class B, int M = -1>
void opJmp(cpu_Core& c, uint32_t op) {
  const uint32_t target = controlAddress<B, M>(c, op);
  c.FaultPC = c.InstructionStart + 2;
  jump(c, target);
}

template <class B, int M = -1>
void opJsr(cpu_Core& c, uint32_t op) {
  const uint32_t target = controlAddress<B, M>(c, op);
  const uint32_t returnAddress = c.PC;
  c.FaultPC = returnAddress;
  if (target & 1) addressError(c, target, false, true);
  pushLong<B>(c, returnAddress);
  jump(c, target);
}

template <class B, int M = -1>
void opLea(cpu_Core& c, uint32_t op) {
  A(c, op >> 9) = controlAddress<B, M>(c, op);
}

template <class B, int M = -1>
void opPea(cpu_Core& c, uint32_t op) {
  pushLong<B>(c, controlAddress<B, M>(c, op));
}

// LINK An,#d: An on the stack (A7 pushes its value from before the push),
// An the frame pointer, the stack d bytes further.
template <class B>
void opLink(cpu_Core& c, uint32_t op) {
  const auto displacement = static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
  const uint32_t frame = c.R[15] - 4;
  writeLong<B>(c, frame, A(c, op), supervisor(c));
  c.R[15] = frame;
  A(c, op) = frame;
  c.R[15] += displacement;
}

// UNLK An: A7 = An + 4 and An = (An); an odd An faults with A7 unchanged.
template <class B>
void opUnlk(cpu_Core& c, uint32_t op) {
  const uint32_t frame = A(c, op);
  c.FaultPC = c.PC + 2;
  const uint32_t saved = readLong<B>(c, frame, supervisor(c));
  c.R[15] = frame + 4;
  A(c, op) = saved;
}

template <class B>
void opRts(cpu_Core& c, uint32_t) {
  jump(c, pullLong<B>(c));
}

template <class B>
void opRtr(cpu_Core& c, uint32_t) {
  const uint32_t ccr = pullWord<B>(c);
  const uint32_t pc = pullLong<B>(c);
  setCcr(c, ccr);
  jump(c, pc);
}

// RTD #d (68010): RTS, then the stack d bytes further.
template <class B>
void opRtd(cpu_Core& c, uint32_t) {
  const auto displacement = static_cast<uint32_t>(static_cast<int16_t>(fetchWord<B>(c)));
  const uint32_t pc = pullLong<B>(c);
  c.R[15] += displacement;
  jump(c, pc);
}

// RTE: the 68000's frame is SR and PC; the 68010 reads the format word after
// them and knows format 0 (four words) and format 8 (29 words, a bus or
// address error, left with the instruction's own address as PC: RTE runs the
// instruction again). Another format raises the format error, stack untouched.
template <class B>
void opRte(cpu_Core& c, uint32_t) {
  if (!privileged<B>(c)) return;
  const uint32_t sp = c.R[15];
  const uint32_t sr = readWord<B>(c, sp, true);
  const uint32_t pc = readLong<B>(c, sp + 2, true);
  uint32_t size = 6;
  if (c.Model == cpu_Model::M68010) {
    const uint32_t format = readWord<B>(c, sp + 6, true) >> 12;
    if (format == 0)
      size = 8;
    else if (format == 8)
      size = 58;
    else
      return raiseAtInstruction<B>(c, cpu_VectorFormatError);
  }
  c.R[15] = sp + size;
  setStatusRegister(c, sr);
  jump(c, pc);
}

// ---- MOVEM -------------------------------------------------------------------------
// The register list word comes first. Bit 0 is D0 and bit 15 A7, except for
// -(An), where bit 0 is A7 and the registers go to memory from A7 down; An in
// the list then stores its value from before the instruction. A fault stacks
// the PC one word past the extension words.

template <class B, int S>
void opMovemToMemory(cpu_Core& c, uint32_t op) {
  const uint32_t list = fetchWord<B>(c);
  const int index = eaIndex(op);
  if (index == 4) {
    uint32_t a = A(c, op);
    c.FaultPC = c.PC + 2;
    for (uint32_t i = 0; i < 16; ++i)
      if (list & (1u << i)) {
        a -= S;
        // A long goes low word first, as MOVE.L writes to -(An).
        if constexpr (S == 4) {
          writeWord<B>(c, a + 2, c.R[15 - i], supervisor(c));
          writeWord<B>(c, a, c.R[15 - i] >> 16, supervisor(c));
        } else {
          writeMem<B, S>(c, a, c.R[15 - i]);
        }
      }
    A(c, op) = a;
    return;
  }
  uint32_t a = eaAddress<B, S>(c, index, op & 7, true);
  c.FaultPC = c.PC + 2;
  for (uint32_t i = 0; i < 16; ++i)
    if (list & (1u << i)) {
      writeMem<B, S>(c, a, c.R[i]);
      a += S;
    }
}

// Words are sign-extended into the whole register, data registers too. (An)+
// leaves An after the last word read, also when An was in the list.
template <class B, int S>
void opMovemToRegisters(cpu_Core& c, uint32_t op) {
  const uint32_t list = fetchWord<B>(c);
  const int index = eaIndex(op);
  uint32_t a = index == 3 ? A(c, op) : eaAddress<B, S>(c, index, op & 7, false);
  c.FaultPC = c.PC + 2;
  for (uint32_t i = 0; i < 16; ++i)
    if (list & (1u << i)) {
      c.R[i] = static_cast<uint32_t>(signExtend<S>(readMem<B, S>(c, a, index >= 9)));
      a += S;
    }
  if (index == 3) A(c, op) = a;
}

// ---- status register, USP and the 68010's control registers ------------------------

// MOVE from SR reads its operand before writing it, as CLR does; the 68010
// makes it privileged.
template <class B, bool Privileged>
void opMoveFromSr(cpu_Core& c, uint32_t op) {
  if (Privileged && !privileged<B>(c)) return;
  RmwOperand<B, 2> dst{eaIndex(op), op & 7};
  dst.read(c);
  dst.write(c, statusRegister(c));
}

template <class B>
void opMoveFromCcr(cpu_Core& c, uint32_t op) {
  writeEa<B, 2>(c, eaIndex(op), op & 7, statusRegister(c) & 0x1F);
}

template <class B>
void opMoveToCcr(cpu_Core& c, uint32_t op) {
  setCcr(c, readEa<B, 2>(c, eaIndex(op), op & 7));
}

template <class B>
void opMoveToSr(cpu_Core& c, uint32_t op) {
  if (!privileged<B>(c)) return;
  setStatusRegister(c, readEa<B, 2>(c, eaIndex(op), op & 7));
}

template <class B>
void opMoveToUsp(cpu_Core& c, uint32_t op) {
  if (!privileged<B>(c)) return;
  c.OtherSP = A(c, op);
}

template <class B>
void opMoveFromUsp(cpu_Core& c, uint32_t op) {
  if (!privileged<B>(c)) return;
  A(c, op) = c.OtherSP;
}

// MOVEC Rc,Rn and Rn,Rc (68010): the extension word holds the general
// register in bits 15-12 and the control register in bits 11-0; a code the
// 68010 does not have is an illegal instruction.
template <class B, bool ToControl>
void opMovec(cpu_Core& c, uint32_t) {
  if (!privileged<B>(c)) return;
  const uint32_t ext = fetchWord<B>(c);
  uint32_t& reg = c.R[ext >> 12];
  switch (ext & 0xFFF) {
    case 0x000:
      if (ToControl) c.SFC = static_cast<uint8_t>(reg & 7); else reg = c.SFC;
      break;
    case 0x001:
      if (ToControl) c.DFC = static_cast<uint8_t>(reg & 7); else reg = c.DFC;
      break;
    case 0x800:
      if (ToControl) c.OtherSP = reg; else reg = c.OtherSP;
      break;
    case 0x801:
      if (ToControl) c.VBR = reg; else reg = c.VBR;
      break;
    default:
      raiseAtInstruction<B>(c, cpu_VectorIllegal);
  }
}

// ---- traps, STOP, RESET -----------------------------------------------------------

template <class B>
void opTrap(cpu_Core& c, uint32_t op) {
  raiseException<B>(c, static_cast<uint8_t>(cpu_VectorTrap0 + (op & 15)), c.PC);
}

template <class B>
void opTrapv(cpu_Core& c, uint32_t) {
  if (flagV(c)) raiseException<B>(c, cpu_VectorTrapv, c.PC);
}

template <class B>
void opStop(cpu_Core& c, uint32_t) {
  if (!privileged<B>(c)) return;
  setStatusRegister(c, fetchWord<B>(c));
  c.Stopped = true;
  c.Attention |= kAttnStopped;
}

// RESET pulses the reset line for the devices; the processor's state stays.
template <class B>
void opReset(cpu_Core& c, uint32_t) {
  privileged<B>(c);
}

template <class B>
void opNop(cpu_Core&, uint32_t) {}

template <class B>
constexpr OpRow kRows[] = {
    {"0110 0000 ---- ----", kEaNone, kOnBoth, opBra<B>},  // BRA
    {"0110 0001 ---- ----", kEaNone, kOnBoth, opBsr<B>},  // BSR
    {"0110 0010 ---- ----", kEaNone, kOnBoth, opBcc<B, 2>},  // BHI
    {"0110 0011 ---- ----", kEaNone, kOnBoth, opBcc<B, 3>},  // BLS
    {"0110 0100 ---- ----", kEaNone, kOnBoth, opBcc<B, 4>},  // BCC
    {"0110 0101 ---- ----", kEaNone, kOnBoth, opBcc<B, 5>},  // BCS
    {"0110 0110 ---- ----", kEaNone, kOnBoth, opBcc<B, 6>},  // BNE
    {"0110 0111 ---- ----", kEaNone, kOnBoth, opBcc<B, 7>},  // BEQ
    {"0110 1000 ---- ----", kEaNone, kOnBoth, opBcc<B, 8>},  // BVC
    {"0110 1001 ---- ----", kEaNone, kOnBoth, opBcc<B, 9>},  // BVS
    {"0110 1010 ---- ----", kEaNone, kOnBoth, opBcc<B, 10>},  // BPL
    {"0110 1011 ---- ----", kEaNone, kOnBoth, opBcc<B, 11>},  // BMI
    {"0110 1100 ---- ----", kEaNone, kOnBoth, opBcc<B, 12>},  // BGE
    {"0110 1101 ---- ----", kEaNone, kOnBoth, opBcc<B, 13>},  // BLT
    {"0110 1110 ---- ----", kEaNone, kOnBoth, opBcc<B, 14>},  // BGT
    {"0110 1111 ---- ----", kEaNone, kOnBoth, opBcc<B, 15>},  // BLE
    {"0101 0000 1100 1---", kEaNone, kOnBoth, opDbcc<B, 0>},  // DBT
    {"0101 0001 1100 1---", kEaNone, kOnBoth, opDbcc<B, 1>},  // DBRA
    {"0101 0010 1100 1---", kEaNone, kOnBoth, opDbcc<B, 2>},  // DBHI
    {"0101 0011 1100 1---", kEaNone, kOnBoth, opDbcc<B, 3>},  // DBLS
    {"0101 0100 1100 1---", kEaNone, kOnBoth, opDbcc<B, 4>},  // DBCC
    {"0101 0101 1100 1---", kEaNone, kOnBoth, opDbcc<B, 5>},  // DBCS
    {"0101 0110 1100 1---", kEaNone, kOnBoth, opDbcc<B, 6>},  // DBNE
    {"0101 0111 1100 1---", kEaNone, kOnBoth, opDbcc<B, 7>},  // DBEQ
    {"0101 1000 1100 1---", kEaNone, kOnBoth, opDbcc<B, 8>},  // DBVC
    {"0101 1001 1100 1---", kEaNone, kOnBoth, opDbcc<B, 9>},  // DBVS
    {"0101 1010 1100 1---", kEaNone, kOnBoth, opDbcc<B, 10>},  // DBPL
    {"0101 1011 1100 1---", kEaNone, kOnBoth, opDbcc<B, 11>},  // DBMI
    {"0101 1100 1100 1---", kEaNone, kOnBoth, opDbcc<B, 12>},  // DBGE
    {"0101 1101 1100 1---", kEaNone, kOnBoth, opDbcc<B, 13>},  // DBLT
    {"0101 1110 1100 1---", kEaNone, kOnBoth, opDbcc<B, 14>},  // DBGT
    {"0101 1111 1100 1---", kEaNone, kOnBoth, opDbcc<B, 15>},  // DBLE
    {"0101 0000 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 0>},  // ST
    {"0101 0001 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 1>},  // SF
    {"0101 0010 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 2>},  // SHI
    {"0101 0011 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 3>},  // SLS
    {"0101 0100 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 4>},  // SCC
    {"0101 0101 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 5>},  // SCS
    {"0101 0110 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 6>},  // SNE
    {"0101 0111 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 7>},  // SEQ
    {"0101 1000 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 8>},  // SVC
    {"0101 1001 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 9>},  // SVS
    {"0101 1010 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 10>},  // SPL
    {"0101 1011 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 11>},  // SMI
    {"0101 1100 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 12>},  // SGE
    {"0101 1101 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 13>},  // SLT
    {"0101 1110 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 14>},  // SGT
    {"0101 1111 11-- ----", kEaDataAlt, kOnBoth, opScc<B, 15>},  // SLE

    {"0100 1110 11-- ----", kEaControl, kOnBoth, nullptr, byEa([]<int M> { return &opJmp<B, M>; })},  // JMP
    {"0100 1110 10-- ----", kEaControl, kOnBoth, nullptr, byEa([]<int M> { return &opJsr<B, M>; })},  // JSR
    {"0100 ---1 11-- ----", kEaControl, kOnBoth, nullptr, byEa([]<int M> { return &opLea<B, M>; })},  // LEA
    {"0100 1000 01-- ----", kEaControl, kOnBoth, nullptr, byEa([]<int M> { return &opPea<B, M>; })},  // PEA
    {"0100 1110 0101 0---", kEaNone, kOnBoth, opLink<B>},    // LINK
    {"0100 1110 0101 1---", kEaNone, kOnBoth, opUnlk<B>},    // UNLK
    {"0100 1110 0111 0101", kEaNone, kOnBoth, opRts<B>},     // RTS
    {"0100 1110 0111 0111", kEaNone, kOnBoth, opRtr<B>},     // RTR
    {"0100 1110 0111 0011", kEaNone, kOnBoth, opRte<B>},     // RTE
    {"0100 1110 0111 0100", kEaNone, kOn68010, opRtd<B>},    // RTD

    {"0100 1000 10-- ----", kEaControlAlt | kEaPreDec, kOnBoth, opMovemToMemory<B, 2>},  // MOVEM.W regs,<ea>
    {"0100 1000 11-- ----", kEaControlAlt | kEaPreDec, kOnBoth, opMovemToMemory<B, 4>},  // MOVEM.L regs,<ea>
    {"0100 1100 10-- ----", kEaControl | kEaPostInc, kOnBoth, opMovemToRegisters<B, 2>},  // MOVEM.W <ea>,regs
    {"0100 1100 11-- ----", kEaControl | kEaPostInc, kOnBoth, opMovemToRegisters<B, 4>},  // MOVEM.L <ea>,regs

    {"0100 0000 11-- ----", kEaDataAlt, kOn68000, opMoveFromSr<B, false>},  // MOVE from SR
    {"0100 0000 11-- ----", kEaDataAlt, kOn68010, opMoveFromSr<B, true>},   // privileged on the 68010
    {"0100 0010 11-- ----", kEaDataAlt, kOn68010, opMoveFromCcr<B>},        // MOVE from CCR
    {"0100 0100 11-- ----", kEaData, kOnBoth, opMoveToCcr<B>},              // MOVE to CCR
    {"0100 0110 11-- ----", kEaData, kOnBoth, opMoveToSr<B>},               // MOVE to SR
    {"0100 1110 0110 0---", kEaNone, kOnBoth, opMoveToUsp<B>},              // MOVE An,USP
    {"0100 1110 0110 1---", kEaNone, kOnBoth, opMoveFromUsp<B>},            // MOVE USP,An
    {"0100 1110 0111 1010", kEaNone, kOn68010, opMovec<B, false>},          // MOVEC Rc,Rn
    {"0100 1110 0111 1011", kEaNone, kOn68010, opMovec<B, true>},           // MOVEC Rn,Rc

    {"0100 1110 0100 ----", kEaNone, kOnBoth, opTrap<B>},   // TRAP #n
    {"0100 1110 0111 0110", kEaNone, kOnBoth, opTrapv<B>},  // TRAPV
    {"0100 1110 0111 0010", kEaNone, kOnBoth, opStop<B>},   // STOP
    {"0100 1110 0111 0000", kEaNone, kOnBoth, opReset<B>},  // RESET
    {"0100 1110 0111 0001", kEaNone, kOnBoth, opNop<B>},    // NOP

    {"1010 ---- ---- ----", kEaNone, kOnBoth, opLineA<B>},  // line A
    {"1111 ---- ---- ----", kEaNone, kOnBoth, opLineF<B>},  // line F
};

}  // namespace

template <class B>
RowList systemRows() {
  return {kRows<B>, static_cast<int>(std::size(kRows<B>))};
}

template RowList systemRows<FlatBus>();
template RowList systemRows<MmuBus>();

}  // namespace m68k
