/*
 * Writes operands into the instruction field and reads their extension words through nextWord.
 * Each call therefore consumes words from cpu_DisAddr onward, and callers must make calls in the
 * order the words follow the opcode. cpu_DisEA decodes a mode and register, by default the
 * opcode's bits 3-5 and 0-2, and hands indexed forms to cpu_DisIndexed. PC-relative operands also
 * put their target into cpu_DisComment. The size passed in chooses the immediate's width and, for
 * ORI, ANDI and EORI, whether CCR or SR is named.
 */
#include "disassembler/disassembler.h"
#include "disassembler/internal.h"

using namespace dis;

namespace {

Int signed16(Int w) { return w >= 0x8000 ? w - 0x10000 : w; }

// ORI, ANDI and EORI name the status register where other instructions take
// immediate data.
bool statusRegisterDestination() { return group() == 0 && B(8) == 0 && (F(3) == 0 || F(3) == 1 || F(3) == 5); }

constexpr const char* kConditions[16] = {"T",  "F",  "HI", "LS", "CC", "CS", "NE", "EQ",
                                         "VC", "VS", "PL", "MI", "GE", "LT", "GT", "LE"};

}  // namespace

Int dis::immediate(Int size) {
  Int value = 0;
  Int remaining = size;
  do {
    const Int w = nextWord();
    value = u_WrapAdd(u_WrapMul(value, 65536), (remaining & 1) ? (w & 0xFF) : w);
    // An odd size takes only the low byte, and the count drops to whole words: 1 goes to 0, 4 goes
    // 2 then 0, and 0 goes to -2 after its single word.
    remaining = remaining + (remaining & 1) - 2;
  } while (remaining > 0);
  return value;
}

// Answers the operand's width for LEA, PEA, JMP and JSR: the given size for modes 0-4 and
// immediates, 2 for displacement, indexed and absolute short, 4 for absolute long, and 0 for PC
// displacement.
Int cpu_DisEA(Int mode, Int reg, Int size) {
  if (mode < 0) mode = eaMode();
  if (reg < 0) reg = eaReg();
  switch (mode) {
    case 0:
      appendReg('D', reg);
      return size;
    case 1:
      appendReg('A', reg);
      return size;
    case 2:
      append("(");
      appendReg('A', reg);
      append(")");
      return size;
    case 3:
      append("(");
      appendReg('A', reg);
      append(")+");
      return size;
    case 4:
      append("-(");
      appendReg('A', reg);
      append(")");
      return size;
    case 5:
      appendHex(nextWord());
      append("(");
      appendReg('A', reg);
      append(")");
      return 2;
    case 6:
      cpu_DisIndexed(reg);
      return 2;
    default:
      break;
  }
  switch (reg) {
    case 0:  // absolute short
      appendHex(nextWord());
      return 2;
    case 1: {  // absolute long; a faulting word counts as -1
      const Int high = nextWord();
      appendHex(u_WrapAdd(u_WrapMul(high, 65536), nextWord()));
      return 4;
    }
    case 2: {  // PC with displacement: the raw word, the target as comment
      // The target is relative to the displacement word's address: FFFE read at 1002 gives {1000}.
      const Int at = cpu_DisAddr;
      const Int d16 = nextWord();
      append("(");
      appendHex(d16);
      append(",PC)");
      cpu_DisComment.clear();
      append(cpu_DisComment, '{');
      appendHex(cpu_DisComment, at + signed16(d16));
      append(cpu_DisComment, '}');
      return 0;
    }
    case 3:
      cpu_DisIndexed(8);
      return 2;
    case 4:
      if (statusRegisterDestination()) {
        append(size == 1 ? "CCR" : size == 4 ? "?EA?" : "SR");
        return size;
      }
      append("#");
      appendHex(immediate(size));
      return size;
    default:
      append("?EA?");
      return size;
  }
}

void cpu_DisIndexed(Int reg) {
  // A fault code (-1, -2) reads as the word FFFF or FFFE, whose low byte, bit 11
  // and top digit are those of the fault code's own sixteen hex digits.
  const Int x = nextWord() & 0xFFFF;
  Int d = x & 0xFF;
  if (d >= 128) d -= 256;
  if (d < 0) append("-");
  appendHex(d < 0 ? -d : d);
  append("(");
  if (reg == 8)
    append("PC");
  else
    appendReg('A', reg);
  // Bits 12-15 pick the index register, 0-7 data and 8-15 address (appendReg keeps the low three
  // bits), and bit 11 gives its width: 0x98FE after A0 lists -2(A0,A1.L).
  const Int k = x >> 12;
  append(",");
  appendReg(k < 8 ? 'D' : 'A', k);
  append((x >> 11) & 1 ? ".L)" : ".W)");
}

void cpu_DisRegList(Int mask) {
  // A predecrement destination stores the mask reversed, bit 0 being A7 and bit 15 D0. Each letter
  // is written once, followed by bare digits, so 0x8001 lists <A7,D0> with -(An) and 0x0003 lists
  // <D01> otherwise.
  const bool predecrement = eaMode() == 4;
  const char lowLetter = predecrement ? 'A' : 'D';
  const char highLetter = predecrement ? 'D' : 'A';
  append("<");
  bool lowWritten = false;
  bool highWritten = false;
  for (int i = 0; i < 16; ++i) {
    if (!((mask >> i) & 1)) continue;
    const bool high = i >= 8;
    if (!high && !lowWritten) {
      append(lowLetter);
      lowWritten = true;
    }
    if (high && !highWritten) {
      if (lowWritten) append(",");
      append(highLetter);
      highWritten = true;
    }
    const int digit = predecrement ? 7 - (i & 7) : (i & 7);
    append(static_cast<char>('0' + digit));
  }
  append(">");
}

Int cpu_DisSize(Int code) {
  // Code -1 takes bits 6-8, where values above 2 list .? with size 0.
  if (code == -1) code = opMode();
  const Int index = (code >= 0 && code <= 2) ? code : 3;
  append(kSizeSuffix[index]);
  return kSizeBytes[index];
}

const char* dis::conditionName() {
  const Int condition = B(8) + 2 * F(3);  // bits 8-11
  // In group 6, conditions 0 and 1 are BRA and BSR; in DBcc (mode 1) the false condition lists as
  // DBRA, while SF keeps its name.
  if (condition == 0 && group() == 6) return "RA";
  if (condition == 1 && group() == 6) return "SR";
  if (condition == 1 && eaMode() == 1) return "RA";  // DBF is listed as DBRA
  return kConditions[condition];
}

void cpu_DisCond() { mnemonic(conditionName()); }
