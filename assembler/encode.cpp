/*
 * Turns a decoded line into big-endian machine code for a given address and CPU, or into a column
 * and a description of what was expected. cpu_AsmEncode tries the mnemonic's rows in order: each
 * operand is matched against the row's accepted classes through fits, then the operand count and
 * the size are checked. The first row that matches fully is encoded by an Encoder and its result
 * is returned, whether that encoding succeeds or fails. Rows that do not match are passed to note,
 * which keeps the failure of the row that got furthest, so the message names what was wanted
 * there. Encoder fills the opcode and extension templates field by field, appends extension words
 * in operand order, and then checks the line's braced comment against the computed displacement or
 * target.
 */
#include <array>
#include <string>

#include "assembler/assembler.h"
#include "assembler/internal.h"
#include "disassembler/disassembler.h"
#include "util/hex.h"

using namespace assembler;

namespace {

using K = cpu_AsmKind;

// No size and .S both count as a word, 2 bytes.
Int sizeBytes(cpu_AsmSize size) { return size == cpu_AsmSize::Byte ? 1 : size == cpu_AsmSize::Long ? 4 : 2; }
bool within(Int value, Int low, Int high) { return value >= low && value <= high; }
// For example 0xFFFE gives -2; values below 0x8000 are returned unchanged.
Int signed16(Int w) { return w >= 0x8000 ? w - 0x10000 : w; }

// The operand is of the class, or is the number its name also spells where
// only a number fits ("BRA A0", "DBRA D0,D2") or where a control register
// cannot stand ("MOVE.W DFC,D0"). An address operand named A0 or D7 stays the
// register, as people mean it.
bool fits(Class accepts, cpu_AsmOperand& op) {
  // The conversion changes op itself and clears HexToo. Callers pass a per-row copy, so one row's
  // conversion does not reach the next row.
  if (accepts & bit(op.Kind)) return true;
  if (op.HexToo && (accepts & bit(K::Absolute)) && (op.Kind == K::Control || accepts == bit(K::Absolute))) {
    op.Kind = K::Absolute;
    op.Value = op.HexValue;
    op.ValueColumn = op.Column;
    op.HexToo = false;
    return true;
  }
  return false;
}

// "size .W or .L", "no size": the sizes of rows whose operands fit.
std::string sizesText(uint8_t typed) {
  // Bit 0 alone means "no size". Bits 1-4 stand for .B, .W, .L and .S. For bits 1, 2 and 3 the
  // loop builds ".B, .W or .L": i=1 is not last, so a comma follows it, and i=3 is last because
  // typed>>4 is 0, so " or " comes before it.
  if (typed == 1) return "no size";
  static constexpr const char* kNames[] = {nullptr, ".B", ".W", ".L", ".S"};
  std::string text;
  for (unsigned i = 1; i <= 4; ++i) {
    if (!((typed >> i) & 1)) continue;
    const bool last = (typed >> (i + 1)) == 0;
    if (!text.empty()) text += last ? " or " : ", ";
    text += kNames[i];
  }
  return "size " + text;
}

// A branch displacement as the listing's comment shows it.
std::string signedHex(Int d) { return d < 0 ? "-" + u_HexMin(-d) : "+" + u_HexMin(d); }

// The width the listing writes after the address of LEA, PEA, JMP and JSR,
// for the forms other than an absolute address (whose width is its size).
Int listedWidth(K kind) {
  // The value 0 for PcDisp means no width suffix is accepted there; address() reports it as "no .W
  // or .L here".
  switch (kind) {
    case K::Disp:
    case K::Index:
    case K::PcIndex:
      return 2;
    case K::PcDisp:
      return 0;
    default:
      return 4;
  }
}

// Encodes one line by one row whose operands fit.
class Encoder {
 public:
  // When bareAddressesLong is true, every absolute address without .W or .L is encoded in the long
  // form; cpu_AsmEncode sets it only on its retry.
  Encoder(const cpu_AsmLine& line, const Row& row, const std::array<cpu_AsmOperand, 2>& operands, cpu_AsmSize size,
          Int condition, Int address, bool bareAddressesLong)
      : line_(line), row_(row), ops_(operands), size_(size), condition_(condition), address_(address),
        bareAddressesLong_(bareAddressesLong) {}

