/*
 * Turns the opcode word that has already been fetched into the instruction field for most opcode
 * groups, one handler per group. Each handler reads the opcode's fields from cpu_DisField and
 * cpu_DisBit, starts cpu_DisText with a mnemonic padded to the operand column, and then appends
 * operands through cpu_DisEA and the append helpers. Extension words are consumed through nextWord
 * while operands are written, so operands must be emitted in the order their words follow the
 * opcode. Where the text order differs, a value is read first and written later, or the operand is
 * composed with operandText. A handler that calls cpu_DisFetch loses the opcode's fields, so
 * whatever it needs from them is taken beforehand.
 */
#include "disassembler/disassembler.h"
#include "disassembler/internal.h"

using namespace dis;

namespace {

// Mnemonic plus ".B"/".W"/".L"/".?" for a size code, then the mnemonic
// column; answers the operand size in bytes.
Int sizedMnemonic(const char* name, Int code) {
  // cpu_DisSize appends the suffix and maps code 3 to ".?" with an operand size of 0, which
  // immediate() later reads as one whole word.
  mnemonic(name);
  const Int size = cpu_DisSize(code);
  cpu_DisPad();
  return size;
}

// "Dy,Dx" or "-(Ay),-(Ax)" of ABCD, SBCD, ADDX and SUBX.
void registerPairOperands() {
  // Bit 3 chooses the form; the source register (bits 0-2) is written before the destination (bits
  // 9-11).
  if (B(3) == 0) {  // register form
    appendReg('D', reg0());
    append(",");
    appendReg('D', reg9());
  } else {
    append("-(");
    appendReg('A', reg0());
    append("),-(");
    appendReg('A', reg9());
    append(")");
  }
}

// "Dn,<ea>" or "<ea>,Dn" by the direction bit (OR, AND, ADD, SUB).
void dataRegisterAndEA(Int size) {
  const Int dn = reg9();
  // Bit 8 set makes the data register the source written first; clear makes it the destination
  // written last.
  if (direction()) {
    appendReg('D', dn);
    append(",");
    cpu_DisEA(-1, -1, size);
  } else {
    cpu_DisEA(-1, -1, size);
    append(",");
    appendReg('D', dn);
  }
}

// "<ea>,Dn" of CHK, DIVx, MULx, CMP and the like.
void eaToRegister(Int size, char letter) {
  const Int n = reg9();
  cpu_DisEA(-1, -1, size);
  append(",");
  appendReg(letter, n);
}

// Address operands of LEA, PEA, JMP and JSR carry their width.
void addressOperand() { appendWidth(cpu_DisEA(-1, -1, 4)); }

// ---- group 0000 ------------------------------------------------------------

constexpr const char* kImmediateNames[8] = {"ORI", "ANDI", "SUBI", "ADDI", nullptr, "EORI", "CMPI", nullptr};
// Indexed by bits 6-7 (sizeCode) for both the static and the dynamic bit instructions.
constexpr const char* kBitNames[4] = {"BTST", "BCHG", "BCLR", "BSET"};

void moves() {
  const Int size = sizedMnemonic("MOVES%", sizeCode());
  const Int mode = eaMode(), reg = eaReg();
  // Only modes 2-6 and the two absolute forms (mode 7, registers 0 and 1) are decoded; any other
  // address consumes no extension word and lists as ?EA?.
  const bool alterableMemory = (mode >= 2 && mode != 7) || (mode == 7 && reg < 2);
  // The register word comes right after the opcode, before the address's
  // own extension words; fetching it replaces the fields, so the address is
  // taken from what they held before.
  cpu_DisFetch();
  // Bit 15 of the register word picks A or D, and bits 12-14 give the register number.
  const char letter = F(5) ? 'A' : 'D';
  const Int n = F(4);
  const bool toMemory = F(3) & 4;  // bit 11
  // The address's extension words follow the register word, so it is composed now and placed on
  // either side of the register afterwards.
  const std::string ea = alterableMemory ? operandText([=] { cpu_DisEA(mode, reg, size); }) : "?EA?";
  if (toMemory) {
    appendReg(letter, n);
    append(",");
    append(ea);
  } else {
    append(ea);
    append(",");
    appendReg(letter, n);
  }
}

}  // namespace

