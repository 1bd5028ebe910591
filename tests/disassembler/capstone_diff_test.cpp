// Instruction lengths of every opcode word against Capstone, an independent
// 68000-family decoder: a wrong length shifts every line of a listing after it.
#include <gtest/gtest.h>

#include <capstone/capstone.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/program.h"
#include "tests/support/capture.h"

namespace {

constexpr Int kAt = 0x10000;

// The words that follow each opcode word. Bit 8 is clear in all of them:
// Capstone reads an index word with bit 8 set as the 68020 full format even in
// 68010 mode, while the 68000 and 68010 only have the one-word brief format,
// so such words would make every indexed operand differ.
struct ExtensionSet {
  const char* name;
  std::array<uint16_t, 5> words;
};
constexpr ExtensionSet kExtensionSets[] = {
    // MOVEC D1,DFC; index 1(An,D1.W); small immediates and displacements.
    {"data registers", {0x1001, 0x0010, 0x0020, 0x0030, 0x0040}},
    // MOVEC VBR and MOVES register to memory with A0; index A0.L; negative displacements.
    {"address registers", {0x8801, 0x7EFE, 0x2468, 0x0ACE, 0x1257}},
    // Zero displacements, masks and immediates, as in cleared memory.
    {"zeros", {0x0000, 0x8000, 0x0004, 0x0006, 0x0008}},
};

// Opcode words whose length deliberately differs from Capstone's; the first
// row whose (word & mask) == match applies.
struct LengthException {
  uint16_t mask, match;
  const char* reason;
};
constexpr LengthException kExceptions[] = {
    {0xF1FF, 0x013C,
     "BTST Dn,#data tests a byte held in one extension word; Capstone 4.0.2 reads a 32-bit immediate"},
    {0xF1F8, 0x8108,
     "SBCD -(Ay),-(Ax) is a single word; Capstone 4.0.2 reads one more word and shows it as an immediate, "
     "like the adjustment of the 68020's PACK"},
    {0xFFC0, 0xE8C0,
     "BFTST is a 68020 bit-field instruction, an illegal word on the 68000/68010 (listed as ???, length 2); "
     "Capstone decodes it in 68010 mode"},
    {0xFFFF, 0x0EFC,
     "CAS2.L is a 68020 instruction; on the 68010 the word is an illegal MOVES form (size 3, immediate), "
     "listed as MOVES%.? with its one extension word; Capstone decodes CAS2.L's two words in 68010 mode"},
};

const LengthException* exceptionFor(uint16_t word) {
  for (const auto& row : kExceptions)
    if ((word & row.mask) == row.match) return &row;
  return nullptr;
}

class Capstone {
 public:
  Capstone() {
    const auto mode = static_cast<cs_mode>(CS_MODE_BIG_ENDIAN | CS_MODE_M68K_010);
    ok_ = cs_open(CS_ARCH_M68K, mode, &handle_) == CS_ERR_OK;
  }
  ~Capstone() {
    if (ok_) cs_close(&handle_);
  }
  Capstone(const Capstone&) = delete;
  Capstone& operator=(const Capstone&) = delete;
  bool ok() const { return ok_; }

  struct Decoded {
    bool valid;
    Int length;
    std::string text;
  };
  // Capstone answers a word it does not know as the pseudo-instruction
  // "dc.w" (id invalid) of length 2, or with no instruction at all.
  Decoded decode(const uint8_t* bytes, size_t size) const {
    cs_insn* insn = nullptr;
    const size_t count = cs_disasm(handle_, bytes, size, static_cast<uint64_t>(kAt), 1, &insn);
    Decoded result{false, 0, {}};
    if (count == 1 && insn->id != M68K_INS_INVALID) {
      result = {true, insn->size, std::string(insn->mnemonic) + " " + insn->op_str};
    }
    if (count > 0) cs_free(insn, count);
    return result;
  }