  cpu_AsmResult run() {
    // The fixed bits go in first. Each operand then puts its fields and appends its extension
    // words in operand order, which becomes the order of the words after the opcode.
    opcode_ = row_.opcode.fixed;
    extension_ = row_.extension.fixed;
    for (int i = 0; i < row_.count(); ++i)
      if (!place(static_cast<size_t>(i))) return failure();
    // This check comes after placing because the displacement and target it compares against are
    // computed while placing.
    if (!checkComment()) return failure();
    putSize();
    // The condition field is filled only for rows whose opcode template has a 'c' field.
    if (row_.opcode.has('c')) row_.opcode.put(opcode_, 'c', condition_);
    cpu_AsmResult result;
    auto append = [&result](uint16_t w) {
      result.Code.push_back(static_cast<uint8_t>(w >> 8));
      result.Code.push_back(static_cast<uint8_t>(w));
    };
    // Each word is written high byte first: the opcode, then the extension word when the row has
    // one, then the tail words.
    append(opcode_);
    if (row_.extension.present) append(extension_);
    for (int i = 0; i < tailCount_; ++i) append(tail_[static_cast<size_t>(i)]);
    return result;
  }

 private:
  const cpu_AsmLine& line_;
  const Row& row_;
  std::array<cpu_AsmOperand, 2> ops_;
  cpu_AsmSize size_;
  Int condition_;
  Int address_;
  bool bareAddressesLong_;
  uint16_t opcode_ = 0;
  uint16_t extension_ = 0;
  // The extension words that follow the opcode and the row's extension word, in the order they are
  // appended.
  std::array<uint16_t, 8> tail_{};
  int tailCount_ = 0;
  // branch_ and displacement_ are set by branch(), and pcRelative_ and pcTarget_ by a (d,PC)
  // operand; checkComment reads them.
  bool branch_ = false;
  Int displacement_ = 0;
  bool pcRelative_ = false;
  Int pcTarget_ = 0;
  // The failing column and expected text; run stops at the first step that fails.
  Int column_ = 0;
  std::string expected_;

  bool fail(Int column, std::string expected) {
    column_ = column;
    expected_ = std::move(expected);
    return false;
  }
  cpu_AsmResult failure() const { return {{}, column_, expected_}; }

  // Address of the next extension word to be appended.
  Int nextWordAddress() const { return address_ + 2 * (1 + (row_.extension.present ? 1 : 0) + tailCount_); }
  void word(Int w) { tail_[static_cast<size_t>(tailCount_++)] = static_cast<uint16_t>(w); }

