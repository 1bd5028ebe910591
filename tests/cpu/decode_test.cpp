// The decode table: its rows never tie, none is dead, and which of the 65,536
// words are instructions agrees with Capstone's decoder but for a table of
// known differences, each with its reason.
#include <capstone/capstone.h>
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "cpu/exec.h"

namespace {

using namespace m68k;

constexpr cpu_Model kModels[] = {cpu_Model::M68000, cpu_Model::M68010};

uint8_t modelBit(cpu_Model model) { return model == cpu_Model::M68010 ? kOn68010 : kOn68000; }

bool takes(const OpRow& row, uint32_t op) {
  if (!row.pattern.matches(op)) return false;
  if (row.ea == kEaNone) return true;
  const int index = eaIndex(op);
  return index < 12 && ((row.ea >> index) & 1);
}

// The most specific row decides: two rows equally specific taking one word
// would leave the choice to their order.
TEST(CpuDecode, NoWordIsTakenByTwoEquallySpecificRows) {
  const std::vector<OpRow> rows = allRows<FlatBus>();
  for (cpu_Model model : kModels) {
    for (uint32_t op = 0; op < 0x10000; ++op) {
      int best = -1, ties = 0;
      for (const OpRow& row : rows) {
        if (!(row.models & modelBit(model)) || !takes(row, op)) continue;
        const int fixed = std::popcount(row.pattern.mask);
        if (fixed > best) {
          best = fixed;
          ties = 1;
        } else if (fixed == best) {
          ++ties;
        }
      }
      EXPECT_LE(ties, 1) << std::hex << "word " << op << " model " << static_cast<int>(model);
    }
  }
}

// A row that decides no word is shadowed by more specific ones: a mistake in
// its pattern or its effective-address class.
TEST(CpuDecode, EveryRowDecidesSomeWord) {
  const std::vector<OpRow> rows = allRows<FlatBus>();
  for (cpu_Model model : kModels) {
    const Handler* table = decodeTable<FlatBus>(model);
    for (const OpRow& row : rows) {
      if (!(row.models & modelBit(model))) continue;
      bool decides = false;
      for (uint32_t op = 0; op < 0x10000 && !decides; ++op)
        decides = takes(row, op) && table[op] == rowHandler(row, op);
      EXPECT_TRUE(decides) << std::hex << "row " << row.pattern.match << "/" << row.pattern.mask;
    }
  }
}

TEST(CpuDecode, WordsTheModelsDecodeDifferently) {
  struct Case {
    uint16_t word;
    const char* what;
    bool on68000;  // an instruction on the 68000 (it always is on the 68010)
  };
  const Case cases[] = {
      {0x40C0, "MOVE SR,D0 (privileged on the 68010)", true},
      {0x42C0, "MOVE CCR,D0", false},
      {0x4E74, "RTD", false},
      {0x4E7A, "MOVEC Rc,Rn", false},
      {0x4E7B, "MOVEC Rn,Rc", false},
      {0x0E10, "MOVES.B (A0)", false},
      {0x0EB9, "MOVES.L abs.L", false},
  };
  const Handler* const m68000 = decodeTable<FlatBus>(cpu_Model::M68000);
  const Handler* const m68010 = decodeTable<FlatBus>(cpu_Model::M68010);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NE(m68010[c.word], &illegalInstruction<FlatBus>);
    EXPECT_EQ(m68000[c.word] != &illegalInstruction<FlatBus>, c.on68000);
    EXPECT_NE(m68000[c.word], m68010[c.word]);
  }
}

// Where Capstone and the core disagree on whether a word is an instruction.
struct Difference {
  OpcodePattern pattern;
  uint16_t ea;  // the effective addresses in bits 5-0 it concerns (kEaNone: any)
  uint8_t models;
  const char* reason;
};
constexpr Difference kDifferences[] = {
    {"0000 11-0 1111 1100", kEaNone, kOnBoth, "CAS2 is the 68020's; Capstone decodes it for the 68000 too"},
    {"1110 1000 11-- ----", kEaDn | kEaControl, kOnBoth, "BFTST is the 68020's; Capstone decodes it for the 68000 too"},
    {"0100 1010 1111 1100", kEaNone, kOnBoth, "ILLEGAL: Capstone names the word, the processor takes the illegal exception"},
    {"0110 ---- 1111 1111", kEaNone, kOnBoth,
     "Bcc with displacement $FF is a branch to an odd address on the 68000; Capstone wants the 68020's long one"},
    {"0000 1100 0-11 101-", kEaNone, kOn68010, "CMPI.B/W with a PC-relative operand is the 68020's"},
    {"0000 1100 1011 101-", kEaNone, kOn68010, "CMPI.L with a PC-relative operand is the 68020's"},
    {"0100 1000 0100 1---", kEaNone, kOn68010, "BKPT: without a debugger to answer it, the 68010 takes the illegal exception"},
};

// Capstone's notion of a valid word: one it decodes (extension words zero).
bool capstoneDecodes(csh handle, uint32_t op) {
  const uint8_t code[10] = {static_cast<uint8_t>(op >> 8), static_cast<uint8_t>(op)};
  cs_insn* insn = nullptr;
  const size_t n = cs_disasm(handle, code, sizeof code, 0x1000, 1, &insn);
  const bool decoded = n > 0 && insn[0].id != 0;
  if (n) cs_free(insn, n);
  return decoded;
}

TEST(CpuDecode, AgreesWithCapstoneOnWhichWordsAreInstructions) {
  for (cpu_Model model : kModels) {
    SCOPED_TRACE(static_cast<int>(model));
    csh handle;
    const int mode = CS_MODE_BIG_ENDIAN | (model == cpu_Model::M68010 ? CS_MODE_M68K_010 : CS_MODE_M68K_000);
    ASSERT_EQ(cs_open(CS_ARCH_M68K, static_cast<cs_mode>(mode), &handle), CS_ERR_OK);
    const Handler* table = decodeTable<FlatBus>(model);
    for (uint32_t op = 0; op < 0x10000; ++op) {
      if ((op >> 12) == 0xA || (op >> 12) == 0xF) continue;  // line A and F: traps for both
      const bool ours = table[op] != &illegalInstruction<FlatBus>;
      bool listed = false;
      for (const Difference& d : kDifferences)
        listed |= (d.models & modelBit(model)) && takes(OpRow{d.pattern, d.ea, d.models, nullptr, {}}, op);
      EXPECT_EQ(ours != capstoneDecodes(handle, op), listed) << std::hex << "word " << op;
    }
    cs_close(&handle);
  }
}

}  // namespace
