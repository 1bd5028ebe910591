// What the 68010 adds to the 68000, with the expected values from Motorola's
// definitions (no vectors exist for it): MOVEC, MOVES, RTD, MOVE from CCR, the
// privileged MOVE from SR, VBR, the format 0 and format 8 frames, and RTE's
// reading of the format word.
#include <gtest/gtest.h>

#include "cpu/core.h"
#include "tests/cpu/machine.h"

namespace {

constexpr uint32_t kCode = Machine::kCode;
constexpr uint32_t kStack = Machine::kStack;

// MOVEC Rn,Rc then MOVEC Rc,Rn' for each control register: what is kept of
// the value written, and what comes back.
TEST(M68010, MovecWritesAndReadsEachControlRegister) {
  struct Case {
    const char* name;
    uint16_t code;  // bits 11-0 of the extension word
    cpu_Register reg;
    uint32_t written, kept;
  };
  const Case cases[] = {
      {"SFC keeps three bits", 0x000, cpu_Register::SFC, 0xFFFFFFFD, 5},
      {"DFC keeps three bits", 0x001, cpu_Register::DFC, 0x12345672, 2},
      {"USP", 0x800, cpu_Register::USP, 0x00ABCDEE, 0x00ABCDEE},
      {"VBR", 0x801, cpu_Register::VBR, 0x00F00000, 0x00F00000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(cpu_Model::M68010);
    m.core.R[1] = c.written;  // D1
    // MOVEC D1,Rc ; MOVEC Rc,A2
    m.code({0x4E7B, static_cast<uint16_t>(0x1000 | c.code), 0x4E7A, static_cast<uint16_t>(0xA000 | c.code)});
    EXPECT_EQ(cpu_Run(m.core, 2).Executed, 2u);
    EXPECT_EQ(cpu_Get(m.core, c.reg), c.kept);
    EXPECT_EQ(m.core.R[10], c.kept);  // A2
    EXPECT_EQ(m.core.PC, kCode + 8);
  }
}

// A control register the 68010 does not have, MOVEC in the user state, and
// MOVEC on the 68000: the exception and its frame (format 0 on the 68010,
// three words on the 68000; PC at the instruction).
TEST(M68010, MovecRefusals) {
  struct Case {
    const char* name;
    cpu_Model model;
    uint16_t sr;
    uint8_t vector;
  };
  const Case cases[] = {
      {"control register 002", cpu_Model::M68010, 0x2700, cpu_VectorIllegal},
      {"user state", cpu_Model::M68010, 0x0000, cpu_VectorPrivilege},
      {"on the 68000", cpu_Model::M68000, 0x2700, cpu_VectorIllegal},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(c.model);
    cpu_SetSR(m.core, c.sr);
    m.code({0x4E7B, 0x1002});  // MOVEC D1,CACR (a 68020 register)
    m.step();
    EXPECT_EQ(m.core.PC, Machine::handler(c.vector));
    const bool m68010 = c.model == cpu_Model::M68010;
    ASSERT_EQ(m.sp(), kStack - (m68010 ? 8u : 6u));
    EXPECT_EQ(m.wordAt(m.sp()), c.sr);
    EXPECT_EQ(m.longAt(m.sp() + 2), kCode);
    if (m68010) {
      EXPECT_EQ(m.wordAt(m.sp() + 6), 4u * c.vector);  // format 0, vector offset
    }
  }
}

// MOVES moves between a register and memory in the address space of DFC
// (writes) or SFC (reads); words and bytes to a data register leave its upper
// bits, to an address register are sign-extended.
TEST(M68010, MovesBothDirectionsAndSizes) {
  struct Case {
    const char* name;
    uint16_t op, ext;
    uint32_t reg;       // register index 0-15 the case reads or writes
    uint32_t regValue;  // its value before
    uint32_t memory;    // long at 0x3000 before
    uint32_t regAfter, memoryAfter, a0After;
  };
  const Case cases[] = {
      {"MOVES.B D1,(A0)", 0x0E10, 0x1800, 1, 0x12345678, 0xAABBCCDD, 0x12345678, 0x78BBCCDD, 0x3000},
      {"MOVES.W D1,(A0)+", 0x0E58, 0x1800, 1, 0x12345678, 0xAABBCCDD, 0x12345678, 0x5678CCDD, 0x3002},
      {"MOVES.L A3,(A0)", 0x0E90, 0xB800, 11, 0xCAFEF00D, 0, 0xCAFEF00D, 0xCAFEF00D, 0x3000},
      {"MOVES.B (A0),D6", 0x0E10, 0x6000, 6, 0x11111111, 0x80BBCCDD, 0x11111180, 0x80BBCCDD, 0x3000},
      {"MOVES.W (A0)+,D2", 0x0E58, 0x2000, 2, 0x11111111, 0xBEEFCCDD, 0x1111BEEF, 0xBEEFCCDD, 0x3002},
      {"MOVES.W (A0),A5", 0x0E50, 0xD000, 13, 0, 0x8001CCDD, 0xFFFF8001, 0x8001CCDD, 0x3000},
      {"MOVES.L (A0),A4", 0x0E90, 0xC000, 12, 0, 0x01020304, 0x01020304, 0x01020304, 0x3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(cpu_Model::M68010);
    cpu_Set(m.core, cpu_Register::SFC, 5);
    cpu_Set(m.core, cpu_Register::DFC, 5);
    m.core.R[8] = 0x3000;  // A0
    m.core.R[c.reg] = c.regValue;
    m.putLong(0x3000, c.memory);
    m.code({c.op, c.ext});
    m.step();
    EXPECT_EQ(m.core.PC, kCode + 4);
    EXPECT_EQ(m.core.R[c.reg], c.regAfter);
    EXPECT_EQ(m.longAt(0x3000), c.memoryAfter);
    EXPECT_EQ(m.core.R[8], c.a0After);
  }
}

TEST(M68010, MovesIsPrivileged) {
  Machine m(cpu_Model::M68010);
  cpu_SetSR(m.core, 0);
  m.core.R[8] = 0x3000;
  m.code({0x0E10, 0x1800});
  m.step();
  EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorPrivilege));
  EXPECT_EQ(m.byteAt(0x3000), 0);
}

// RTD #d: the return address is pulled, then d more bytes of arguments.
TEST(M68010, RtdPullsTheReturnAddressAndTheArguments) {
  Machine m(cpu_Model::M68010);
  m.core.R[15] = 0x6000;
  m.putLong(0x6000, 0x2100);
  m.code({0x4E74, 0x0010});
  m.step();
  EXPECT_EQ(m.core.PC, 0x2100u);
  EXPECT_EQ(m.sp(), 0x6000u + 4 + 0x10);
}

TEST(M68010, RtdIsIllegalOnThe68000) {
  Machine m(cpu_Model::M68000);
  m.code({0x4E74, 0x0010});
  m.step();
  EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorIllegal));
}