  bool place(size_t i) {
    const cpu_AsmOperand& op = ops_[i];
    // Absent and Named operands add nothing to the code.
    switch (row_.operands[i].place) {
      case Place::Absent:
      case Place::Named:
        return true;
      case Place::Ea: {
        Int mode = 0, reg = 0;
        if (!address(op, mode, reg)) return false;
        row_.opcode.put(opcode_, 'e', mode << 3 | reg);
        return true;
      }
      case Place::MoveDest: {
        Int mode = 0, reg = 0;
        if (!address(op, mode, reg)) return false;
        row_.opcode.put(opcode_, 'M', mode);
        row_.opcode.put(opcode_, 'R', reg);
        return true;
      }
      case Place::RegX:
        row_.opcode.put(opcode_, 'x', op.Reg);
        return true;
      case Place::RegY:
        row_.opcode.put(opcode_, 'y', op.Reg);
        return true;
      case Place::Quick:
        // #8 is encoded as 0, because 8 & 7 is 0; #1 to #7 are encoded as themselves.
        if (!within(op.Value, 1, 8)) return fail(op.ValueColumn, "#1 to #8");
        row_.opcode.put(opcode_, 'x', op.Value & 7);
        return true;
      case Place::Data8:
        if (!within(op.Value, -0x80, 0xFF)) return fail(op.ValueColumn, "byte (-80 to FF)");
        row_.opcode.put(opcode_, 'd', op.Value);
        return true;
      case Place::Vector:
        if (!within(op.Value, 0, 15)) return fail(op.ValueColumn, "vector 0 to F");
        row_.opcode.put(opcode_, 'v', op.Value);
        return true;
      case Place::Data:
        return data(op, sizeBytes(size_));
      case Place::DataWord:
        return data(op, 2);
      case Place::BitNumber:
        if (!within(op.Value, 0, 0xFF)) return fail(op.ValueColumn, "bit number 0 to FF");
        row_.extension.put(extension_, 'n', op.Value);
        return true;
      case Place::List: {
        // A single register given where a list is accepted becomes a one-bit mask, for example A1
        // becomes bit 9.
        Int mask = op.Kind == K::RegList ? op.Mask : op.Kind == K::AddrReg ? Int{1} << (8 + op.Reg) : Int{1} << op.Reg;
        // Predecrement stores from A7 down, and its mask runs the other way.
        if (ops_[1 - i].Kind == K::PreDec) mask = reversed(mask);
        row_.extension.put(extension_, 'm', mask);
        return true;
      }
      case Place::GeneralReg:
        row_.extension.put(extension_, 'r', op.Reg + (op.Kind == K::AddrReg ? 8 : 0));
        return true;
      case Place::ControlReg:
        row_.extension.put(extension_, 'k', op.Reg);
        return true;
      case Place::Branch:
        return branch(op);
      case Place::DbTarget: {
        // The displacement is measured from address + 2. At address 1000, a target of FFE gives
        // -4.
        const Int d = u_WrapSub(op.Value, address_ + 2);
        if (!within(d, -0x8000, 0x7FFF)) return fail(op.ValueColumn, "target within -8000 to +7FFF");
        word(d);
        return true;
      }
      case Place::MovepDisp:
        if (!within(op.Value, -0x8000, 0xFFFF)) return fail(op.ValueColumn, "displacement -8000 to FFFF");
        row_.opcode.put(opcode_, 'y', op.Reg);
        // Plain (An) has no displacement, so its word is 0.
        word(op.Kind == K::Disp ? op.Value : 0);
        return true;
      case Place::ALine:
        return aLine(op);
    }
    return true;
  }

  static Int reversed(Int mask) {
    // Bit b moves to bit 15-b, so D0's 0x0001 becomes 0x8000.
    Int r = 0;
    for (int b = 0; b < 16; ++b)
      if ((mask >> b) & 1) r |= Int{1} << (15 - b);
    return r;
  }

  // #data of size bytes (0 for a whole word), in one or two extension words.
  bool data(const cpu_AsmOperand& op, Int bytes) {
    // Each size accepts both a signed and an unsigned reading. A long is split high word first, so
    // 12345678 becomes 1234 then 5678.
    switch (bytes) {
      case 1:
        if (!within(op.Value, -0x80, 0xFF)) return fail(op.ValueColumn, "byte (-80 to FF)");
        word(op.Value & 0xFF);
        return true;
      case 4:
        if (!within(op.Value, -0x80000000LL, 0xFFFFFFFFLL)) return fail(op.ValueColumn, "long (at most 8 hex digits)");
        word(op.Value >> 16 & 0xFFFF);
        word(op.Value & 0xFFFF);
        return true;
      default:
        if (!within(op.Value, -0x8000, 0xFFFF)) return fail(op.ValueColumn, "word (-8000 to FFFF)");
        word(op.Value & 0xFFFF);
        return true;
    }
  }

