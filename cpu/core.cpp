/*
 * Runs a 68000 or 68010 core over either a flat byte array or the MMU's paged store, and keeps the
 * state that the decoded instruction handlers share: SR, both stack pointers, the fetch window,
 * the pending interrupt and the Attention bits. run() checks Attention only when it is non-zero,
 * so every change that could stop or redirect execution must set a bit there; watchFor and
 * setStatusRegister keep kAttnWatch and kAttnInterrupt in step with breakpoints, trace and pending
 * levels. Bus and address errors are thrown as Fault and caught in run(), which stacks the group 0
 * frame. Exceptions and interrupts go through hookTakes first, and the hook may take them, drop
 * them or stop the run.
 */
#include "cpu/core.h"

#include <type_traits>

#include "cpu/exec.h"
#include "memory/mmu.h"

namespace m68k {

// A cached copy of the MMU's page table, main store, page bits and page mask, read on the fast
// path. Call refreshMmuView before MmuBus is used and after each MMU call.
MmuView mmuView;

// With no table, bits 32 and a single zero entry send every address to index 0. That entry lacks
// the CPU kind, so fetchWindow opens no window.
void refreshMmuView() {
  MmuView& v = mmuView;
  v.table = mmu_PageTable();
  const mmu_MainStoreView main = mmu_MainStore();
  v.bytes = main.Bytes;
  v.size = main.Bytes ? main.Size : 0;
  v.bits = static_cast<uint32_t>(mmu_PageBits);
  v.mask = static_cast<uint32_t>(mmu_PageMask);
  // Without a page table nothing is mapped: a table of one empty page serves.
  static const uint32_t kNothingMapped[1] = {0};
  if (!v.table) {
    v.table = kNothingMapped;
    v.bits = 32;
  }
}

namespace {
constexpr Int modeOf(bool super) { return super ? 1 : 0; }
}  // namespace

// A negative result is passed on as it stands; otherwise only the low byte is kept. The view is
// rebuilt afterwards so the fast path sees the table as the call left it.
int64_t MmuBus::slowRead8(uint32_t a, bool super) {
  const Int v = mmu_GetByte(a, modeOf(super));
  refreshMmuView();
  return v < 0 ? v : (v & 0xFF);
}

int64_t MmuBus::slowRead16(uint32_t a, bool super) {
  const Int v = mmu_GetWord(a, modeOf(super));
  refreshMmuView();
  return v;
}

bool MmuBus::slowWrite8(uint32_t a, uint32_t v, bool super) {
  const Int r = mmu_SetByte(a, static_cast<uint8_t>(v), modeOf(super));
  refreshMmuView();
  return r == 0;
}

// Stores big-endian: the high byte at a, then the low byte at a + 1, wrapped to the address space.
// If the first byte fails, the second is never written.
bool MmuBus::slowWrite16(uint32_t a, uint32_t v, bool super) {
  if (mmu_SetByte(a, static_cast<uint8_t>(v >> 8), modeOf(super)) != 0) return false;
  const Int r = mmu_SetByte((a + 1) & kAddressMask, static_cast<uint8_t>(v), modeOf(super));
  refreshMmuView();
  return r == 0;
}

// FetchSize is zeroed first, so every early return leaves no window. Example with bits 12 and mask
// 0xFFF: a = 0x12345 gives start 0x12000 and size 0x1000. The size is clipped to what remains of
// the store past base and to the end of the address space.
void MmuBus::fetchWindow(cpu_Core& c, uint32_t a, bool super) {
  c.FetchSize = 0;
  const MmuView& v = mmuView;
  const uint32_t entry = v.table[static_cast<uint64_t>(a) >> v.bits];
  // The low three bits must be the CPU kind, and the read right for the current state must be set.
  if ((entry & (7 | readRight(super))) != (mmu_KindCpu | readRight(super))) return;
  const uint64_t base = static_cast<uint64_t>(entry >> 8) << v.bits;
  if (base >= v.size) return;
  const uint64_t start = a & ~static_cast<uint64_t>(v.mask);
  uint64_t size = static_cast<uint64_t>(v.mask) + 1;
  if (size > v.size - base) size = v.size - base;
  if (size > kAddressMask + 1 - start) size = kAddressMask + 1 - start;
  c.FetchBytes = v.bytes + base;
  c.FetchStart = static_cast<uint32_t>(start);
  c.FetchSize = static_cast<uint32_t>(size);
}

// ---- status register ----------------------------------------------------------

void watchFor(cpu_Core& c) {
  // kAttnWatch stays set while any breakpoint exists or the T bit (0x8000) is on, so run() checks
  // both only in that case.
  if (c.BreakpointCount || (c.SRHigh & 0x8000))
    c.Attention |= kAttnWatch;
  else
    c.Attention &= static_cast<uint8_t>(~kAttnWatch);
}

namespace {

// The SR bits each model has: T, S, the interrupt mask and the five flags.
constexpr uint16_t kSrMask = 0xA71F;

}  // namespace

// SRHigh holds T, S and the mask in their SR positions. The five flags are rebuilt from the core's
// flag state into bits 4 to 0.
uint16_t statusRegister(const cpu_Core& c) {
  return static_cast<uint16_t>(c.SRHigh | (flagX(c) << 4) | (flagN(c) << 3) | (flagZ(c) << 2) | (flagV(c) << 1) |
                               static_cast<uint32_t>(flagC(c)));
}

// R[15] is always the active stack pointer and OtherSP the inactive one. When S changes they swap,
// so pushes after the call use the new state's stack.
void setStatusRegister(cpu_Core& c, uint32_t sr) {
  sr &= kSrMask;
  const bool wasSuper = supervisor(c);
  c.SRHigh = static_cast<uint16_t>(sr & 0xFF00);
  setCcr(c, sr);
  if (wasSuper != supervisor(c)) {
    const uint32_t other = c.OtherSP;
    c.OtherSP = c.R[15];
    c.R[15] = other;
    c.FetchSize = 0;  // the page's rights for the new state are another matter
  }
  // A lowered mask may let a waiting interrupt in.
  if (c.PendingLevel) c.Attention |= kAttnInterrupt;
  // This picks up a T bit that was set or cleared by this call.
  watchFor(c);
}

// ---- faults -------------------------------------------------------------------

void busError(cpu_Core& c, uint32_t address, bool write, bool program, bool byte) {
  // Thrown out of the instruction handler and caught in run(), which counts the step and passes
  // the fault to groupZero.
  throw Fault{address, c.FaultPC, c.IR, cpu_VectorBusError, write, program, byte};
}

void addressError(cpu_Core& c, uint32_t address, bool write, bool program) {
  throw Fault{address, c.FaultPC, c.IR, cpu_VectorAddressError, write, program, false};
}

// Takes the prefetched word in place of IR for the frame's instruction register.
void addressErrorAfterPrefetch(cpu_Core& c, uint32_t address, bool write, uint16_t next) {
  throw Fault{address, c.FaultPC, next, cpu_VectorAddressError, write, false, false};
}

namespace {

// Asks the hook about an exception; true when the core is to process it.
// PC holds the return address while the hook runs.
bool hookTakes(cpu_Core& c, cpu_Exception& e) {
  if (!c.Hook) return true;
  c.PC = e.ReturnAddress;
  // Continue drops the exception and leaves PC at the return address. An answer outside the three
  // cases falls through and is processed.
  switch (c.Hook(c, e)) {
    case cpu_ExceptionAnswer::Take:
      return true;
    case cpu_ExceptionAnswer::Stop:
      // The instruction is as if not run: no trace of it is owed either.
      c.PC = e.InstructionAddress;
      c.LastException = e;
      c.Attention = static_cast<uint8_t>((c.Attention | kAttnStop) & ~kAttnTrace);
      return false;
    case cpu_ExceptionAnswer::Continue:
      return false;
  }
  return true;
}

// Enters the supervisor state for an exception: answers the SR to stack.
uint16_t enterException(cpu_Core& c) {
  // Sets S and clears T through setStatusRegister, so the stacks swap before anything is pushed.
  // It returns the SR as it was.
  const uint16_t sr = statusRegister(c);
  setStatusRegister(c, (sr | 0x2000) & ~0x8000u);
  return sr;
}

template <class B>
uint32_t vectorTarget(cpu_Core& c, uint8_t vector) {
  // Read as a supervisor access. With VBR 0, vector 3 reads the long at address 12.
  return readLong<B>(c, c.VBR + 4u * vector, true);
}

// Group 1 and 2 frames: the 68000's three words, the 68010's format 0 of four.
template <class B>
void stackShortFrame(cpu_Core& c, uint8_t vector, uint16_t sr, uint32_t pc) {
  // The 68010 format 0 word is just the vector offset. Pushing it first leaves SR on top of the
  // stack, then PC.
  if (c.Model == cpu_Model::M68010) pushWord<B>(c, 4u * vector);
  pushLong<B>(c, pc);
  pushWord<B>(c, sr);
}

}  // namespace

template <class B>
void raiseException(cpu_Core& c, uint8_t vector, uint32_t returnPC) {
  cpu_Exception e;
  e.Vector = vector;
  e.InstructionAddress = c.InstructionStart;
  e.Opcode = c.IR;
  // A 68000 has no format word, so it stacks only PC and SR.
  e.ReturnAddress = returnPC;
  // Illegal, line A/F and privilege violation end the instruction before it
  // runs: no trace follows them.
  if (vector == cpu_VectorIllegal || vector == cpu_VectorPrivilege || vector == cpu_VectorLineA ||
      vector == cpu_VectorLineF)
    c.Attention &= static_cast<uint8_t>(~kAttnTrace);
  if (!hookTakes(c, e)) return;
  const uint16_t sr = enterException(c);
  stackShortFrame<B>(c, vector, sr, returnPC);
  jump(c, vectorTarget<B>(c, vector));
}

// Explicit instantiations for both bus kinds, so handlers in other files can call raiseException.
template void raiseException<FlatBus>(cpu_Core&, uint8_t, uint32_t);
template void raiseException<MmuBus>(cpu_Core&, uint8_t, uint32_t);

namespace {

// Trace and interrupts come between instructions: their frame holds the next
// instruction's address.
template <class B>
void raiseBetween(cpu_Core& c, uint8_t vector, uint16_t newMask = 0xFFFF) {
  cpu_Exception e;
  e.Vector = vector;
  e.InstructionAddress = c.PC;
  e.ReturnAddress = c.PC;
  // An interrupt or a trace ends a STOP.
  c.Stopped = false;
  c.Attention &= static_cast<uint8_t>(~kAttnStopped);
  const uint32_t savedStart = c.InstructionStart;
  // The hook sees the next instruction as the current one. The real start is restored whether or
  // not the exception is taken.
  c.InstructionStart = c.PC;
  const bool take = hookTakes(c, e);
  c.InstructionStart = savedStart;
  if (!take) return;
  const uint16_t sr = enterException(c);
  // The 0xFFFF default keeps the mask. An interrupt passes its level, so a level 5 interrupt
  // leaves a mask of 5 and blocks levels 5 and below.
  if (newMask != 0xFFFF) c.SRHigh = static_cast<uint16_t>((c.SRHigh & ~0x0700u) | (newMask << 8));
  stackShortFrame<B>(c, vector, sr, e.ReturnAddress);
  jump(c, vectorTarget<B>(c, vector));
}

void halt(cpu_Core& c) {
  c.Halted = true;
  c.Attention |= kAttnHalted;
}

// Bus and address errors. The 68000 stacks seven words: PC, SR, the
// instruction register, the access address and a word with the instruction
// register's upper bits, R/W, I/N and the function code. The 68010 stacks its
// format 8 frame of 29 words, whose internal state this core leaves zero: its
// PC is the faulting instruction's, so that RTE runs the instruction again.
template <class B>
void groupZero(cpu_Core& c, const Fault& f) {
  c.Attention &= static_cast<uint8_t>(~kAttnTrace);
  cpu_Exception e;
  e.Vector = f.vector;
  e.InstructionAddress = c.InstructionStart;
  e.Opcode = c.IR;
  // A 68010 frame returns to the faulting instruction; a 68000 frame keeps the PC the fault
  // recorded.
  e.ReturnAddress = c.Model == cpu_Model::M68010 ? c.InstructionStart : f.pc;
  e.FaultAddress = f.address;
  e.FaultWrite = f.write;
  e.FaultProgram = f.program;
  if (!hookTakes(c, e)) return;
  const bool wasSuper = supervisor(c);
  // Example: a supervisor data access gives 4 | 1 = 5, and a user program fetch gives 0 | 2 = 2.
  const uint32_t functionCode = (wasSuper ? 4u : 0u) | (f.program ? 2u : 1u);
  // A fault raised while stacking the frame or reading the vector halts the core rather than
  // nesting.
  try {
    const uint16_t sr = enterException(c);
    if (c.Model == cpu_Model::M68010) {
      // From the highest address down: 16 words of internal information, the
      // instruction input buffer, a reserved word, the data input buffer, a
      // reserved word, the data output buffer, a reserved word, the fault
      // address, the special status word, then the format 0 words.
      c.R[15] -= 2 * 16 + 2 * 6;
      for (uint32_t i = 0; i < 22; ++i) writeWord<B>(c, c.R[15] + 2 * i, 0, true);
      pushLong<B>(c, f.address);
      const uint32_t ssw =
          (f.program ? 0x2000u : 0x1000u) | (f.byte ? 0x200u : 0u) | (f.write ? 0u : 0x100u) | functionCode;
      pushWord<B>(c, ssw);
      pushWord<B>(c, 0x8000u | 4u * f.vector);
      pushLong<B>(c, e.ReturnAddress);
      pushWord<B>(c, sr);
    } else {
      // After these pushes the status word built from IR's upper bits, R/W and the function code
      // is on top of the stack, then the address, IR, SR and PC.
      pushLong<B>(c, f.pc);
      pushWord<B>(c, sr);
      pushWord<B>(c, f.ir);
      pushLong<B>(c, f.address);
      pushWord<B>(c, (f.ir & 0xFFE0u) | (f.write ? 0u : 0x10u) | functionCode);
    }
    jump(c, vectorTarget<B>(c, f.vector));
  } catch (const Fault&) {
    halt(c);
  }
}

bool interruptDeliverable(const cpu_Core& c) {
  // Level 7 ignores the mask. Otherwise the level must exceed it: with a mask of 3, level 4 is
  // delivered and level 3 waits.
  return c.PendingLevel == 7 || c.PendingLevel > ((c.SRHigh >> 8) & 7);
}

bool isBreakpoint(const cpu_Core& c, uint32_t pc) {
  const uint32_t word = (pc & kAddressMask) >> 1;
  // The bitmap has one bit per even address. Example: pc 0x1000 gives word 0x800, element 0x20,
  // bit 0. The caller must know the bitmap is allocated.
  return (c.Breakpoints[word >> 6] >> (word & 63)) & 1;
}

template <class B>
cpu_RunResult run(cpu_Core& c, uint64_t count, bool breakOnFirst) {
  // Returns one handler per opcode value, indexed by the fetched opcode below.
  const Handler* const table = decodeTable<B>(c.Model);
  if constexpr (std::is_same_v<B, MmuBus>) refreshMmuView();
  // The map or the RAM may have changed since the last run, and the
  // breakpoints and the trace bit.
  c.FetchSize = 0;
  watchFor(c);
  cpu_RunResult result;
  uint64_t done = 0;
  bool checkBreakpoint = breakOnFirst;
  // The outer loop exists only to catch Fault and re-enter the inner loop once the group 0 frame
  // is stacked.
  for (;;) {
    try {
      for (;;) {
        if (c.Attention) [[unlikely]] {
          // Set by a hook that answered Stop; it ends the run before any further step.
          if (c.Attention & kAttnStop) {
            c.Attention &= static_cast<uint8_t>(~kAttnStop);
            result.Reason = cpu_StopReason::Exception;
            break;
          }
          // The fields are the truth: the monitor may have cleared them.
          if (!c.Stopped) c.Attention &= static_cast<uint8_t>(~kAttnStopped);
          if (!c.Halted) c.Attention &= static_cast<uint8_t>(~kAttnHalted);
          // These checks run in this order: stop, halt, STOP state, count, trace, interrupt, then
          // breakpoint. So a pending trace is still owed when the count runs out and is raised
          // first by the next run.
          if (c.Attention & kAttnHalted) {
            result.Reason = cpu_StopReason::Halted;
            break;
          }
          const bool interrupt = (c.Attention & kAttnInterrupt) && interruptDeliverable(c);
          // A STOP with nothing to wake it ends the run. It does not wait.
          if ((c.Attention & kAttnStopped) && !(c.Attention & kAttnTrace) && !interrupt) {
            result.Reason = cpu_StopReason::Stopped;
            break;
          }
          if (done == count) {
            result.Reason = cpu_StopReason::Count;
            break;
          }
          if (c.Attention & kAttnTrace) {
            c.Attention &= static_cast<uint8_t>(~kAttnTrace);
            // A raised trace or interrupt does not count as a step, and the loop checks Attention
            // again before the next instruction.
            raiseBetween<B>(c, cpu_VectorTrace);
            continue;
          }
          if (interrupt) {
            const uint8_t level = c.PendingLevel;
            c.PendingLevel = 0;
            c.Attention &= static_cast<uint8_t>(~kAttnInterrupt);
            raiseBetween<B>(c, static_cast<uint8_t>(cpu_VectorSpurious + level), level);
            continue;
          }
          if (c.Attention & kAttnWatch) {
            // checkBreakpoint is false only before the first instruction when breakOnFirst is
            // false, so stepping or running from a breakpoint moves off it.
            if (c.BreakpointCount && checkBreakpoint && isBreakpoint(c, c.PC)) {
              result.Reason = cpu_StopReason::Breakpoint;
              break;
            }
            // Marks a trace due once the instruction about to run completes.
            if (c.SRHigh & 0x8000) c.Attention |= kAttnTrace;
          }
        } else if (done == count) {
          result.Reason = cpu_StopReason::Count;
          break;
        }
        checkBreakpoint = true;
        c.InstructionStart = c.PC;
        const uint32_t op = fetchOpcode<B>(c);
        c.IR = static_cast<uint16_t>(op);
        // FaultPC is taken after the opcode fetch, so a 68000 fault frame holds an address past
        // the opcode word.
        c.FaultPC = c.PC;
        table[op](c, op);
        ++done;
      }
      break;
    } catch (const Fault& f) {
      // The aborted instruction counts: a step that faults is a step.
      ++done;
      checkBreakpoint = true;
      groupZero<B>(c, f);
    }
  }
  // Executed counts instructions, including ones aborted by a fault, across all runs.
  c.Executed += done;
  result.Executed = done;
  return result;
}

cpu_RunResult runOn(cpu_Core& c, uint64_t count, bool breakOnFirst) {
  if (c.Bus == cpu_BusKind::Flat) return run<FlatBus>(c, count, breakOnFirst);
  return run<MmuBus>(c, count, breakOnFirst);
}

}  // namespace

}  // namespace m68k

