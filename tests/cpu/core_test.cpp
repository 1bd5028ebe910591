// The core as the monitor drives it: reset, runs and their stop reasons,
// breakpoints, trace, the exception hook, halting, bus errors, the 24-bit
// bus, the register interface, and the memory manager as the bus.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/core.h"
#include "memory/mmu.h"
#include "tests/cpu/machine.h"
#include "tests/support/capture.h"
#include "tests/support/page_table.h"

namespace {

constexpr uint32_t kCode = Machine::kCode;
constexpr uint32_t kStack = Machine::kStack;

// ADDQ.L #1,D0 ; BRA.S back to it.
constexpr uint16_t kAddq = 0x5280, kBraBack = 0x60FC;

TEST(CpuReset, TakesSspAndPcFromTheFirstVectorsInTheSupervisorState) {
  Machine m;
  cpu_SetSR(m.core, 0x8015);  // user state, trace on
  m.core.R[15] = 0x1234;      // the user stack pointer now
  cpu_Reset(m.core);
  EXPECT_EQ(cpu_GetSR(m.core) & 0xFF00, 0x2700);
  EXPECT_EQ(m.sp(), kStack);
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::USP), 0x1234u);
  EXPECT_EQ(m.core.PC, kCode);
  EXPECT_FALSE(m.core.Halted);
}

TEST(CpuReset, AnUnreadableVectorHalts) {
  Machine m;
  std::vector<uint8_t> tiny(6, 0);  // SSP readable, PC not
  cpu_UseFlatBus(m.core, tiny.data(), static_cast<uint32_t>(tiny.size()));
  cpu_Reset(m.core);
  EXPECT_TRUE(m.core.Halted);
  EXPECT_EQ(cpu_Run(m.core, 10).Reason, cpu_StopReason::Halted);
}

TEST(CpuRun, RunsExactlyTheCountAskedFor) {
  Machine m;
  m.code({kAddq, kBraBack});
  const cpu_RunResult r = cpu_Run(m.core, 1001);
  EXPECT_EQ(r.Reason, cpu_StopReason::Count);
  EXPECT_EQ(r.Executed, 1001u);
  EXPECT_EQ(m.core.R[0], 501u);
  EXPECT_EQ(m.core.PC, kCode + 2);
  EXPECT_EQ(cpu_Step(m.core).Executed, 1u);
  EXPECT_EQ(m.core.Executed, 1002u);
  EXPECT_EQ(cpu_Run(m.core, 0).Executed, 0u);
}

// STOP: the run ends, later runs do nothing until an interrupt above the
// mask (level 7 always) takes its autovector.
TEST(CpuRun, StopWaitsForAnInterruptAboveTheMask) {
  Machine m;
  m.code({0x4E72, 0x2300, 0x4E71});  // STOP #$2300 ; NOP
  EXPECT_EQ(cpu_Run(m.core, 5).Reason, cpu_StopReason::Stopped);
  EXPECT_TRUE(m.core.Stopped);
  const cpu_RunResult idle = cpu_Run(m.core, 5);
  EXPECT_EQ(idle.Reason, cpu_StopReason::Stopped);
  EXPECT_EQ(idle.Executed, 0u);

  cpu_Interrupt(m.core, 3);  // at the mask: waits
  EXPECT_EQ(cpu_Run(m.core, 5).Reason, cpu_StopReason::Stopped);

  cpu_Interrupt(m.core, 7);
  m.putWord(Machine::handler(cpu_VectorSpurious + 7), 0x4E71);
  EXPECT_EQ(cpu_Step(m.core).Executed, 1u);  // the handler's NOP
  EXPECT_FALSE(m.core.Stopped);
  EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorSpurious + 7) + 2);
  EXPECT_EQ(cpu_GetSR(m.core) & 0x0700, 0x0700);      // the mask rose to the level
  EXPECT_EQ(m.longAt(m.sp() + 2), kCode + 4);          // back after the STOP
}