  bool indexWord(const cpu_AsmOperand& op) {
    if (!within(op.Value, -0x80, 0xFF)) return fail(op.ValueColumn, "displacement -80 to FF");
    // Bits 15-12 hold the index register (0-15), bit 11 is set for .L, and the low byte is the
    // displacement. (4,A0,A2.L) gives A<<12 | 800 | 4 = A804.
    word(op.Index << 12 | (op.IndexLong ? 0x800 : 0) | (op.Value & 0xFF));
    return true;
  }

  // Mode and register of an address operand, and its extension words.
  bool address(const cpu_AsmOperand& op, Int& mode, Int& reg) {
    reg = op.Reg;
    bool longAbsolute = false;
    // Mode 7 uses reg to pick the form: 0 short absolute, 1 long absolute, 2 (d,PC), 3 (d,PC,Xn)
    // and 4 immediate.
    switch (op.Kind) {
      case K::DataReg: mode = 0; break;
      case K::AddrReg: mode = 1; break;
      case K::Indirect: mode = 2; break;
      case K::PostInc: mode = 3; break;
      case K::PreDec: mode = 4; break;
      case K::Disp:
        mode = 5;
        if (!within(op.Value, -0x8000, 0xFFFF)) return fail(op.ValueColumn, "displacement -8000 to FFFF");
        word(op.Value & 0xFFFF);
        break;
      case K::Index:
        mode = 6;
        if (!indexWord(op)) return false;
        break;
      case K::Absolute:
        mode = 7;
        if (!absolute(op, longAbsolute)) return false;
        reg = longAbsolute ? 1 : 0;
        break;
      case K::PcDisp: {
        mode = 7;
        reg = 2;
        if (!within(op.Value, -0x8000, 0xFFFF)) return fail(op.ValueColumn, "displacement -8000 to FFFF");
        pcRelative_ = true;
        // The target is counted from this displacement word's own address, which is taken before
        // the word is appended.
        pcTarget_ = nextWordAddress() + signed16(op.Value & 0xFFFF);
        word(op.Value & 0xFFFF);
        break;
      }
      case K::PcIndex:
        mode = 7;
        reg = 3;
        if (!indexWord(op)) return false;
        break;
      case K::Immediate:
        mode = 7;
        reg = 4;
        // A row's non-negative dataSize overrides the instruction size for its immediate.
        if (!data(op, row_.dataSize < 0 ? sizeBytes(size_) : row_.dataSize)) return false;
        break;
      default:
        return fail(op.Column, "operand");
    }
    // The width of an absolute address is handled in absolute(). The other forms accept a suffix
    // only in rows flagged kWidthShown, and only the width listedWidth gives.
    if (op.Width == 0 || op.Kind == K::Absolute) return true;
    if (!(row_.flags & kWidthShown)) return fail(op.WidthColumn, "no .W or .L here");
    const Int shown = listedWidth(op.Kind);
    if (op.Width != shown) return fail(op.WidthColumn, shown == 0 ? "no .W or .L here" : shown == 2 ? ".W" : ".L");
    return true;
  }

  // A bare address up to FFFF is the short form, whose word the listing
  // shows as it is (8000 there reaches FFFF8000); ".W" and ".L" choose.
  bool absolute(const cpu_AsmOperand& op, bool& longForm) {
    const Int v = op.Value;
    // With .W, both 0-FFFF and FFFF8000-FFFFFFFF fit, and the latter is encoded as its low word,
    // so FFFF8000 becomes 8000.
    const bool shortFits = within(v, -0x8000, 0xFFFF) || within(v, 0xFFFF8000LL, 0xFFFFFFFFLL);
    const bool longFits = within(v, -0x80000000LL, 0xFFFFFFFFLL);
    if (op.Width == 2 && !shortFits) return fail(op.ValueColumn, "address 0-FFFF or FFFF8000-FFFFFFFF for .W");
    if (!longFits) return fail(op.ValueColumn, "address of at most 8 hex digits");
    // A bare address is short only within -8000 to FFFF and only while bareAddressesLong_ is
    // false. Bare 12345 is long and gives 0001, 2345.
    longForm = op.Width == 4 || (op.Width == 0 && (bareAddressesLong_ || !within(v, -0x8000, 0xFFFF)));
    if (longForm) {
      word(v >> 16 & 0xFFFF);
      word(v & 0xFFFF);
    } else {
      word(v & 0xFFFF);
    }
    return true;
  }