// MOVE from CCR is not privileged: the condition codes in the low byte of a
// word whose other bits are 0. The 68000 has no such instruction.
TEST(M68010, MoveFromCcr) {
  Machine m(cpu_Model::M68010);
  cpu_SetSR(m.core, 0x001F);  // user state, every flag set
  m.core.R[0] = 0xFFFFFFFF;
  m.code({0x42C0});  // MOVE CCR,D0
  m.step();
  EXPECT_EQ(m.core.R[0], 0xFFFF001Fu);
  EXPECT_EQ(m.core.PC, kCode + 2);

  Machine old(cpu_Model::M68000);
  old.code({0x42C0});
  old.step();
  EXPECT_EQ(old.core.PC, Machine::handler(cpu_VectorIllegal));
}

// MOVE from SR in the user state: allowed on the 68000, a privilege
// violation on the 68010.
TEST(M68010, MoveFromSrIsPrivilegedOnThe68010Only) {
  for (cpu_Model model : {cpu_Model::M68000, cpu_Model::M68010}) {
    Machine m(model);
    cpu_SetSR(m.core, 0x0015);
    m.core.R[0] = 0xABCD0000;
    m.code({0x40C0});  // MOVE SR,D0
    m.step();
    if (model == cpu_Model::M68000) {
      EXPECT_EQ(m.core.R[0], 0xABCD0015u);
      EXPECT_EQ(m.core.PC, kCode + 2);
    } else {
      EXPECT_EQ(m.core.R[0], 0xABCD0000u);
      EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorPrivilege));
    }
  }
}

// The vector table moves with VBR; the format 0 frame names the vector.
TEST(M68010, VbrRelocatesTheVectorTable) {
  Machine m(cpu_Model::M68010);
  cpu_Set(m.core, cpu_Register::VBR, 0x40000);
  m.putLong(0x40000 + 4 * 35, 0x5000);
  m.code({0x4E43});  // TRAP #3
  m.step();
  EXPECT_EQ(m.core.PC, 0x5000u);
  EXPECT_EQ(m.wordAt(m.sp() + 6), 4u * 35);
}

// TRAP #0's frame, format 0: SR, the PC after the TRAP, then the format and
// vector offset word.
TEST(M68010, TrapStacksFormat0) {
  Machine m(cpu_Model::M68010);
  cpu_SetSR(m.core, 0x0004);  // user state, Z
  m.code({0x4E40});
  m.step();
  EXPECT_EQ(m.core.PC, Machine::handler(32));
  ASSERT_EQ(m.sp(), kStack - 8);
  EXPECT_EQ(m.wordAt(m.sp()), 0x0004);
  EXPECT_EQ(m.longAt(m.sp() + 2), kCode + 2);
  EXPECT_EQ(m.wordAt(m.sp() + 6), 0x0080);
  EXPECT_EQ(cpu_GetSR(m.core), 0x2004);
}

