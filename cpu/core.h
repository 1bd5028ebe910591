#pragma once
// The 68000/68010 processor: registers, one handler per opcode word from a
// table filled once, effective addresses and flags, exceptions with their
// stack frames, and a run loop that says why it stopped. The core reaches
// memory only through its bus: the memory manager (as the program runs code)
// or a flat RAM that its owner fills (the instruction vector tests).
//
// What sits above (the monitor) owns breakpoints' meaning, stop texts,
// firmware and budgets; it drives the core with these operations:
//
//   cpu_Core core;                       // a 68000 on the memory manager
//   cpu_Reset(core);                     // SSP from 0, PC from 4
//   core.Hook = [](cpu_Core&, const cpu_Exception& e) { ... };
//   cpu_RunResult r = cpu_Run(core, 100000);   // one slice; r.Reason says why it ended
//
// Not thread-safe: one thread drives a core; nothing else may touch it while
// cpu_Step or cpu_Run is running. Several cores may run on separate threads
// when their buses are separate (the memory manager's is one per process).
#include <cstdint>
#include <functional>
#include <vector>

enum class cpu_Model : uint8_t {
  M68000,
  M68010,  // adds VBR, SFC, DFC, MOVEC, MOVES, RTD, MOVE from CCR, a privileged MOVE from SR, frame formats 0 and 8
};

// Where the core's bus accesses go.
enum class cpu_BusKind : uint8_t {
  Mmu,   // mmu_GetByte/mmu_GetWord/mmu_SetByte: mode 1 supervisor, 0 user; -1 and -2 are bus errors
  Flat,  // a byte array the owner keeps: addresses past its end are bus errors
};

enum class cpu_Register : uint8_t {
  D0, D1, D2, D3, D4, D5, D6, D7,
  A0, A1, A2, A3, A4, A5, A6, A7,  // A7: the stack pointer of the present state (SSP when S is set)
  PC, SR, CCR, USP, SSP, VBR, SFC, DFC,
};

// The programmer's model as one record, for the monitor's register display
// and for tests: both stack pointers are filled, A[7] is the active one.
struct cpu_Regs {
  uint32_t D[8] = {};
  uint32_t A[8] = {};
  uint32_t PC = 0;
  uint16_t SR = 0;
  uint32_t USP = 0;
  uint32_t SSP = 0;
  uint32_t VBR = 0;
  uint8_t SFC = 0;
  uint8_t DFC = 0;
};

// The exception vector numbers the core takes by itself.
enum cpu_Vector : uint8_t {
  cpu_VectorBusError = 2,
  cpu_VectorAddressError = 3,
  cpu_VectorIllegal = 4,
  cpu_VectorZeroDivide = 5,
  cpu_VectorChk = 6,
  cpu_VectorTrapv = 7,
  cpu_VectorPrivilege = 8,
  cpu_VectorTrace = 9,
  cpu_VectorLineA = 10,
  cpu_VectorLineF = 11,
  cpu_VectorFormatError = 14,    // 68010: RTE found a frame format it does not know
  cpu_VectorSpurious = 24,       // interrupt autovectors are 24 + level
  cpu_VectorTrap0 = 32,          // TRAP #n is 32 + n
};

// One exception as the hook sees it, before the core stacks anything.
struct cpu_Exception {
  uint8_t Vector = 0;
  // The instruction that raised it: its first word's address and that word.
  // For trace and interrupts, the next instruction to run.
  uint32_t InstructionAddress = 0;
  uint16_t Opcode = 0;
  // The PC the frame would hold: after the instruction for TRAP, TRAPV, CHK,
  // DIVU/DIVS by zero and trace; the instruction itself for illegal, line A,
  // line F and privilege violation; for bus and address errors the 68000's
  // PC as far as it had advanced, the 68010's the instruction itself (RTE
  // from its frame runs the instruction again).
  uint32_t ReturnAddress = 0;
  // Bus and address errors only: the access (its full 32-bit address; the bus
  // saw the low 24 bits), and what kind of access it was.
  uint32_t FaultAddress = 0;
  bool FaultWrite = false;
  bool FaultProgram = false;  // an instruction-stream access (function code 2 or 6)
};

// What the hook wants done with an exception.
enum class cpu_ExceptionAnswer : uint8_t {
  Take,      // process it as the processor does: stack a frame, jump through the vector
  Stop,      // stack nothing; the run ends with cpu_StopReason::Exception and PC at
             // InstructionAddress (the faulting instruction; for trace and interrupts, the next one)
  Continue,  // stack nothing and go on at the core's PC, which the hook may have changed:
             // on entry it holds ReturnAddress (after a TRAP, the next instruction)
};

// Called before the core takes an exception, with the registers as the
// instruction left them and PC at ReturnAddress. The hook may read and change
// the registers and memory, but not run the core. Exceptions raised while a
// group 0 frame is being stacked (a double fault halts the processor) do not
// reach it.
using cpu_ExceptionHook = std::function<cpu_ExceptionAnswer(struct cpu_Core&, const cpu_Exception&)>;

enum class cpu_StopReason : uint8_t {
  Count,       // the instructions asked for have run
  Stopped,     // the processor is in the stopped state (STOP), waiting for an interrupt
  Breakpoint,  // PC is at a breakpoint, its instruction not yet run
  Exception,   // the hook answered Stop; cpu_Core::LastException says which
  Halted,      // a bus or address error while stacking a bus or address error frame, or an
               // unreadable reset vector: only cpu_Reset brings the processor back
};