TEST(CpuRun, BreakpointStopsBeforeTheInstructionAndARunGoesOnFromIt) {
  Machine m;
  m.code({kAddq, kBraBack});
  cpu_SetBreakpoint(m.core, kCode + 2, true);
  EXPECT_TRUE(cpu_IsBreakpoint(m.core, kCode + 2));
  EXPECT_FALSE(cpu_IsBreakpoint(m.core, kCode));

  cpu_RunResult r = cpu_Run(m.core, 100);
  EXPECT_EQ(r.Reason, cpu_StopReason::Breakpoint);
  EXPECT_EQ(r.Executed, 1u);
  EXPECT_EQ(m.core.PC, kCode + 2);

  r = cpu_Run(m.core, 100);  // the BRA at the breakpoint runs, the next round stops
  EXPECT_EQ(r.Reason, cpu_StopReason::Breakpoint);
  EXPECT_EQ(r.Executed, 2u);
  EXPECT_EQ(m.core.R[0], 2u);

  cpu_SetBreakpoint(m.core, kCode + 2, false);
  EXPECT_EQ(cpu_Run(m.core, 100).Reason, cpu_StopReason::Count);
  cpu_SetBreakpoint(m.core, kCode, true);
  cpu_ClearBreakpoints(m.core);
  EXPECT_EQ(cpu_Run(m.core, 100).Reason, cpu_StopReason::Count);
}

// The trace exception comes between the traced instruction and the next,
// with the next instruction's address in its frame.
TEST(CpuRun, TraceBetweenInstructions) {
  Machine m;
  cpu_SetSR(m.core, 0xA700);
  m.code({0x4E71, 0x4E71});
  m.putWord(Machine::handler(cpu_VectorTrace), 0x4E71);
  m.step();
  EXPECT_EQ(m.core.PC, kCode + 2);
  m.step();  // the trace exception, then the handler's first instruction
  EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorTrace) + 2);
  EXPECT_EQ(m.wordAt(m.sp()), 0xA700);
  EXPECT_EQ(m.longAt(m.sp() + 2), kCode + 2);
  EXPECT_EQ(cpu_GetSR(m.core) & 0x8000, 0);
}