using namespace m68k;

void cpu_SetModel(cpu_Core& core, cpu_Model model) {
  core.Model = model;
  // The 68000 has no VBR, SFC or DFC, so they are zeroed.
  if (model == cpu_Model::M68000) core.VBR = core.SFC = core.DFC = 0;
}

void cpu_UseMmuBus(cpu_Core& core) {
  core.Bus = cpu_BusKind::Mmu;
  core.FlatBytes = nullptr;
  core.FlatSize = 0;
}

void cpu_UseFlatBus(cpu_Core& core, uint8_t* bytes, uint32_t size) {
  core.Bus = cpu_BusKind::Flat;
  core.FlatBytes = bytes;
  // A null array gives size 0. Otherwise the size is clipped to 0x1000000 bytes.
  core.FlatSize = bytes ? (size < 0x1000000 ? size : 0x1000000) : 0;
}

namespace {

template <class B>
void resetOn(cpu_Core& c) {
  // Swaps the stacks now so that R[15] is the supervisor slot once SRHigh sets S below.
  if (!supervisor(c)) {
    const uint32_t other = c.OtherSP;
    c.OtherSP = c.R[15];
    c.R[15] = other;
  }
  c.SRHigh = 0x2700;
  c.VBR = 0;
  c.Stopped = false;
  c.Halted = false;
  // The reset keeps a pending interrupt but clears the trace, stop and halt bits.
  c.Attention = c.PendingLevel ? kAttnInterrupt : 0;
  try {
    // SSP is loaded from address 0 and PC from address 4. A fault while reading either halts the
    // core.
    c.R[15] = readLong<B>(c, 0, true, true);
    c.PC = readLong<B>(c, 4, true, true);
  } catch (const Fault&) {
    halt(c);
  }
}

}  // namespace