 private:
  csh handle_ = 0;
  bool ok_ = false;
};

class CapstoneDiffTest : public testing::Test {
 protected:
  void SetUp() override {
    DiagCapture quiet;
    cpu_MonitorPrepareMemory();
    cpu_InitTrapTable();
  }
};

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04X", value & 0xFFFF);
  return text;
}

TEST_F(CapstoneDiffTest, EveryOpcodeWordHasCapstonesLengthOutsideTheExceptionTable) {
  const Capstone capstone;
  ASSERT_TRUE(capstone.ok());

  constexpr int kShown = 12;
  // The fewest words Capstone must accept per set; far fewer means its mode is wrong.
  constexpr Int kMinimumCompared = 40000;
  Int compared = 0;
  std::vector<bool> wordCompared(0x10000, false);
  Int excused = 0;
  Int mismatches = 0;
  std::string report;
  std::vector<Int> rowHits(std::size(kExceptions), 0);

  for (const auto& set : kExtensionSets) {
    Int comparedInSet = 0;
    for (unsigned word = 0; word <= 0xFFFF; ++word) {
      std::array<uint8_t, 12> bytes{};
      bytes[0] = static_cast<uint8_t>(word >> 8);
      bytes[1] = static_cast<uint8_t>(word);
      for (size_t i = 0; i < set.words.size(); ++i) {
        bytes[2 + 2 * i] = static_cast<uint8_t>(set.words[i] >> 8);
        bytes[3 + 2 * i] = static_cast<uint8_t>(set.words[i]);
      }
      const Capstone::Decoded theirs = capstone.decode(bytes.data(), bytes.size());
      if (!theirs.valid) continue;
      for (size_t i = 0; i < bytes.size(); ++i) mmu_SetByte(kAt + static_cast<Int>(i), bytes[i], 1);
      const cpu_DisResult ours = cpu_Disassemble(kAt);
      ++comparedInSet;
      wordCompared[word] = true;
      if (ours.Length == theirs.length) continue;
      const uint16_t opcode = static_cast<uint16_t>(word);
      if (const LengthException* row = exceptionFor(opcode)) {
        ++rowHits[static_cast<size_t>(row - kExceptions)];
        ++excused;
        continue;
      }
      if (++mismatches <= kShown) {
        report += "  " + hex4(word) + " [" + set.name + "]: ours " + std::to_string(ours.Length) + " '" +
                  std::string(ours.Text.begin(), ours.Text.end()) + "', Capstone " + std::to_string(theirs.length) +
                  " '" + theirs.text + "'\n";
      }
    }
    EXPECT_GE(comparedInSet, kMinimumCompared) << set.name;
    compared += comparedInSet;
  }

  EXPECT_EQ(mismatches, 0) << mismatches << " opcode words differ in length from Capstone (word [extension set]: "
                           << "length and text), first ones:\n"
                           << report;
  // A row that excuses nothing hides nothing, but it claims a difference that does not exist.
  for (size_t i = 0; i < std::size(kExceptions); ++i)
    EXPECT_GT(rowHits[i], 0) << "exception row " << hex4(kExceptions[i].mask) << "/" << hex4(kExceptions[i].match)
                             << " is never needed: " << kExceptions[i].reason;

  const auto words = std::count(wordCompared.begin(), wordCompared.end(), true);
  RecordProperty("opcode_words", static_cast<int>(words));
  RecordProperty("compared", static_cast<int>(compared));
  RecordProperty("excused", static_cast<int>(excused));
  RecordProperty("exception_rows", static_cast<int>(std::size(kExceptions)));
  std::printf(
      "capstone diff: %lld opcode words, %lld decodes compared over %zu extension sets, %lld excused by %zu "
      "exception rows\n",
      static_cast<long long>(words), static_cast<long long>(compared), std::size(kExtensionSets),
      static_cast<long long>(excused), std::size(kExceptions));
}

}  // namespace