  // Bcc.S cannot say 0 (that byte means the word form follows); FF means the
  // long form to a 68020, so the shortest form leaves it to the word form.
  bool branch(const cpu_AsmOperand& op) {
    const Int d = u_WrapSub(op.Value, address_ + 2);
    branch_ = true;
    displacement_ = d;
    // At address 1000 a target of 1010 gives d = E, which fits the short form and goes into the
    // opcode's byte. A target of 1002 gives d = 0, and one of 1001 gives d = -1; with no size,
    // both take the word form.
    const bool shortFits = within(d, -0x80, 0x7F) && d != 0;
    // .B is taken as .S.
    const bool shortForm = size_ == cpu_AsmSize::Short || size_ == cpu_AsmSize::Byte ||
                           (size_ == cpu_AsmSize::None && shortFits && d != -1);
    if (shortForm) {
      if (d == 0) return fail(op.ValueColumn, "target other than the next instruction (.S cannot branch by 0)");
      if (!shortFits) return fail(op.ValueColumn, "target within -80 to +7F for .S");
      row_.opcode.put(opcode_, 'd', d);
      return true;
    }
    if (!within(d, -0x8000, 0x7FFF)) return fail(op.ValueColumn, "target within -8000 to +7FFF");
    word(d);
    return true;
  }

  // The trap table decides which mnemonic and name the listing gives a word.
  bool aLine(const cpu_AsmOperand& op) {
    if (!within(op.Value, 0xA000, 0xAFFF)) return fail(op.ValueColumn, "A-line word A000 to AFFF");
    opcode_ = static_cast<uint16_t>(op.Value);
    // The low 9 bits of the word index the trap tables.
    const auto index = static_cast<size_t>(op.Value & 0x1FF);
    static constexpr const char* kKindNames[] = {"TRAP", "OSTRAP", "TOOLBOX"};
    const Int kind = cpu_TrapKind[index];
    // A kind outside 0-2 is listed as TRAP.
    const char* listed = kind >= 0 && kind <= 2 ? kKindNames[kind] : "TRAP";
    if (line_.Mnemonic != listed) return fail(line_.MnemonicColumn, std::string(listed) + " (as listed for this word)");
    const std::string& name = cpu_TrapName[index];
    // A name is optional, but a name that is given must be the table's name for this word.
    if (!line_.TrapName.empty() && line_.TrapName != name)
      return fail(line_.TrapNameColumn, name.empty() ? "no trap name (this word has none)" : name);
    return true;
  }

  bool checkComment() {
    if (!line_.HasComment) return true;
    // For example, with d = E the comment must be the same value, and the expected text is built
    // with signedHex; a displacement of 0 is expected as "{00}".
    if (branch_) {
      if (line_.Comment == displacement_) return true;
      return fail(line_.CommentColumn, "{" + (displacement_ == 0 ? std::string("00") : signedHex(displacement_)) + "}");
    }
    if (pcRelative_) {
      // A branch's field never runs past 25 characters, but a PC-relative
      // operand's may, and then the text cannot tell what was cut.
      if (line_.MayBeCut) return fail(line_.CommentColumn, "the whole instruction (the listing cut it for the comment)");
      if (line_.Comment == pcTarget_) return true;
      return fail(line_.CommentColumn, "{" + u_HexMin(pcTarget_) + "}");
    }
    // A comment on an instruction with no branch and no PC-relative operand is an error.
    return fail(line_.CommentColumn, "end of line");
  }