void cpu_DisBitImm() {
  // Bit 8 clear: bits 9-11 pick an immediate operation (0-3, 5, 6), the static bit operations (4)
  // or MOVES (7), so the table's two null names are never indexed.
  if (B(8) == 0) {
    const Int operation = F(3);
    switch (operation) {
      case 4: {
        mnemonicPadded(kBitNames[sizeCode()]);
        append("#");
        // The bit number sits in the low byte of one extension word; the operand gets size 1, so
        // an immediate destination reads its data as a byte.
        appendHex(nextWord() & 0xFF);
        append(",");
        cpu_DisEA(-1, -1, 1);
        return;
      }
      case 7:
        moves();
        return;
      default: {
        const Int size = sizedMnemonic(kImmediateNames[operation], sizeCode());
        append("#");
        // The data words are read before cpu_DisEA reads the destination's, matching their order
        // after the opcode; for ORI, ANDI and EORI with mode 7 register 4, cpu_DisEA names CCR or
        // SR from this size instead.
        appendHex(immediate(size));
        append(",");
        cpu_DisEA(-1, -1, size);
        return;
      }
    }
  }
  // Bit 8 set is a dynamic bit operation with the bit number in Dn, except that address register
  // mode in bits 3-5 encodes MOVEP.
  if (eaMode() != 1) {
    const Int dn = reg9();
    mnemonicPadded(kBitNames[sizeCode()]);
    appendReg('D', dn);
    append(",");
    cpu_DisEA(-1, -1, 0);
    return;
  }
  // Bit 6 gives size code 1 or 2, so MOVEP lists as .W or .L.
  sizedMnemonic("MOVEP", B(6) + 1);
  // The displacement is listed as the raw unsigned word, e.g. FFFC rather than -4.
  const Int w = nextWord();
  if (B(7)) {  // register to memory
    appendReg('D', reg9());
    append(",");
    appendHex(w);
    append("(");
    appendReg('A', reg0());
    append(")");
  } else {
    appendHex(w);
    append("(");
    appendReg('A', reg0());
    append("),");
    appendReg('D', reg9());
  }
}

void cpu_DisMove() {
  // Groups 1, 2 and 3 are byte, long and word; index 0 is unused, since the group table sends only
  // these three groups here.
  static constexpr Int kSizes[4] = {0, 1, 4, 2};  // by group 1-3
  const Int g = group();
  const Int size = kSizes[g];
  // The destination's mode sits in bits 6-8 and its register in bits 9-11, the reverse of a source
  // address's layout.
  const Int destinationMode = opMode();
  const Int destinationRegister = reg9();
  // Destination mode 1 lists MOVEA for word and long; a byte move keeps MOVE.B.
  if (g == 1)
    mnemonic("MOVE.B");
  else if (g == 2)
    mnemonic(destinationMode == 1 ? "MOVEA.L" : "MOVE.L");
  else
    mnemonic(destinationMode == 1 ? "MOVEA.W" : "MOVE.W");
  cpu_DisPad();
  // The source is written first because its extension words precede the destination's.
  cpu_DisEA(-1, -1, size);
  append(",");
  cpu_DisEA(destinationMode, destinationRegister, size);
}

// ---- group 0100 ------------------------------------------------------------