// The hook sees the exception before anything is stacked.
TEST(CpuHook, AnswersTakeStopAndContinue) {
  struct Case {
    const char* name;
    cpu_ExceptionAnswer answer;
    cpu_StopReason reason;
    uint32_t pc;
    uint32_t sp;
  };
  const Case cases[] = {
      {"take", cpu_ExceptionAnswer::Take, cpu_StopReason::Count, Machine::handler(47), kStack - 6},
      {"stop", cpu_ExceptionAnswer::Stop, cpu_StopReason::Exception, kCode, kStack},
      {"continue", cpu_ExceptionAnswer::Continue, cpu_StopReason::Count, kCode + 2, kStack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    m.code({0x4E4F});  // TRAP #15
    cpu_Exception seen;
    uint32_t pcInHook = 0;
    m.core.Hook = [&](cpu_Core& core, const cpu_Exception& e) {
      seen = e;
      pcInHook = core.PC;
      return c.answer;
    };
    const cpu_RunResult r = cpu_Run(m.core, 1);
    EXPECT_EQ(r.Reason, c.reason);
    EXPECT_EQ(m.core.PC, c.pc);
    EXPECT_EQ(m.sp(), c.sp);
    EXPECT_EQ(seen.Vector, 47);
    EXPECT_EQ(seen.InstructionAddress, kCode);
    EXPECT_EQ(seen.Opcode, 0x4E4F);
    EXPECT_EQ(seen.ReturnAddress, kCode + 2);
    EXPECT_EQ(pcInHook, kCode + 2);
    if (c.answer == cpu_ExceptionAnswer::Stop) {
      EXPECT_EQ(m.core.LastException.Vector, 47);
    }
  }
}

// TRAP #15 served by the hook as firmware: it reads and writes registers and
// the program goes on after the TRAP in the same run.
TEST(CpuHook, ContinueRunsOnAfterTheTrap) {
  Machine m;
  m.code({0x7005, 0x4E4F, 0x5280, 0x60FE});  // MOVEQ #5,D0 ; TRAP #15 ; ADDQ.L #1,D0 ; BRA.S *
  m.core.Hook = [](cpu_Core& core, const cpu_Exception& e) {
    if (e.Vector != 47) return cpu_ExceptionAnswer::Take;
    core.R[0] *= 10;
    return cpu_ExceptionAnswer::Continue;
  };
  EXPECT_EQ(cpu_Run(m.core, 4).Executed, 4u);
  EXPECT_EQ(m.core.R[0], 51u);
  EXPECT_EQ(m.sp(), kStack);
}

// A stopped exception leaves the instruction as if not run: with T set, no
// trace is owed for it, and the next run runs it again.
TEST(CpuHook, StopOwesNoTrace) {
  Machine m;
  cpu_SetSR(m.core, 0xA700);
  m.code({0x4E4F});  // TRAP #15
  m.core.Hook = [](cpu_Core&, const cpu_Exception&) { return cpu_ExceptionAnswer::Stop; };
  EXPECT_EQ(cpu_Run(m.core, 1).Reason, cpu_StopReason::Exception);
  m.core.Hook = nullptr;
  m.step();
  EXPECT_EQ(m.core.PC, Machine::handler(47));
  EXPECT_EQ(m.longAt(m.sp() + 2), kCode + 2);
}

// A stopped address error leaves PC at the faulting instruction and tells
// the access.
TEST(CpuHook, StopAtAnAddressError) {
  Machine m;
  m.core.R[8] = 0x3001;
  m.code({0x4E71, 0x3080});  // NOP ; MOVE.W D0,(A0)
  m.core.Hook = [](cpu_Core&, const cpu_Exception&) { return cpu_ExceptionAnswer::Stop; };
  const cpu_RunResult r = cpu_Run(m.core, 10);
  EXPECT_EQ(r.Reason, cpu_StopReason::Exception);
  EXPECT_EQ(m.core.PC, kCode + 2);
  EXPECT_EQ(m.core.LastException.Vector, cpu_VectorAddressError);
  EXPECT_EQ(m.core.LastException.FaultAddress, 0x3001u);
  EXPECT_TRUE(m.core.LastException.FaultWrite);
  EXPECT_FALSE(m.core.LastException.FaultProgram);
  EXPECT_EQ(m.sp(), kStack);
}

// Illegal and line A/F words: the frame holds the word's own address.
TEST(CpuExceptions, UnimplementedWordsStackTheirOwnAddress) {
  struct Case {
    uint16_t word;
    uint8_t vector;
  };
  const Case cases[] = {
      {0x4AFC, cpu_VectorIllegal}, {0x4E7A, cpu_VectorIllegal},  // ILLEGAL; MOVEC on the 68000
      {0xA000, cpu_VectorLineA},   {0xAFFF, cpu_VectorLineA},
      {0xF000, cpu_VectorLineF},   {0xFFFF, cpu_VectorLineF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    Machine m;
    m.code({c.word});
    m.step();
    EXPECT_EQ(m.core.PC, Machine::handler(c.vector));
    EXPECT_EQ(m.longAt(m.sp() + 2), kCode);
  }
}

// An address error while its own frame is stacked (the supervisor stack
// pointer is odd) halts the processor until reset.
TEST(CpuExceptions, DoubleFaultHalts) {
  Machine m;
  m.core.R[15] = 0x7FFF;
  m.core.R[8] = 0x3001;
  m.code({0x3080});
  const cpu_RunResult r = cpu_Run(m.core, 10);
  EXPECT_EQ(r.Reason, cpu_StopReason::Halted);
  EXPECT_EQ(r.Executed, 1u);
  EXPECT_TRUE(m.core.Halted);
  EXPECT_EQ(cpu_Run(m.core, 10).Executed, 0u);
  cpu_Reset(m.core);
  EXPECT_FALSE(m.core.Halted);
  EXPECT_EQ(cpu_Run(m.core, 1).Reason, cpu_StopReason::Count);
}

// But an odd stack found by a TRAP is an address error, not a halt.
TEST(CpuExceptions, AFaultWhileStackingATrapIsAnAddressError) {
  Machine m;
  cpu_SetSR(m.core, 0x0000);
  cpu_Set(m.core, cpu_Register::SSP, 0x7001);
  m.code({0x4E40});
  m.core.Hook = [](cpu_Core&, const cpu_Exception& e) {
    return e.Vector == cpu_VectorAddressError ? cpu_ExceptionAnswer::Stop : cpu_ExceptionAnswer::Take;
  };
  EXPECT_EQ(cpu_Run(m.core, 1).Reason, cpu_StopReason::Exception);
  EXPECT_FALSE(m.core.Halted);
}

// An access the bus refuses: the 68000's seven-word frame with the access,
// and the SR as the instruction left it (MOVE sets its flags before writing).
TEST(CpuExceptions, BusErrorBeyondTheFlatRam) {
  struct Case {
    const char* name;
    std::vector<uint16_t> code;
    uint16_t accessWord;  // R/W, I/N and function code
    uint16_t sr;
  };
  const Case cases[] = {
      {"MOVE.W D0,$200000", {0x33C0, 0x0020, 0x0000}, 0x05, 0x2708},
      {"TST.B $200000", {0x4A39, 0x0020, 0x0000}, 0x15, 0x2700},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m;
    uint32_t at = kCode;
    for (uint16_t w : c.code) {
      m.putWord(at, w);
      at += 2;
    }
    m.core.PC = kCode;
    m.core.R[0] = 0x8000;
    m.step();
    EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorBusError));
    ASSERT_EQ(m.sp(), kStack - 14);
    EXPECT_EQ(m.wordAt(m.sp()), (c.code[0] & 0xFFE0) | c.accessWord);
    EXPECT_EQ(m.longAt(m.sp() + 2), 0x200000u);
    EXPECT_EQ(m.wordAt(m.sp() + 6), c.code[0]);
    EXPECT_EQ(m.wordAt(m.sp() + 8), c.sr);
  }
}