struct cpu_RunResult {
  cpu_StopReason Reason = cpu_StopReason::Count;
  uint64_t Executed = 0;  // instructions run by this call (one that raised an exception or faulted counts)
};

// The processor. A plain record: its fields may be read, and the register
// fields written, between runs; SR, USP and SSP go through cpu_Get/cpu_Set
// (the flags are kept in a form that is cheap to set, the inactive stack
// pointer apart from A7).
struct cpu_Core {
  // D0-D7 in R[0..7], A0-A7 in R[8..15]; R[15] is the active stack pointer.
  uint32_t R[16] = {};
  uint32_t PC = 0;
  uint32_t OtherSP = 0;  // USP while S is set, SSP while it is clear
  uint32_t VBR = 0;
  uint8_t SFC = 0;
  uint8_t DFC = 0;
  // SR bits 8-15 as they are (T, S, interrupt mask); the condition codes:
  // N and V in bit 7, C and X in bit 8, Z set when FlagZ is 0.
  uint16_t SRHigh = 0x2700;
  uint32_t FlagX = 0, FlagN = 0, FlagZ = 1, FlagV = 0, FlagC = 0;

  cpu_Model Model = cpu_Model::M68000;
  cpu_BusKind Bus = cpu_BusKind::Mmu;
  uint8_t* FlatBytes = nullptr;  // the flat bus's RAM (cpu_UseFlatBus)
  uint32_t FlatSize = 0;

  bool Stopped = false;  // STOP executed; an interrupt, cpu_Reset or clearing it ends it
  bool Halted = false;   // double bus fault; cpu_Reset or clearing it ends it
  uint64_t Executed = 0;  // instructions run since the core was made, counted as cpu_RunResult counts them
  cpu_Exception LastException;  // the one the hook last answered Stop to
  cpu_ExceptionHook Hook;       // empty: every exception is taken

  // Breakpoints, one bit per word address of the 24-bit space; empty when
  // none was ever set, so that a run without them tests one pointer.
  std::vector<uint64_t> Breakpoints;
  uint32_t BreakpointCount = 0;

  // State of the instruction in progress; meaningful inside the core only.
  uint32_t InstructionStart = 0;
  uint16_t IR = 0;
  uint32_t FaultPC = 0;  // the PC a bus or address error would stack now
  // The instruction stream's window: FetchSize bytes of the bus from the
  // 24-bit address FetchStart on are the host bytes at FetchBytes (empty
  // until a fetch finds them; a run or a change of S empties it).
  const uint8_t* FetchBytes = nullptr;
  uint32_t FetchStart = 0;
  uint32_t FetchSize = 0;
  uint8_t PendingLevel = 0;  // interrupt level requested (0 none)
  uint8_t Attention = 0;     // see cpu/exec.h: trace, interrupt, stop request
};

// Chooses the model; the register contents stay.
void cpu_SetModel(cpu_Core& core, cpu_Model model);
// The memory manager as the bus (the default).
void cpu_UseMmuBus(cpu_Core& core);
// size bytes from bytes on as the bus (at most 16 MiB count); the caller keeps them alive.
void cpu_UseFlatBus(cpu_Core& core, uint8_t* bytes, uint32_t size);

// The reset exception: supervisor state, trace off, interrupt mask 7, VBR 0,
// SSP from address 0 and PC from address 4. Unreadable vectors halt.
void cpu_Reset(cpu_Core& core);
// Runs one instruction (with the exception or trace it raises). A breakpoint
// at PC does not stop it.
cpu_RunResult cpu_Step(cpu_Core& core);
// Runs up to count instructions. The instruction at PC when it starts runs
// even on a breakpoint, so that a run can go on from the place it stopped.
cpu_RunResult cpu_Run(cpu_Core& core, uint64_t count);

uint32_t cpu_Get(const cpu_Core& core, cpu_Register r);
// Writes a register as MOVE would: SR keeps only the bits the model has (a
// change of S swaps the stack pointers), CCR the low five bits, SFC and DFC
// three bits.
void cpu_Set(cpu_Core& core, cpu_Register r, uint32_t value);
uint16_t cpu_GetSR(const cpu_Core& core);
void cpu_SetSR(cpu_Core& core, uint16_t sr);
cpu_Regs cpu_GetRegs(const cpu_Core& core);
// Sets every register of the record; SR last, so that A[7] lands in the
// stack pointer of the record's state.
void cpu_SetRegs(cpu_Core& core, const cpu_Regs& regs);

// Stops runs before the instruction at address (24 bits; an odd address never matches).
void cpu_SetBreakpoint(cpu_Core& core, uint32_t address, bool set);
bool cpu_IsBreakpoint(const cpu_Core& core, uint32_t address);
void cpu_ClearBreakpoints(cpu_Core& core);

// Requests an interrupt of level 1-7 (0 withdraws it), taken with its
// autovector before the next instruction when the level is above the mask
// (level 7 always); it ends the stopped state.
void cpu_Interrupt(cpu_Core& core, uint8_t level);

// Where vector n is read (VBR + 4n, 24 bits) and its contents as the bus
// answers them in supervisor state: 0..FFFFFFFF, or -1/-2 when unreadable.
uint32_t cpu_VectorAddress(const cpu_Core& core, uint8_t vector);
int64_t cpu_ReadVector(cpu_Core& core, uint8_t vector);