namespace {

void misc_Unknown() { mnemonic("???"); }

void misc_Movec() {
  // The direction comes from the opcode word: the fetch below replaces the fields.
  const bool toControl = B(0) == 1;
  cpu_DisFetch();
  mnemonicPadded("MOVEC%");
  const Int control = fieldWord() & 0xFFF;
  const char* name = control == 0 ? "SFC" : control == 1 ? "DFC" : control == 0x800 ? "USP" : control == 0x801 ? "VBR" : "???";
  // Bit 15 of the extension word picks A or D, and bits 12-14 give the register.
  const char letter = F(5) ? 'A' : 'D';
  const Int n = F(4);
  // 0x4E7B moves the general register into the control register; 0x4E7A moves the other way.
  if (toControl) {
    appendReg(letter, n);
    append(",");
    append(name);
  } else {
    append(name);
    append(",");
    appendReg(letter, n);
  }
}

void misc_Lea() {
  const Int an = reg9();
  mnemonicPadded("LEA");
  addressOperand();
  append(",");
  appendReg('A', an);
}

void misc_Chk() {
  mnemonicPadded("CHK");
  eaToRegister(2, 'D');
}

void misc_NegxClrNegNot() {
  static constexpr const char* kNames[4] = {"NEGX", "CLR", "NEG", "NOT"};
  // Bits 9-11 are 0-3 here because the table row requires bit 11 clear; size code 3 never arrives,
  // since the MOVE SR/CCR rows above take those words.
  cpu_DisEA(-1, -1, sizedMnemonic(kNames[F(3)], sizeCode()));
}

void misc_MoveFromSr() {
  mnemonicPadded("MOVE");
  append("SR,");
  cpu_DisEA(-1, -1, 2);
}

void misc_MoveFromCcr() {
  mnemonicPadded("MOVE");
  append("CCR%,");
  cpu_DisEA(-1, -1, 2);
}

void misc_MoveToCcr() {
  mnemonicPadded("MOVE");
  cpu_DisEA(-1, -1, 2);
  append(",CCR");
}

void misc_MoveToSr() {
  mnemonicPadded("MOVE");
  cpu_DisEA(-1, -1, 2);
  append(",SR");
}

void misc_Nbcd() {
  mnemonicPadded("NBCD");
  cpu_DisEA(-1, -1, 1);
}

void misc_SwapExt() {
  static constexpr const char* kNames[4] = {nullptr, "SWAP", "EXT.W", "EXT.L"};
  // Words with bit 8 set were taken by an earlier row, so bits 6-8 are 0-3 here; 0 is NBCD on a
  // data register.
  if (opMode() == 0) {
    misc_Nbcd();
    return;
  }
  mnemonicPadded(kNames[opMode() & 3]);
  appendReg('D', reg0());
}

void misc_Pea() {
  mnemonicPadded("PEA");
  addressOperand();
}

void misc_MovemToMemory() {
  const Int size = sizedMnemonic("MOVEM", B(6) + 1);
  // The register mask word precedes the address's extension words; cpu_DisRegList reverses it when
  // the destination is predecrement.
  cpu_DisRegList(nextWord());
  append(",");
  cpu_DisEA(-1, -1, size);
}

void misc_MovemFromMemory() {
  const Int size = sizedMnemonic("MOVEM", B(6) + 1);
  // The mask is read first, in word order, but written after the address.
  const Int mask = nextWord();
  cpu_DisEA(-1, -1, size);
  append(",");
  cpu_DisRegList(mask);
}

void misc_Tst() { cpu_DisEA(-1, -1, sizedMnemonic("TST", sizeCode())); }
void misc_Illegal() { mnemonic("ILLEGAL"); }

void misc_Tas() {
  mnemonicPadded("TAS");
  cpu_DisEA(-1, -1, 0);
}

void misc_JsrJmp() {
  // Bit 6 set (0x4EC0) is JMP; clear (0x4E80) is JSR.
  mnemonicPadded(B(6) ? "JMP" : "JSR");
  addressOperand();
}

void misc_Trap() {
  mnemonicPadded("TRAP");
  append("#");
  // The vector number is the opcode's low four bits.
  appendHex(fieldWord() & 15);
}

void misc_Link() {
  const Int an = reg0();
  mnemonicPadded("LINK");
  appendReg('A', an);
  append(",#");
  // The displacement is shown as the raw unsigned word.
  appendHex(nextWord());
}

void misc_Unlk() {
  mnemonicPadded("UNLK");
  appendReg('A', reg0());
}

void misc_MoveToUsp() {
  mnemonicPadded("MOVE");
  appendReg('A', reg0());
  append(",USP");
}

void misc_MoveFromUsp() {
  mnemonicPadded("MOVE");
  append("USP,");
  appendReg('A', reg0());
}

// 0x4E70-0x4E77 by register field; STOP and RTD take a word.
void misc_Control() {
  struct Row {
    const char* name;
    bool operand;
  };
  static constexpr Row kRows[8] = {{"RESET", false}, {"NOP", false},   {"STOP", true},  {"RTE", false},
                                   {"RTD%", true},   {"RTS", false},   {"TRAPV", false}, {"RTR", false}};
  const Row& row = kRows[F(0)];
  if (!row.operand) {
    mnemonic(row.name);
    return;
  }
  mnemonicPadded(row.name);
  append("#");
  appendHex(nextWord());
}

// mask, match, handler: the first row whose (word & mask) == match decides.
// Rows that cannot overlap are ordered for reading, not for precedence.
struct MiscRow {
  uint16_t mask, match;
  void (*emit)();
};
// Several rows overlap, and their order decides. LEA and CHK precede the bit-8 row, and the MOVE
// SR/CCR rows precede NEGX-NOT. SWAP/EXT precede PEA and MOVEM, so 0x4840 is SWAP D0 and 0x4880 is
// EXT.W D0. ILLEGAL and TAS precede TST. Words that no row matches, such as 0x4E78, fall through
// to misc_Unknown.
constexpr MiscRow kMisc[] = {
    {0xFFFE, 0x4E7A, misc_Movec},            // MOVEC (68010)
    {0xF1C0, 0x41C0, misc_Lea},              // LEA <ea>,An
    {0xF1C0, 0x4180, misc_Chk},              // CHK <ea>,Dn
    {0xF100, 0x4100, misc_Unknown},          // other words with bit 8 set
    {0xFFC0, 0x40C0, misc_MoveFromSr},       // MOVE SR,<ea>
    {0xFFC0, 0x42C0, misc_MoveFromCcr},      // MOVE CCR,<ea> (68010)
    {0xFFC0, 0x44C0, misc_MoveToCcr},        // MOVE <ea>,CCR
    {0xFFC0, 0x46C0, misc_MoveToSr},         // MOVE <ea>,SR
    {0xF800, 0x4000, misc_NegxClrNegNot},    // NEGX, CLR, NEG, NOT
    {0xFE38, 0x4800, misc_SwapExt},          // NBCD Dn, SWAP, EXT.W, EXT.L
    {0xFFC0, 0x4800, misc_Nbcd},             // NBCD <ea>
    {0xFFC0, 0x4840, misc_Pea},              // PEA <ea>
    {0xFF80, 0x4880, misc_MovemToMemory},    // MOVEM <list>,<ea>
    {0xFFFF, 0x4AFC, misc_Illegal},          // ILLEGAL
    {0xFFC0, 0x4AC0, misc_Tas},              // TAS <ea>
    {0xFE00, 0x4A00, misc_Tst},              // TST <ea>
    {0xFE80, 0x4C00, misc_Unknown},          // F3 = 6, bit 7 clear
    {0xFE80, 0x4C80, misc_MovemFromMemory},  // MOVEM <ea>,<list>
    {0xFF80, 0x4E80, misc_JsrJmp},           // JSR, JMP
    {0xFFC0, 0x4E00, misc_Unknown},          // F3 = 7, bits 7 and 6 clear
    {0xFFF0, 0x4E40, misc_Trap},             // TRAP #n
    {0xFFF8, 0x4E50, misc_Link},             // LINK An,#d
    {0xFFF8, 0x4E58, misc_Unlk},             // UNLK An
    {0xFFF8, 0x4E60, misc_MoveToUsp},        // MOVE An,USP
    {0xFFF8, 0x4E68, misc_MoveFromUsp},      // MOVE USP,An
    {0xFFF8, 0x4E70, misc_Control},          // RESET ... RTR
};

}  // namespace