  void putSize() {
    // The 's' field is 0, 1 or 2 for B, W or L, where no size and .S count as W. The 'z' field is
    // 1, 3 or 2 for B, W or L. The 'w' field is 1 only for L.
    const Int code = size_ == cpu_AsmSize::Byte ? 0 : size_ == cpu_AsmSize::Long ? 2 : 1;
    if (row_.opcode.has('s')) row_.opcode.put(opcode_, 's', code);
    if (row_.opcode.has('z')) row_.opcode.put(opcode_, 'z', code == 0 ? 1 : code == 1 ? 3 : 2);
    if (row_.opcode.has('w')) row_.opcode.put(opcode_, 'w', size_ == cpu_AsmSize::Long ? 1 : 0);
  }
};

// The furthest any row got with the line: the error to report.
struct Failure {
  // progress is the number of operands that fit; a row that also fits its operand count but not
  // the size scores the count plus 1.
  int progress = -1;
  Int column = 0;
  Class accepts = 0;    // what the rows stopped at wanted there, or
  std::string expected;  // a fixed text
  uint8_t sizes = 0;     // sizes of the rows whose operands all fit
};

void note(Failure& best, int progress, Int column, Class accepts, std::string expected) {
  // Greater progress replaces the best failure and clears sizes. At equal progress and the same
  // column, two class lists are merged so the message can name every class. Otherwise the earlier
  // failure stays.
  if (progress < best.progress) return;
  if (progress == best.progress && column == best.column && accepts && best.accepts) {
    best.accepts |= accepts;
    return;
  }
  if (progress == best.progress) return;
  best = {progress, column, accepts, std::move(expected), 0};
}

// "TOOLBOX LOADSEG": the word the listing would show with that name.
bool wordOfTrapName(const cpu_AsmLine& line, cpu_AsmOperand& op) {
  // The first index whose name matches gives the word: A000|index for kind 1, otherwise
  // A800|index, so index 5 of kind 1 gives A005.
  for (size_t index = 0; index < cpu_TrapName.size(); ++index) {
    if (cpu_TrapName[index].empty() || cpu_TrapName[index] != line.TrapName) continue;
    op.Kind = K::Absolute;
    op.Value = (cpu_TrapKind[index] == 1 ? 0xA000 : 0xA800) | static_cast<Int>(index);
    op.ValueColumn = line.TrapNameColumn;
    op.Column = line.TrapNameColumn;
    return true;
  }
  return false;
}

}  // namespace

