// A sample of typed instructions against the GNU cross assembler in MRI
// syntax: the same lines, the same bytes. Sizes are written out and OPT
// NOQUICK is on, since GNU as would otherwise shorten some forms itself
// (MOVE.L #1 to MOVEQ, ADD #1 to ADDQ, a branch to its shortest).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assembler.h"
#include "tests/support/temp_folder.h"

namespace {

// Both read these lines alike: every number has "$" (MRI reads bare numbers
// as decimal), and the branches come first, at addresses known here. Left
// out, because the two mean different things by them: PC-relative operands
// (GNU as reads "d(PC)" as a target, the listing writes the displacement);
// ADD, SUB, AND, OR and CMP of #data to Dn (GNU as makes them ADDI and the
// like, the listing writes ADD.W #1,D0 for the <ea>,Dn form); branches
// without a size (GNU as makes a JMP of one to an absolute target); DBcc
// (GNU as 2.40 drops the displacement to an absolute target).
const char* const kSample[] = {
    "BRA.S $10",  // at 0
    "BNE.W $0",   // at 2
    "BSR.W $200",  // at 6
    "BEQ.S $4",   // at A
    "BHI.S $C",   // at C: the word form would be needed for 0, so a short one forward
    "MOVE.L D0,D1",
    "MOVE.B (A0)+,-(A1)",
    "MOVE.W $10(A0),$20(A1)",
    "MOVE.W -4(A0,D1.L),D2",
    "MOVE.L ($8,A0,A1.W),D0",
    "MOVE.W $1234.W,D0",
    "MOVE.W $1234.L,D0",
    "MOVE.L $12345678,D0",
    "MOVE.L #$12345678,D0",
    "MOVE.B #$FF,(A0)",
    "MOVE.W D0,$FFFF8000.W",
    "MOVEA.L A0,A1",
    "MOVEA.W #$8000,A0",
    "MOVEQ #$7F,D0",
    "MOVEQ #-1,D7",
    "ADD.W D0,D1",
    "ADD.L D0,(A0)",
    "ADDA.L D0,A1",
    "ADDI.W #$10,D0",
    "ADDQ.L #$8,A7",
    "ADDX.B D1,D2",
    "ADDX.L -(A0),-(A1)",
    "SUB.B (A0),D1",
    "SUBA.W D1,A2",
    "SUBI.L #$10000,(A0)+",
    "SUBQ.W #$1,D0",
    "SUBX.W D0,D1",
    "CMP.W (A0),D1",
    "CMPA.L D0,A1",
    "CMPI.B #$1,(A0)",
    "CMPM.L (A0)+,(A1)+",
    "AND.B D0,(A0)",
    "ANDI.W #$F0,D1",
    "ANDI.B #$FE,CCR",
    "OR.L (A0),D0",
    "ORI.B #$1,CCR",
    "ORI.W #$700,SR",
    "EOR.W D0,D1",
    "EORI.L #$1,D0",
    "EORI.W #$2000,SR",
    "MULU.W D1,D0",
    "MULS.W #$3,D0",
    "DIVU.W (A0),D0",
    "DIVS.W D1,D2",
    "ABCD D0,D1",
    "ABCD -(A0),-(A1)",
    "SBCD D2,D3",
    "SBCD -(A2),-(A3)",
    "NBCD (A0)",
    "NEG.L D0",
    "NEGX.W (A0)",
    "CLR.B $10(A0)",
    "NOT.W D0",
    "TST.L (A0)+",
    "TAS (A0)",
    "EXT.W D0",
    "EXT.L D1",
    "SWAP D2",
    "LEA $10(A0),A1",
    "LEA $1234.W,A0",
    "LEA $12345678,A0",
    "PEA (A0)",
    "PEA $1234.L",
    "JMP (A0)",
    "JSR $1234.W",
    "JMP $10(A0,D0.W)",
    "BTST #$3,D0",
    "BCHG D1,(A0)",
    "BCLR #$7,$10(A0)",
    "BSET D0,D1",
    "MOVEP.W $8(A1),D2",
    "MOVEP.L D2,$8(A1)",
    "MOVEM.L D0-D1/A6,-(A7)",
    "MOVEM.W (A7)+,D0/D2",
    "MOVEM.L $10(A0),D0-D7/A0-A6",
    "MOVEM.W D3,$1234.W",
    "LSL.W #$1,D0",
    "ASR.L D2,D3",
    "ROXL.B #$8,D0",
    "ROR.W (A0)",
    "ASL.W $10(A0)",
    "LSR.L #$4,D1",
    "ROL.W D0,D1",
    "ROXR.L D5,D6",
    "EXG D0,D1",
    "EXG A0,A1",
    "EXG D0,A1",
    "MOVE.W SR,D0",
    "MOVE.W D0,CCR",
    "MOVE.W #$2700,SR",
    "MOVE.L A0,USP",
    "MOVE.L USP,A1",
    "LINK A6,#-8",
    "UNLK A6",
    "TRAP #$F",
    "TRAPV",
    "RTS",
    "RTE",
    "RTR",
    "NOP",
    "RESET",
    "STOP #$2700",
    "ILLEGAL",
    "CHK.W (A0),D0",
    "ST D0",
    "SEQ (A0)",
    "SNE D1",
    "SLS $1234.L",
    "MOVEC D1,DFC",
    "MOVEC VBR,A0",
    "MOVEC USP,D2",
    "MOVES.W (A0),D1",
    "MOVES.L D1,(A0)",
    "MOVES.B A3,$10(A2)",
    "RTD #$8",
    "MOVE.W CCR,D0",
    // Forms the listing never writes, which both take for another mnemonic
    "SUB.W #$10,(A0)",
    "SUB.L D0,A1",
    "CMP.L D0,A1",
    "CMP.B (A0)+,(A1)+",
    "CMP.W #$1,(A0)",
    "ADD.W #$1,(A0)",
    "ADD.L D0,A0",
    "AND.W #$F0,(A0)",
    "AND.B #$FE,CCR",
    "OR.W #$700,SR",
    "OR.L #$1,$10(A0)",
    "EOR.W #$2000,SR",
    "EOR.B #$1,(A0)",
    "EXG A1,D0",
    "MOVE.W D0,A1",
    "MOVE.L #$1,A0",
};

std::string onPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

std::string hexWords(const Bytes& b, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i + 1 < to && i + 1 < b.size(); i += 2) {
    char w[8];
    std::snprintf(w, sizeof w, "%02X%02X ", b[i], b[i + 1]);
    s += w;
  }
  return s;
}