void cpu_DisMisc() {
  // The opcode is rebuilt from the fields that cpu_DisFetch split it into.
  const auto word = static_cast<uint16_t>(fieldWord());
  for (const auto& row : kMisc) {
    if ((word & row.mask) == row.match) {
      row.emit();
      return;
    }
  }
  misc_Unknown();
}

// ---- groups 0101 to 1110 ---------------------------------------------------

void cpu_DisQuick() {
  // Size code 3 in bits 6-7 marks Scc and DBcc; the other codes are ADDQ (bit 8 clear) and SUBQ.
  if (sizeCode() != 3) {
    const Int size = sizedMnemonic(B(8) ? "SUBQ" : "ADDQ", sizeCode());
    append("#");
    // Bits 9-11 give 1-8, e.g. 0x5048 is ADDQ.W #8,A0.
    appendHex(quickData());
    append(",");
    cpu_DisEA(-1, -1, size);
    return;
  }
  // Address register mode in bits 3-5 encodes DBcc with the counter in Dn; other modes are Scc on
  // a byte operand.
  const bool decrementAndBranch = eaMode() == 1;
  mnemonic(decrementAndBranch ? "DB" : "S");
  append(conditionName());
  cpu_DisPad();
  if (!decrementAndBranch) {
    cpu_DisEA(-1, -1, 1);
    return;
  }
  appendReg('D', reg0());
  append(",");
  // The target is relative to the displacement word's own address: DBRA D0 at 1000 with
  // displacement FFFE reads that word at 1002 and lists 1000.
  const Int at = cpu_DisAddr;
  const Int w = nextWord();
  appendHex(at + (w >= 0x8000 ? w - 0x10000 : w));
}