// A jump into nothing faults on the fetch there: the frame's PC and access
// address are the target (the jump itself has run).
TEST(CpuExceptions, BusErrorOnTheFetchAfterAJump) {
  Machine m;
  m.code({0x4EF9, 0x0020, 0x0000});  // JMP $200000
  m.step();
  EXPECT_EQ(m.core.PC, 0x200000u);
  m.step();
  EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorBusError));
  EXPECT_EQ(m.wordAt(m.sp()) & 0x1F, 0x16);  // read, supervisor program
  EXPECT_EQ(m.longAt(m.sp() + 2), 0x200000u);
  EXPECT_EQ(m.longAt(m.sp() + 10), 0x200000u);
}

// The bus sees 24 address bits: the top byte of an address is ignored.
TEST(CpuBus, AddressesAreMaskedTo24Bits) {
  Machine m;
  m.core.R[0] = 0xCAFEF00D;
  m.code({0x23C0, 0x0100, 0x3000});  // MOVE.L D0,$01003000
  m.step();
  EXPECT_EQ(m.longAt(0x3000), 0xCAFEF00Du);

  m.code({0x4EF9, 0xFF00, 0x2100});  // JMP $FF002100
  m.putWord(0x2100, 0x7007);          // MOVEQ #7,D0
  cpu_Run(m.core, 2);
  EXPECT_EQ(m.core.R[0], 7u);
  EXPECT_EQ(m.core.PC, 0xFF002102u);
}

TEST(CpuRegisters, SrChangesSwapTheStackPointers) {
  Machine m;
  cpu_Set(m.core, cpu_Register::USP, 0x1111);
  cpu_Set(m.core, cpu_Register::SSP, 0x2222);
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::A7), 0x2222u);
  cpu_Set(m.core, cpu_Register::SR, 0x0000);
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::A7), 0x1111u);
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::SSP), 0x2222u);
  cpu_Set(m.core, cpu_Register::CCR, 0xFF);
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::SR), 0x001Fu);
  cpu_Set(m.core, cpu_Register::SR, 0xFFFF);  // only the bits the model has
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::SR), 0xA71Fu);
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::A7), 0x2222u);
  // The 68000 has no VBR, SFC or DFC.
  cpu_Set(m.core, cpu_Register::VBR, 0x1000);
  EXPECT_EQ(cpu_Get(m.core, cpu_Register::VBR), 0u);
}

