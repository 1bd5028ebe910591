// Every listing line goes back to its bytes: each opcode word, followed by
// each fixed set of extension words, is listed, and the listed text is
// assembled at the same address. Where two encodings list as the same text
// the assembler can give back only one of them; those forms stand in a table,
// and each word they excuse must list exactly as the bytes the assembler
// gave instead (or be a text the listing cut short).
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/program.h"
#include "tests/support/capture.h"

namespace {

constexpr Int kAt = 0x10000;

// The extension-word sets of the Capstone length test
// (tests/disassembler/capstone_diff_test.cpp), for the same reasons: bit 8 of
// an index word is clear, displacements and data are small and negative,
// and zeros stand for cleared memory.
struct ExtensionSet {
  const char* name;
  std::array<uint16_t, 5> words;
};
constexpr ExtensionSet kExtensionSets[] = {
    {"data registers", {0x1001, 0x0010, 0x0020, 0x0030, 0x0040}},
    {"address registers", {0x8801, 0x7EFE, 0x2468, 0x0ACE, 0x1257}},
    {"zeros", {0x0000, 0x8000, 0x0004, 0x0006, 0x0008}},
};

// '0' and '1' are fixed bits of the opcode word, '-' any bit; blanks are
// only for reading.
struct OpcodePattern {
  uint16_t mask = 0, match = 0;
  consteval OpcodePattern(const char* bits) {  // NOLINT: rows are written as strings
    for (; *bits; ++bits) {
      if (*bits == ' ') continue;
      mask = static_cast<uint16_t>(mask << 1 | (*bits != '-'));
      match = static_cast<uint16_t>(match << 1 | (*bits == '1'));
    }
  }
  constexpr bool matches(uint16_t word) const { return (word & mask) == match; }
};

// Forms whose listing two encodings share: the first row that matches the
// opcode word excuses it when it does not come back.
struct Ambiguity {
  OpcodePattern opcode;
  const char* reason;
};
constexpr Ambiguity kAmbiguities[] = {
    {"0000 1110 ---- ----", "MOVES: bits 0-10 of the register word are not shown"},
    {"0000 1000 ---- ----", "BTST, BCHG, BCLR, BSET #n: the bit number's word shows its low byte only"},
    {"0000 ---0 00-- ----", "ORI.B ... CMPI.B: the data word shows its low byte only"},
    {"---- ---- --11 1100", "#data of a byte in an address operand: its word shows the low byte only"},
    {"0001 1001 11-- ----", "MOVE.B to #data: its word shows the low byte only"},
    {"---- ---- --11 0---", "d8(An,Xn): bits 8-10 of the index word are not shown"},
    {"---- ---- --11 1011", "d8(PC,Xn): bits 8-10 of the index word are not shown"},
    {"00-- ---1 10-- ----", "MOVE to d8(An,Xn): bits 8-10 of the index word are not shown"},
    {"00-- 0111 11-- ----", "MOVE to d8(PC,Xn): bits 8-10 of the index word are not shown"},
    {"---- ---- --11 1001", "an absolute long address below 10000 lists like the short form, which comes back"},
    {"00-- 0011 11-- ----", "MOVE to an absolute long address below 10000: lists like the short form"},
    {"1000 ---1 --00 0---", "OR Dn,Dm with the direction bit set lists like OR <ea>,Dn, which comes back"},
    {"1100 ---1 1000 0---", "AND.L Dn,Dm with the direction bit set lists like AND.L <ea>,Dn, which comes back"},
    {"0000 ---0 --11 1010", "ORI.L ... CMPI.L #data,(d16,PC): cut where the comment starts"},
    {"00-- ---- --11 1010", "MOVE from (d16,PC): a long destination is cut where the comment starts"},
    {"00-- 0101 11-- ----", "MOVE to (d16,PC): cut where the comment starts"},
    {"0100 1-00 1-11 1010", "MOVEM with (d16,PC): a long list is cut where the comment starts"},
};

const Ambiguity* ambiguityFor(uint16_t word) {
  for (const auto& row : kAmbiguities)
    if (row.opcode.matches(word)) return &row;
  return nullptr;
}

std::string text(const Bytes& b) { return std::string(b.begin(), b.end()); }

std::string hexWords(const Bytes& b) {
  std::string s;
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    char w[8];
    std::snprintf(w, sizeof w, "%02X%02X ", b[i], b[i + 1]);
    s += w;
  }
  return s;
}