void cpu_DisBranch() {
  // A nonzero low byte is the short displacement; zero means that a 16-bit displacement word
  // follows.
  const Int d8 = fieldWord() & 0xFF;
  Int d;
  Int target;
  const char* suffix;
  bool zeroWord = false;
  if (d8 != 0) {
    // The byte is sign-extended: 0x60FE at 1000 gives -2, so the target is 1002 - 2 = 1000.
    d = d8 >= 128 ? d8 - 256 : d8;
    target = cpu_DisAddr + d;  // the opcode word's address + 2
    suffix = ".S";
  } else {
    const Int at = cpu_DisAddr;
    const Int w = nextWord();
    d = w >= 0x8000 ? w - 0x10000 : w;
    target = at + d;
    suffix = ".W";
    zeroWord = w == 0;
  }
  // The comment shows the signed displacement in hex, as {-2} or {+1A}; a zero displacement word
  // shows {00}.
  cpu_DisComment.clear();
  append(cpu_DisComment, '{');
  if (d < 0) {
    append(cpu_DisComment, '-');
    appendHex(cpu_DisComment, -d);
  } else if (d > 0) {
    append(cpu_DisComment, '+');
    appendHex(cpu_DisComment, d);
  } else if (zeroWord) {
    append(cpu_DisComment, "00");
  }
  append(cpu_DisComment, '}');
  // conditionName turns conditions 0 and 1 of this group into RA and SR, giving BRA and BSR.
  mnemonic("B");
  append(conditionName());
  append(suffix);
  cpu_DisPad();
  appendHex(target);
}

void cpu_DisMoveq() {
  // Bit 8 set is not decoded as MOVEQ.
  if (B(8)) {
    mnemonic("???");
    return;
  }
  const Int dn = reg9();
  mnemonicPadded("MOVEQ");
  append("#");
  // The data is listed as its unsigned byte, e.g. 0x70FF as #FF,D0.
  appendHex(fieldWord() & 0xFF);
  append(",");
  appendReg('D', dn);
}