TEST(Binutils, SampleAssemblesAsGnuAsMriDoes) {
  const std::string as = onPath("m68k-linux-gnu-as");
  const std::string ld = onPath("m68k-linux-gnu-ld");
  const std::string objcopy = onPath("m68k-linux-gnu-objcopy");
  if (as.empty() || ld.empty() || objcopy.empty()) GTEST_SKIP() << "binutils-m68k-linux-gnu is not installed";

  // Ours, from address 0, where the linked text of GNU as starts too (its
  // branches to absolute targets are relocations that the link resolves).
  Bytes ours;
  std::vector<size_t> starts;
  std::string source = " OPT NOQUICK\n";
  for (const char* line : kSample) {
    const cpu_AsmResult r = cpu_Assemble(line, static_cast<Int>(ours.size()), cpu_AsmCpu::M68010);
    ASSERT_EQ(r.Column, 0) << line << ": " << cpu_AsmMessage(r);
    starts.push_back(ours.size());
    ours.insert(ours.end(), r.Code.begin(), r.Code.end());
    source += std::string(" ") + line + "\n";
  }
  starts.push_back(ours.size());

  TempFolder folder;
  const std::string dir = folder.path();
  folder.file("sample.s", source);
  const std::string log = dir + "log.txt";
  const std::string command = "'" + as + "' --mri -m68010 -o '" + dir + "sample.o' '" + dir + "sample.s' && '" + ld +
                              "' -Ttext=0 -e 0 -o '" + dir + "sample.elf' '" + dir + "sample.o' && '" + objcopy +
                              "' -O binary -j .text '" + dir + "sample.elf' '" + dir + "sample.bin'";
  const int status = std::system((command + " > '" + log + "' 2>&1").c_str());
  std::ifstream logFile(log);
  const std::string messages((std::istreambuf_iterator<char>(logFile)), std::istreambuf_iterator<char>());
  ASSERT_EQ(status, 0) << messages;
  EXPECT_EQ(messages, "");  // GNU as took every line without a word

  std::ifstream binary(dir + "sample.bin", std::ios::binary);
  const Bytes theirs((std::istreambuf_iterator<char>(binary)), std::istreambuf_iterator<char>());
  EXPECT_EQ(theirs.size(), ours.size());
  int shown = 0;
  for (size_t i = 0; i < std::size(kSample) && shown < 10; ++i) {
    const Bytes mine(ours.begin() + static_cast<long>(starts[i]), ours.begin() + static_cast<long>(starts[i + 1]));
    if (theirs.size() >= starts[i + 1] &&
        Bytes(theirs.begin() + static_cast<long>(starts[i]), theirs.begin() + static_cast<long>(starts[i + 1])) == mine)
      continue;
    ++shown;
    ADD_FAILURE() << kSample[i] << ": ours " << hexWords(ours, starts[i], starts[i + 1]) << ", GNU as "
                  << hexWords(theirs, starts[i], starts[i + 1]);
  }
}

}  // namespace