void cpu_Reset(cpu_Core& core) {
  if (core.Bus == cpu_BusKind::Flat)
    resetOn<FlatBus>(core);
  else {
    refreshMmuView();
    resetOn<MmuBus>(core);
  }
}

// breakOnFirst is false here, so a breakpoint at PC never stops the single step.
cpu_RunResult cpu_Step(cpu_Core& core) { return runOn(core, 1, false); }

cpu_RunResult cpu_Run(cpu_Core& core, uint64_t count) { return runOn(core, count, false); }

uint16_t cpu_GetSR(const cpu_Core& core) { return statusRegister(core); }

void cpu_SetSR(cpu_Core& core, uint16_t sr) { setStatusRegister(core, sr); }

uint32_t cpu_Get(const cpu_Core& core, cpu_Register r) {
  const auto n = static_cast<int>(r);
  // Indices up to A7 map straight onto R, so A7 is whichever stack pointer is active.
  if (n <= static_cast<int>(cpu_Register::A7)) return core.R[n];
  switch (r) {
    case cpu_Register::PC: return core.PC;
    case cpu_Register::SR: return statusRegister(core);
    case cpu_Register::CCR: return statusRegister(core) & 0x1F;
    // The inactive stack pointer lives in OtherSP.
    case cpu_Register::USP: return supervisor(core) ? core.OtherSP : core.R[15];
    case cpu_Register::SSP: return supervisor(core) ? core.R[15] : core.OtherSP;
    case cpu_Register::VBR: return core.VBR;
    case cpu_Register::SFC: return core.SFC;
    case cpu_Register::DFC: return core.DFC;
    default: return 0;
  }
}