TEST(CpuRegisters, TheRecordRoundTrips) {
  Machine m(cpu_Model::M68010);
  cpu_Regs regs;
  for (int i = 0; i < 8; ++i) {
    regs.D[i] = 0x11111111u * static_cast<uint32_t>(i);
    regs.A[i] = 0x01010100u + static_cast<uint32_t>(i);
  }
  regs.PC = 0x123456;
  regs.SR = 0x0011;  // user state: A[7] is the USP
  regs.USP = regs.A[7];
  regs.SSP = 0x4000;
  regs.VBR = 0x800;
  regs.SFC = 2;
  regs.DFC = 6;
  cpu_SetRegs(m.core, regs);
  const cpu_Regs back = cpu_GetRegs(m.core);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(back.D[i], regs.D[i]);
    EXPECT_EQ(back.A[i], regs.A[i]);
  }
  EXPECT_EQ(back.PC, regs.PC);
  EXPECT_EQ(back.SR, regs.SR);
  EXPECT_EQ(back.USP, regs.USP);
  EXPECT_EQ(back.SSP, regs.SSP);
  EXPECT_EQ(back.VBR, regs.VBR);
  EXPECT_EQ(back.SFC, regs.SFC);
  EXPECT_EQ(back.DFC, regs.DFC);
}

// The memory manager as the bus, on the monitor's map: main memory read and
// written through the core's own fast path must agree with the memory
// manager's operations; refusals are bus errors.
class CpuOnMmu : public testing::Test {
 protected:
  static constexpr uint32_t kCodeAt = 0x10000;
  void SetUp() override {
    static const bool prepared = [] {
      DiagCapture quiet;
      mmu_Init(mmu_Cpu68000, 8);
      mmu_topCPU = 0xFEFFFF;
      mmu_AllocateHardware(5, 0x10000, 0xFF0000);
      return true;
    }();
    (void)prepared;
    map_.keep(0, 0x100);
    cpu_UseMmuBus(core_);
    putLong(0, 0x8000);
    putLong(4, kCodeAt);
    for (uint32_t n = 2; n < 64; ++n) putLong(4 * n, 0x1000 + 4 * n);
    cpu_Reset(core_);
  }
  static void putWord(uint32_t a, uint16_t v) {
    mmu_SetByte(a, static_cast<uint8_t>(v >> 8), 1);
    mmu_SetByte(a + 1, static_cast<uint8_t>(v), 1);
  }
  static void putLong(uint32_t a, uint32_t v) {
    putWord(a, static_cast<uint16_t>(v >> 16));
    putWord(a + 2, static_cast<uint16_t>(v));
  }
  void code(std::initializer_list<uint16_t> words) {
    uint32_t a = kCodeAt;
    for (uint16_t w : words) {
      putWord(a, w);
      a += 2;
    }
    core_.PC = kCodeAt;
  }

  cpu_Core core_;
  ScopedPageTable map_;
};

TEST_F(CpuOnMmu, MainMemoryAgreesWithTheMemoryManager) {
  putLong(0x20000, 0x01020304);
  core_.R[8] = 0x20000;
  core_.R[9] = 0x200FE;  // a long across a page border: two word accesses
  core_.R[0] = 0xA1B2C3D4;
  code({0x2210, 0x2280, 0x1340, 0x0005});  // MOVE.L (A0),D1 ; MOVE.L D0,(A1) ; MOVE.B D0,5(A1)
  EXPECT_EQ(cpu_Run(core_, 3).Executed, 3u);
  EXPECT_EQ(core_.R[1], 0x01020304u);
  const uint8_t expected[] = {0xA1, 0xB2, 0xC3, 0xD4, 0xFF, 0xD4};
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(mmu_GetByte(0x200FE + i, 1), expected[i]) << i;
  EXPECT_EQ(core_.PC, kCodeAt + 8);
}