// An address error stacks format 8 (29 words): SR, PC (the instruction's
// own address, from which RTE runs it again), format and vector offset, the
// special status word (IF or DF, R/W, function code), the fault address,
// then buffers and internal state. (MOVE has set Z for D0 = 0 before its
// write faults.)
TEST(M68010, AddressErrorStacksFormat8) {
  struct Case {
    const char* name;
    uint16_t opcode;
    uint16_t sr, ssw;
  };
  const Case cases[] = {
      {"MOVE.W D0,(A0): data write", 0x3080, 0x2704, 0x1005},
      {"MOVE.W (A0),D0: data read", 0x3010, 0x2700, 0x1105},
      {"JMP (A0): instruction fetch", 0x4ED0, 0x2700, 0x2106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(cpu_Model::M68010);
    m.core.R[8] = 0x3001;
    m.code({c.opcode});
    m.step();
    EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorAddressError));
    ASSERT_EQ(m.sp(), kStack - 58);
    EXPECT_EQ(m.wordAt(m.sp()), c.sr);
    EXPECT_EQ(m.longAt(m.sp() + 2), kCode);
    EXPECT_EQ(m.wordAt(m.sp() + 6), 0x800C);
    EXPECT_EQ(m.wordAt(m.sp() + 8), c.ssw);
    EXPECT_EQ(m.longAt(m.sp() + 10), 0x3001u);
  }
}

// RTE reads the format word: format 0 pulls four words, format 8 twenty-nine,
// any other raises the format error with the frame left where it was.
TEST(M68010, RteReadsTheFormatWord) {
  struct Case {
    const char* name;
    uint16_t format;
    uint32_t popped;  // 0: the format error
  };
  const Case cases[] = {
      {"format 0", 0x0000 | 4 * 32, 8},
      {"format 8", 0x8000 | 4 * 2, 58},
      {"format 2", 0x2000, 0},
      {"format F", 0xF000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine m(cpu_Model::M68010);
    const uint32_t frame = 0x6000;
    m.core.R[15] = frame;
    m.putWord(frame, 0x2015);
    m.putLong(frame + 2, 0x2100);
    m.putWord(frame + 6, c.format);
    m.code({0x4E73});
    m.step();
    if (c.popped) {
      EXPECT_EQ(m.core.PC, 0x2100u);
      EXPECT_EQ(cpu_GetSR(m.core), 0x2015);
      EXPECT_EQ(m.sp(), frame + c.popped);
    } else {
      EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorFormatError));
      EXPECT_EQ(m.sp(), frame - 8);  // the format error's own frame below the old one
      EXPECT_EQ(m.longAt(m.sp() + 2), kCode);
      EXPECT_EQ(m.wordAt(m.sp() + 6), 4u * cpu_VectorFormatError);
      EXPECT_EQ(m.wordAt(frame + 6), c.format);
    }
  }
}

// The 68000 pulls SR and PC alone: the word after them is not its business.
TEST(M68010, The68000sRteIgnoresAFormatWord) {
  Machine m(cpu_Model::M68000);
  m.core.R[15] = 0x6000;
  m.putWord(0x6000, 0x2000);
  m.putLong(0x6002, 0x2100);
  m.putWord(0x6006, 0xF000);
  m.code({0x4E73});
  m.step();
  EXPECT_EQ(m.core.PC, 0x2100u);
  EXPECT_EQ(m.sp(), 0x6006u);
}

// An address error's frame and RTE from it: the instruction runs again.
TEST(M68010, RteFromFormat8RunsTheInstructionAgain) {
  Machine m(cpu_Model::M68010);
  m.core.R[8] = 0x3001;
  m.code({0x3080, 0x4E71});  // MOVE.W D0,(A0) ; NOP
  m.putWord(Machine::handler(cpu_VectorAddressError), 0x5288);  // ADDQ.L #1,A0
  m.putWord(Machine::handler(cpu_VectorAddressError) + 2, 0x4E73);  // RTE
  m.core.R[0] = 0xBEEF;
  EXPECT_EQ(cpu_Run(m.core, 4).Executed, 4u);  // the fault, ADDQ, RTE, MOVE again
  EXPECT_EQ(m.wordAt(0x3002), 0xBEEF);
  EXPECT_EQ(m.core.PC, kCode + 2);
  EXPECT_EQ(m.sp(), kStack);
}

TEST(M68010, BkptIsAnIllegalInstruction) {
  Machine m(cpu_Model::M68010);
  m.code({0x484B});  // BKPT #3
  m.step();
  EXPECT_EQ(m.core.PC, Machine::handler(cpu_VectorIllegal));
  EXPECT_EQ(m.longAt(m.sp() + 2), kCode);
}

}  // namespace