void cpu_DisOrDiv() {
  if (sizeCode() == 3) {
    mnemonicPadded(B(8) ? "DIVS" : "DIVU");
    eaToRegister(2, 'D');
  } else if (opMode() == 4 && eaMode() <= 1) {
    mnemonicPadded("SBCD");
    registerPairOperands();
  } else {
    dataRegisterAndEA(sizedMnemonic("OR", sizeCode()));
  }
}

void cpu_DisAddSub(const char* nameA, const char* name, const char* nameX) {
  if (sizeCode() == 3) {
    // Size code 3 is ADDA or SUBA: bit 8 picks .W or .L and the destination is An, e.g. 0xD1C8 is
    // ADDA.L A0,A0.
    eaToRegister(sizedMnemonic(nameA, B(8) + 1), 'A');
  } else if (direction() && eaMode() <= 1) {
    sizedMnemonic(nameX, sizeCode());
    registerPairOperands();
  } else {
    dataRegisterAndEA(sizedMnemonic(name, sizeCode()));
  }
}

void cpu_DisCmpEor() {
  if (sizeCode() == 3) {
    eaToRegister(sizedMnemonic("CMPA", B(8) + 1), 'A');
  } else if (direction() && eaMode() == 1) {
    sizedMnemonic("CMPM", sizeCode());
    append("(");
    appendReg('A', reg0());
    append(")+,(");
    appendReg('A', reg9());
    append(")+");
  } else if (direction()) {
    const Int dn = reg9();
    const Int size = sizedMnemonic("EOR", sizeCode());
    appendReg('D', dn);
    append(",");
    cpu_DisEA(-1, -1, size);
  } else {
    eaToRegister(sizedMnemonic("CMP", sizeCode()), 'D');
  }
}

void cpu_DisAndMul() {
  if (sizeCode() == 3) {
    mnemonicPadded(B(8) ? "MULS" : "MULU");
    eaToRegister(2, 'D');
    return;
  }
  struct Exchange {
    Int opMode, eaMode;
    char first, second;
  };
  // Bits 6-8 and 3-5 pick the EXG form, and bits 9-11 are written first: 0xC141 lists EXG D0,D1
  // and 0xC189 lists EXG D0,A1.
  static constexpr Exchange kExchanges[] = {{6, 1, 'D', 'A'}, {5, 0, 'D', 'D'}, {5, 1, 'A', 'A'}};
  for (const auto& x : kExchanges) {
    if (opMode() == x.opMode && eaMode() == x.eaMode) {
      mnemonicPadded("EXG");
      appendReg(x.first, reg9());
      append(",");
      appendReg(x.second, reg0());
      return;
    }
  }
  // These checks precede AND because AND's Dn,<ea> forms share bits 6-8 = 4, 5 and 6.
  if (opMode() == 4 && eaMode() <= 1) {
    mnemonicPadded("ABCD");
    registerPairOperands();
    return;
  }
  dataRegisterAndEA(sizedMnemonic("AND", sizeCode()));
}

void cpu_DisShift() {
  static constexpr const char* kTypes[4] = {"AS", "LS", "ROX", "RO"};
  // Bit 8 set shifts left, in both the register and the memory forms.
  const char* leftOrRight = direction() ? "L" : "R";
  if (sizeCode() != 3) {
    // Register shifts take the type from bits 3-4 and the size from bits 6-7; with bit 5 set the
    // count is Dn in bits 9-11, otherwise bits 9-11 are an immediate count of 1-8.
    mnemonic(kTypes[F(1) & 3]);
    append(leftOrRight);
    cpu_DisSize(sizeCode());
    cpu_DisPad();
    if (B(5))  // the count in a register
      appendReg('D', reg9());
    else {
      append("#");
      appendHex(quickData());
    }
    append(",");
    appendReg('D', reg0());
    return;
  }
  // Memory shifts (size code 3) take the type from bits 9-11, where only 0-3 are decoded, and
  // shift a word operand.
  if (F(3) >= 4) {
    mnemonic("???");
    return;
  }
  mnemonic(kTypes[F(3)]);
  append(leftOrRight);
  cpu_DisPad();
  cpu_DisEA(-1, -1, 2);
}