void cpu_Set(cpu_Core& core, cpu_Register r, uint32_t value) {
  const auto n = static_cast<int>(r);
  if (n <= static_cast<int>(cpu_Register::A7)) {
    core.R[n] = value;
    return;
  }
  const bool m68010 = core.Model == cpu_Model::M68010;
  switch (r) {
    case cpu_Register::PC: core.PC = value; break;
    case cpu_Register::SR: setStatusRegister(core, value); break;
    case cpu_Register::CCR: setCcr(core, value); break;
    case cpu_Register::USP: (supervisor(core) ? core.OtherSP : core.R[15]) = value; break;
    case cpu_Register::SSP: (supervisor(core) ? core.R[15] : core.OtherSP) = value; break;
    // On a 68000, VBR, SFC and DFC stay 0 whatever is written; on a 68010, SFC and DFC keep three
    // bits.
    case cpu_Register::VBR: core.VBR = m68010 ? value : 0; break;
    case cpu_Register::SFC: core.SFC = m68010 ? static_cast<uint8_t>(value & 7) : 0; break;
    case cpu_Register::DFC: core.DFC = m68010 ? static_cast<uint8_t>(value & 7) : 0; break;
    default: break;
  }
}

cpu_Regs cpu_GetRegs(const cpu_Core& core) {
  cpu_Regs regs;
  for (int i = 0; i < 8; ++i) {
    regs.D[i] = core.R[i];
    regs.A[i] = core.R[8 + i];
  }
  regs.PC = core.PC;
  regs.SR = statusRegister(core);
  regs.USP = cpu_Get(core, cpu_Register::USP);
  regs.SSP = cpu_Get(core, cpu_Register::SSP);
  regs.VBR = core.VBR;
  regs.SFC = core.SFC;
  regs.DFC = core.DFC;
  return regs;
}

