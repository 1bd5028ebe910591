#pragma once
// The 68000/68010 disassembler: one listing line per instruction.
#include <array>
#include <cstdint>
#include <string>

#include "util/types.h"

// Decoder state, overwritten by every cpu_Disassemble (not re-entrant).
extern Int cpu_DisAddr;   // address of the next word to read
extern Int cpu_DisWords;  // words consumed by the current instruction
extern std::string cpu_DisText;     // mnemonic column and operands
extern std::string cpu_DisComment;  // "{...}" branch displacement or PC-relative target
extern std::array<Int, 6> cpu_DisField;  // F0..F5: bits 0-2, 3-5, 6-8, 9-11, 12-14, 15 of the last word fetched
extern std::array<Int, 9> cpu_DisBit;    // B0..B8: bits 0..8 of the last word fetched

// A-line trap names and kinds (0 "TRAP", 1 "OSTRAP", 2 "TOOLBOX"), by the trap word's low 9 bits.
extern std::array<std::string, 512> cpu_TrapName;
extern std::array<Int, 512> cpu_TrapKind;
void cpu_InitTrapTable();

struct cpu_DisResult {
  Int Length;  // bytes the instruction occupies: even, at least 2
  Bytes Text;
};

// One listing line: address, hex words up to column 33, the text from column 35.
cpu_DisResult cpu_DisLine(uint32_t address);
// The same line appended to out (the monitor's listing); answers the length.
Int cpu_DisLineInto(Bytes& out, uint32_t address);
// Decodes one instruction: its length and its text (instruction field and comment).
cpu_DisResult cpu_Disassemble(Int address);

void cpu_DisFetch();
std::string cpu_DisHex(Int value, Int minimum);
void cpu_DisPad();
Int cpu_DisEA(Int mode, Int reg, Int size);
void cpu_DisIndexed(Int reg);
void cpu_DisRegList(Int mask);
Int cpu_DisSize(Int code);
void cpu_DisCond();

// Group handlers, one per value of opcode bits 15-12.
void cpu_DisBitImm();
void cpu_DisMove();
void cpu_DisMisc();
void cpu_DisQuick();
void cpu_DisBranch();
void cpu_DisMoveq();
void cpu_DisOrDiv();
void cpu_DisAddSub(const char* nameA, const char* name, const char* nameX);
void cpu_DisLineA();
void cpu_DisCmpEor();
void cpu_DisAndMul();
void cpu_DisShift();