TEST_F(CpuOnMmu, RefusalsAreBusErrors) {
  struct Case {
    const char* name;
    uint16_t sr;
    uint32_t address;
    uint32_t pageEntry;  // 0: leave the map as it is
  };
  const Case cases[] = {
      {"user read of the device space (-2)", 0x0000, 0xFF0004, 0},
      {"a word of the device space (-1: words are not served there)", 0x2700, 0xFF0004, 0},
      {"unmapped page (-1)", 0x2700, 0x30000, 0x00},
      {"supervisor-only page in the user state (-2)", 0x0000, 0x30000, 0xC1 | (0x300 << 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (c.pageEntry || c.address == 0x30000) map_.set(c.address >> 8, c.pageEntry);
    core_.R[8] = c.address;
    code({0x3010});  // MOVE.W (A0),D0
    cpu_SetSR(core_, c.sr);
    cpu_Exception seen;
    core_.Hook = [&](cpu_Core&, const cpu_Exception& e) {
      seen = e;
      return cpu_ExceptionAnswer::Stop;
    };
    EXPECT_EQ(cpu_Run(core_, 1).Reason, cpu_StopReason::Exception);
    EXPECT_EQ(seen.Vector, cpu_VectorBusError);
    EXPECT_EQ(seen.FaultAddress, c.address);
    EXPECT_FALSE(seen.FaultWrite);
  }
}

// A write to a page of the terminal's memory goes through mmu_SetByte, which
// counts it for the terminal.
TEST_F(CpuOnMmu, TerminalPagesTakeTheGeneralWay) {
  std::vector<uint8_t> video(0x1000000 + 16, 0);
  mmu_ConnectTerminalMemory(video.data());
  map_.set(0x400, 0xF2 | (0x10 << 8));  // 0x40000 shows video memory from 0x1000
  const uint64_t before = mmu_TerminalWrites();
  core_.R[8] = 0x40010;
  core_.R[0] = 0x1234;
  code({0x3080});  // MOVE.W D0,(A0)
  cpu_Step(core_);
  EXPECT_EQ(video[0x1010], 0x12);
  EXPECT_EQ(video[0x1011], 0x34);
  EXPECT_EQ(mmu_TerminalWrites() - before, 2u);
  mmu_ConnectTerminalMemory(nullptr);
}

// As the monitor will find exceptions whose vector is unset: fresh main
// memory reads $FF, so the vector holds FFFFFFFF; a vector table in unmapped
// memory reads as -1.
TEST_F(CpuOnMmu, TheHookCanTellAnUnsetVector) {
  cpu_SetModel(core_, cpu_Model::M68010);
  mmu_FillBytes(0x20000, 0x400, 0xFF, 1);
  map_.set(0x300, 0);
  struct Case {
    uint32_t vbr;
    int64_t vector;
  };
  for (const Case& c : {Case{0x20000, 0xFFFFFFFF}, Case{0x30000, -1}}) {
    cpu_Set(core_, cpu_Register::VBR, c.vbr);
    code({0x4E41});  // TRAP #1
    int64_t seen = 0;
    core_.Hook = [&](cpu_Core& core, const cpu_Exception& e) {
      seen = cpu_ReadVector(core, e.Vector);
      return cpu_ExceptionAnswer::Stop;
    };
    EXPECT_EQ(cpu_Run(core_, 1).Reason, cpu_StopReason::Exception);
    EXPECT_EQ(seen, c.vector);
    EXPECT_EQ(cpu_VectorAddress(core_, 33), c.vbr + 4 * 33);
    EXPECT_EQ(core_.PC, kCodeAt);
  }
}

// Without a hook, a program whose vectors are unset halts at its first
// exception: the address FFFFFFFF is odd, and so is the address error's.
TEST_F(CpuOnMmu, WithoutAHookUnsetVectorsHalt) {
  mmu_FillBytes(0x08, 0x3F8, 0xFF, 1);
  code({0x4E41});
  EXPECT_EQ(cpu_Run(core_, 5).Reason, cpu_StopReason::Halted);
}

// MOVES reaches memory in the state its function code names: a write with
// DFC 1 (user data) to a supervisor-only page is refused, with DFC 5 it lands.
TEST_F(CpuOnMmu, MovesUsesTheFunctionCodesState) {
  cpu_SetModel(core_, cpu_Model::M68010);
  map_.set(0x300, 0xC1 | (0x300 << 8));
  for (const uint8_t dfc : {uint8_t{1}, uint8_t{5}}) {
    SCOPED_TRACE(static_cast<int>(dfc));
    cpu_Set(core_, cpu_Register::DFC, dfc);
    core_.R[8] = 0x30000;
    core_.R[1] = 0x5A;
    code({0x0E10, 0x1800});  // MOVES.B D1,(A0)
    mmu_SetByte(0x30000, 0, 1);
    core_.Hook = [](cpu_Core&, const cpu_Exception&) { return cpu_ExceptionAnswer::Stop; };
    const cpu_RunResult r = cpu_Run(core_, 1);
    EXPECT_EQ(r.Reason, dfc == 1 ? cpu_StopReason::Exception : cpu_StopReason::Count);
    EXPECT_EQ(mmu_GetByte(0x30000, 1), dfc == 1 ? 0 : 0x5A);
  }
}

}  // namespace