void cpu_SetRegs(cpu_Core& core, const cpu_Regs& regs) {
  for (int i = 0; i < 8; ++i) {
    core.R[i] = regs.D[i];
    core.R[8 + i] = regs.A[i];
  }
  core.PC = regs.PC;
  // These go in before SR, whose change of state swaps the stacks.
  cpu_Set(core, cpu_Register::VBR, regs.VBR);
  cpu_Set(core, cpu_Register::SFC, regs.SFC);
  cpu_Set(core, cpu_Register::DFC, regs.DFC);
  // The record's A7 belongs to the record's state: set the state first, then
  // both stack pointers by name.
  setStatusRegister(core, regs.SR);
  cpu_Set(core, cpu_Register::USP, regs.USP);
  cpu_Set(core, cpu_Register::SSP, regs.SSP);
}

void cpu_SetBreakpoint(cpu_Core& core, uint32_t address, bool set) {
  // Odd addresses are ignored, since instructions start on even addresses.
  if (address & 1) return;
  const uint32_t word = (address & kAddressMask) >> 1;
  if (core.Breakpoints.empty()) {
    if (!set) return;
    // The bitmap is allocated on the first set, one bit for each even address of the space. A
    // clear before that allocates nothing.
    core.Breakpoints.assign((kAddressMask + 1) / 2 / 64, 0);
  }
  uint64_t& bits = core.Breakpoints[word >> 6];
  const uint64_t bit = uint64_t{1} << (word & 63);
  // Setting a set bit or clearing a clear one changes nothing, so BreakpointCount always equals
  // the number of set bits.
  if (((bits & bit) != 0) == set) return;
  bits ^= bit;
  core.BreakpointCount += set ? 1 : static_cast<uint32_t>(-1);
}