void place(const Bytes& bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) mmu_SetByte(kAt + static_cast<Int>(i), bytes[i], 1);
}

Bytes read(Int length) {
  Bytes b;
  for (Int i = 0; i < length; ++i) b.push_back(static_cast<uint8_t>(mmu_GetByte(kAt + i, 1)));
  return b;
}

// The listing cut the instruction field at character 25 to show the comment.
bool cutShort(const std::string& listed) {
  const size_t brace = listed.find('{');
  return brace == 25 && listed[24] != ' ';
}

class RoundTrip : public testing::Test {
 protected:
  void SetUp() override {
    DiagCapture quiet;
    cpu_MonitorPrepareMemory();
    cpu_InitTrapTable();
  }
};

TEST_F(RoundTrip, EveryListedInstructionAssemblesToItsBytes) {
  constexpr int kShown = 25;
  std::vector<Int> rowHits(std::size(kAmbiguities), 0);
  Int compared = 0, excused = 0, refused = 0, mismatches = 0;
  std::string report;
  auto complain = [&](const std::string& line) {
    if (++mismatches <= kShown) report += "  " + line + "\n";
  };

  for (const cpu_AsmCpu cpu : {cpu_AsmCpu::M68010, cpu_AsmCpu::M68000}) {
    const char* model = cpu == cpu_AsmCpu::M68010 ? "68010" : "68000";
    for (const auto& set : kExtensionSets) {
      for (unsigned word = 0; word <= 0xFFFF; ++word) {
        Bytes original{static_cast<uint8_t>(word >> 8), static_cast<uint8_t>(word)};
        for (const uint16_t w : set.words) {
          original.push_back(static_cast<uint8_t>(w >> 8));
          original.push_back(static_cast<uint8_t>(w));
        }
        place(original);
        const cpu_DisResult listed = cpu_Disassemble(kAt);
        const std::string line = text(listed.Text);
        const Bytes expected = read(listed.Length);
        const cpu_AsmResult ours = cpu_Assemble(line, kAt, cpu);
        const std::string where = hexWords(expected) + "[" + set.name + ", " + model + "] '" + line + "'";

        // The listing's marks of what is no instruction ("???", "?EA?",
        // ".?"), and the 68010's marks on a 68000, leave nothing to assemble.
        const bool invalid = line.find('?') != std::string::npos;
        const bool only68010 = cpu == cpu_AsmCpu::M68000 && line.find('%') != std::string::npos;
        if (invalid || only68010) {
          ++refused;
          if (!ours.Code.empty() || ours.Column == 0) complain(where + ": assembled to " + hexWords(ours.Code));
          continue;
        }
        ++compared;
        if (ours.Code == expected) continue;
        const Ambiguity* row = ambiguityFor(static_cast<uint16_t>(word));
        if (!row) {
          complain(where + ": " + (ours.Code.empty() ? cpu_AsmMessage(ours) : "gave " + hexWords(ours.Code)));
          continue;
        }
        ++rowHits[static_cast<size_t>(row - kAmbiguities)];
        ++excused;
        // An excuse holds only where the listing cannot tell the two apart.
        if (cutShort(line)) continue;
        if (ours.Code.empty()) {
          complain(where + ": excused (" + row->reason + ") but refused: " + cpu_AsmMessage(ours));
          continue;
        }
        place(ours.Code);
        const cpu_DisResult again = cpu_Disassemble(kAt);
        if (text(again.Text) != line || again.Length != static_cast<Int>(ours.Code.size()))
          complain(where + ": excused (" + row->reason + ") but " + hexWords(ours.Code) + "lists as '" +
                   text(again.Text) + "'");
      }
    }
  }

  EXPECT_EQ(mismatches, 0) << mismatches << " listed instructions do not come back (words [set, model] 'text'):\n"
                           << report;
  for (size_t i = 0; i < std::size(kAmbiguities); ++i)
    EXPECT_GT(rowHits[i], 0) << "ambiguity row " << std::hex << kAmbiguities[i].opcode.mask << "/"
                             << kAmbiguities[i].opcode.match << " excuses no word: " << kAmbiguities[i].reason;
  std::printf("round trip: %lld listings compared, %lld excused, %lld refused\n", static_cast<long long>(compared),
              static_cast<long long>(excused), static_cast<long long>(refused));
}

}  // namespace