cpu_AsmResult cpu_AsmEncode(const cpu_AsmLine& line, Int address, cpu_AsmCpu cpu) {
  // A decode error passes through unchanged.
  if (line.Column != 0) return {{}, line.Column, line.Expected};
  const auto mnemonic = findMnemonic(line.Mnemonic);
  if (!mnemonic) return {{}, line.MnemonicColumn, "instruction"};
  std::array<cpu_AsmOperand, 2> given = line.Operands;
  Int count = line.OperandCount;
  // A bare trap name such as "TOOLBOX LOADSEG" becomes the operand holding its word before rows
  // are tried.
  if (count == 0 && !line.TrapName.empty()) {
    if (!wordOfTrapName(line, given[0])) return {{}, line.TrapNameColumn, "trap name"};
    count = 1;
  }

  Failure best;
  for (const Row& row : mnemonic->rows) {
    // Each row gets a fresh copy because fits may turn a register into a number.
    std::array<cpu_AsmOperand, 2> ops = given;
    const int rowCount = row.count();
    int fitted = 0;
    while (fitted < rowCount && fitted < count &&
           fits(row.operands[static_cast<size_t>(fitted)].accepts, ops[static_cast<size_t>(fitted)]))
      ++fitted;
    // The operand at index fitted does not fit this row; its column and the row's accepted classes
    // are recorded.
    if (fitted < rowCount && fitted < count) {
      const auto& op = ops[static_cast<size_t>(fitted)];
      note(best, fitted, op.Column, row.operands[static_cast<size_t>(fitted)].accepts, {});
      continue;
    }
    if (count > rowCount) {
      // Too many operands: the first extra operand is reported as where the line should end.
      note(best, rowCount, ops[static_cast<size_t>(rowCount)].Column, 0, "end of line");
      continue;
    }
    if (count < rowCount) {
      // Too few: with none given, the first operand's classes are wanted at the end; otherwise a
      // ',' is wanted there.
      if (count == 0)
        note(best, 0, line.EndColumn, row.operands[0].accepts, {});
      else
        note(best, static_cast<int>(count), line.EndColumn, 0, "','");
      continue;
    }
    const uint8_t typed = sizeBit(line.Size);
    if (!(row.sizes.typed & typed)) {
      note(best, rowCount + 1, line.SizeColumn, 0, {});
      // Sizes are gathered only from rows whose size mismatch is the furthest failure so far.
      if (best.progress == rowCount + 1) best.sizes |= row.sizes.typed;
      continue;
    }

    // The row fits; what remains are the marks of the 68010 and the values.
    const bool only68010 = row.flags & (k68010 | k68010Operand);
    // The 68010 checks return at once, since the operands have already chosen this row.
    if (only68010 && cpu == cpu_AsmCpu::M68000) {
      if (row.flags & k68010Operand) return {{}, ops[0].Column, "operand of the 68000 (MOVE from CCR is the 68010's)"};
      return {{}, line.MnemonicColumn, "instruction of the 68000 (" + line.Mnemonic + " is the 68010's)"};
    }
    if (line.Marked68010 && !(row.flags & k68010))
      return {{}, line.MarkColumn, "no % after " + line.Mnemonic + " (not a 68010 instruction)"};
    for (size_t i = 0; i < 2; ++i)
      if (ops[i].Marked68010 && !((row.flags & k68010Operand) && i == 0))
        return {{}, ops[i].MarkColumn, "no % here (only MOVE CCR%,<ea> is marked)"};
    // With no size typed, the row's implied size is used.
    const cpu_AsmSize size = line.Size == cpu_AsmSize::None ? row.sizes.implied : line.Size;
    const cpu_AsmResult result = Encoder(line, row, ops, size, mnemonic->condition, address, false).run();
    // "MOVE.W 8000,(4,PC) {1000A}": the comment's target lies past a long
    // address, which the bare number alone would have made short.
    const bool bareAddress = (ops[0].Kind == K::Absolute && ops[0].Width == 0) ||
                             (ops[1].Kind == K::Absolute && ops[1].Width == 0 && rowCount == 2);
    // The retry is kept only if it succeeds; otherwise the first attempt's error stands.
    if (result.Column != 0 && result.Column == line.CommentColumn && bareAddress) {
      cpu_AsmResult again = Encoder(line, row, ops, size, mnemonic->condition, address, true).run();
      if (again.Column == 0) return again;
    }
    return result;
  }

  // Every row that fails calls note, so progress stays -1 only when the mnemonic has no rows.
  if (best.progress < 0) return {{}, line.MnemonicColumn, "instruction"};
  // best.sizes is nonzero only when the furthest failure is a size mismatch, because any
  // replacement in note clears it.
  if (best.sizes) return {{}, best.column, sizesText(best.sizes)};
  return {{}, best.column, best.accepts ? classText(best.accepts) : best.expected};
}

cpu_AsmResult cpu_Assemble(std::string_view text, Int address, cpu_AsmCpu cpu) {
  // A decode error is carried in the line and returned unchanged by cpu_AsmEncode.
  return cpu_AsmEncode(cpu_AsmDecode(text), address, cpu);
}

std::string cpu_AsmMessage(const cpu_AsmResult& result) {
  // Column 0 means success and gives an empty message; otherwise the result reads, for example,
  // "Column 12: expected ')'".
  if (result.Column == 0) return {};
  return "Column " + std::to_string(result.Column) + ": expected " + result.Expected;
}