bool cpu_IsBreakpoint(const cpu_Core& core, uint32_t address) {
  return !(address & 1) && !core.Breakpoints.empty() && isBreakpoint(core, address);
}

void cpu_ClearBreakpoints(cpu_Core& core) {
  core.Breakpoints.clear();
  // Frees the bitmap as well as clearing it, so cpu_IsBreakpoint and run() see it as empty.
  core.Breakpoints.shrink_to_fit();
  core.BreakpointCount = 0;
}

void cpu_Interrupt(cpu_Core& core, uint8_t level) {
  // Only three bits are kept: level 9 becomes 1, and level 0 withdraws the request.
  core.PendingLevel = level & 7;
  if (core.PendingLevel)
    core.Attention |= kAttnInterrupt;
  else
    core.Attention &= static_cast<uint8_t>(~kAttnInterrupt);
}

uint32_t cpu_VectorAddress(const cpu_Core& core, uint8_t vector) { return (core.VBR + 4u * vector) & kAddressMask; }

// Reads two words as a supervisor access and returns the first negative result as the error.
// Otherwise it returns high << 16 | low. The second read is skipped when the first fails.
int64_t cpu_ReadVector(cpu_Core& core, uint8_t vector) {
  const uint32_t a = cpu_VectorAddress(core, vector);
  int64_t high, low;
  if (core.Bus == cpu_BusKind::Flat) {
    high = FlatBus::read16(core, a, true);
    low = high < 0 ? high : FlatBus::read16(core, (a + 2) & kAddressMask, true);
  } else {
    refreshMmuView();
    high = MmuBus::read16(core, a, true);
    low = high < 0 ? high : MmuBus::read16(core, (a + 2) & kAddressMask, true);
  }
  if (high < 0) return high;
  if (low < 0) return low;
  return high << 16 | low;
}
