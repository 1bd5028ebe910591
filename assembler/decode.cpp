/*
 * Turns one line of assembler text into a cpu_AsmLine: the mnemonic with its size and marks, the
 * operands, an A-line trap word or name, and an optional braced comment. cpu_AsmDecode first
 * bounds the text by character count, then a Decoder works on an upper-cased copy and moves a
 * single cursor, pos_, through mnemonic, then operands or trapOperand, then comment. Each parsing
 * step returns false on a mismatch after fail has stored the column and a description of what was
 * expected. Only the first failure is kept, because fail writes only while line_.Column is still
 * 0. Columns are counted over the raw text, so a multi-byte UTF-8 character counts as one column.
 */
#include <string>
#include <string_view>

#include "assembler/assembler.h"
#include "assembler/internal.h"
#include "util/hex.h"

namespace {

using K = cpu_AsmKind;

// These helpers test upper-case ASCII only, which is enough because the Decoder upper-cases its
// copy of the text first.
bool isLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlnum(char c) { return isLetter(c) || isDigit(c); }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'A' && c <= 'F'); }
// An empty word is not hex, so a position holding no letter or digit never passes as a number.
bool allHex(std::string_view w) {
  for (const char c : w)
    if (!isHexDigit(c)) return false;
  return !w.empty();
}

// The registers an operand may name on its own.
struct RegisterName {
  // For data and address registers, reg is the register number 0-7; for the other kinds it is the
  // value the encoder places into the register's field.
  const char* name;
  K kind;
  Int reg;
};
// SP is the same entry as A7, with the same kind and number. Lookup compares the exact upper-case
// spelling.
constexpr RegisterName kRegisterNames[] = {
    {"D0", K::DataReg, 0}, {"D1", K::DataReg, 1},  {"D2", K::DataReg, 2},      {"D3", K::DataReg, 3},
    {"D4", K::DataReg, 4}, {"D5", K::DataReg, 5},  {"D6", K::DataReg, 6},      {"D7", K::DataReg, 7},
    {"A0", K::AddrReg, 0}, {"A1", K::AddrReg, 1},  {"A2", K::AddrReg, 2},      {"A3", K::AddrReg, 3},
    {"A4", K::AddrReg, 4}, {"A5", K::AddrReg, 5},  {"A6", K::AddrReg, 6},      {"A7", K::AddrReg, 7},
    {"SP", K::AddrReg, 7}, {"CCR", K::CCR, 0},     {"SR", K::SR, 0},           {"USP", K::USP, 0x800},
    {"SFC", K::Control, 0}, {"DFC", K::Control, 1}, {"VBR", K::Control, 0x801},
};
// Returns the first entry whose name equals the whole word, or nullptr; the word must already be
// upper case.
const RegisterName* registerNamed(std::string_view w) {
  for (const auto& r : kRegisterNames)
    if (w == r.name) return &r;
  return nullptr;
}

// Reads one line into a cpu_AsmLine; the first thing that does not fit ends it.
class Decoder {
 public:
  // text_ has the same length as raw_ because only single-byte ASCII letters change, so one index
  // serves both: text_ is used for parsing and raw_ for columns. raw_ is a view, so the caller's
  // text must outlive the Decoder.
  Decoder(std::string_view text, cpu_AsmLine& line) : raw_(text), text_(text), line_(line) {
    for (char& c : text_)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }

  void run() {
    if (!mnemonic()) return;
    // A-line mnemonics, and TRAP when its operand does not start with '#', take a trap word or
    // name instead of ordinary operands; "TRAP #5" goes through operands().
    const bool aLine = assembler::isALineMnemonic(line_.Mnemonic) || (line_.Mnemonic == "TRAP" && nextNonBlank() != '#');
    if (!(aLine ? trapOperand() : operands())) return;
    // EndColumn is the column just past the operands; the encoder reports a missing operand there.
    line_.EndColumn = column(pos_);
    skipBlanks();
    // A '{' starts a comment; if comment() fails, its error is already recorded.
    if (peek() == '{' && !comment()) return;
    skipBlanks();
    if (pos_ < text_.size()) {
      // After a single ordinary operand with no comment, a comma would have started a second
      // operand, so "MOVE D0 D1" reports the column of D1 with "',' or end of line".
      const bool commaAllowed = !aLine && line_.OperandCount == 1 && !line_.HasComment;
      fail(pos_, commaAllowed ? "',' or end of line" : "end of line");
    }
  }

 private:
  std::string_view raw_;
  std::string text_;  // the text with ASCII letters in upper case
  // pos_ indexes text_ (and raw_); mnemonicAt_ is where the mnemonic starts, used by comment() to
  // measure how far the comment lies from it.
  size_t pos_ = 0;
  size_t mnemonicAt_ = 0;
  cpu_AsmLine& line_;

  // Returns '\0' past the end, so every character test at the end of the text simply fails.
  char peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  static bool blank(char c) { return c == ' ' || c == '\t'; }
  void skipBlanks() {
    while (pos_ < text_.size() && blank(text_[pos_])) ++pos_;
  }
  // Looks ahead from any position without moving pos_.
  char nextNonBlank(size_t from) const {
    while (from < text_.size() && blank(text_[from])) ++from;
    return from < text_.size() ? text_[from] : '\0';
  }
  char nextNonBlank() const { return nextNonBlank(pos_); }
  // The run of letters and digits at the position.
  std::string_view word() const {
    // The result is empty when pos_ is at anything other than A-Z or 0-9, and it views text_
    // rather than a copy.
    size_t end = pos_;
    while (end < text_.size() && isAlnum(text_[end])) ++end;
    return std::string_view(text_).substr(pos_, end - pos_);
  }
  // Columns count characters as typed: UTF-8 continuation bytes add none.
  Int column(size_t pos) const {
    // Columns start at 1 and count each byte that is not 10xxxxxx among the first pos bytes. For
    // raw "é X", é is the two bytes C3 A9, so pos 3 (X) counts C3 and the space and gives column
    // 3.
    Int characters = 1;
    for (size_t i = 0; i < pos && i < raw_.size(); ++i)
      if ((static_cast<uint8_t>(raw_[i]) & 0xC0) != 0x80) ++characters;
    return characters;
  }
  bool fail(size_t pos, std::string expected) {
    // Only the first failure is kept. Later calls still return false, so callers can write "return
    // fail(...)".
    if (line_.Column == 0) {
      line_.Column = column(pos);
      line_.Expected = std::move(expected);
    }
    return false;
  }
  bool expect(char c) {
    // Blanks before the expected character are allowed; on a mismatch the expected text is the
    // character in quotes.
    skipBlanks();
    if (peek() != c) return fail(pos_, std::string("'") + c + "'");
    ++pos_;
    return true;
  }

  bool mnemonic() {
    skipBlanks();
    const size_t start = pos_;
    mnemonicAt_ = start;
    while (isLetter(peek())) ++pos_;
    line_.Mnemonic = text_.substr(start, pos_ - start);
    line_.MnemonicColumn = column(start);
    if (line_.Mnemonic.empty() || !assembler::findMnemonic(line_.Mnemonic)) return fail(start, "instruction");
    // The '%' that marks a 68010 form must follow the name directly.
    if (peek() == '%') {
      line_.Marked68010 = true;
      line_.MarkColumn = column(pos_);
      ++pos_;
    }
    line_.SizeColumn = column(pos_);
    const size_t afterName = pos_;
    // Blanks may come before '.', but the size letter must follow '.' directly.
    skipBlanks();
    if (peek() != '.') {
      // Without a size the cursor goes back to the end of the name, so the blanks are left for the
      // next step.
      pos_ = afterName;
      return true;
    }
    ++pos_;
    line_.SizeColumn = column(pos_);
    switch (peek()) {
      case 'B': line_.Size = cpu_AsmSize::Byte; break;
      case 'W': line_.Size = cpu_AsmSize::Word; break;
      case 'L': line_.Size = cpu_AsmSize::Long; break;
      case 'S': line_.Size = cpu_AsmSize::Short; break;
      default: return fail(pos_, "size B, W, L or S");
    }
    ++pos_;
    return true;
  }

  bool operands() {
    skipBlanks();
    // A line that ends, or reaches a comment, right after the mnemonic has zero operands, and that
    // is not an error here.
    if (pos_ >= text_.size() || peek() == '{') return true;
    for (size_t i = 0; i < line_.Operands.size(); ++i) {
      if (!operand(line_.Operands[i])) return false;
      // OperandCount grows after each operand, so it counts the operands read even when a later
      // one fails.
      line_.OperandCount = static_cast<Int>(i + 1);
      const size_t afterOperand = pos_;
      skipBlanks();
      // A comma is taken only while another operand slot is free; otherwise it is left for run()
      // to report.
      if (i + 1 < line_.Operands.size() && peek() == ',') {
        ++pos_;
        continue;
      }
      // Going back to just after the operand keeps EndColumn at its end instead of after any
      // trailing blanks.
      pos_ = afterOperand;
      break;
    }
    return true;
  }

  bool operand(cpu_AsmOperand& op) {
    skipBlanks();
    const size_t start = pos_;
    op.Column = column(start);
    bool ok = false;
    // The first character chooses the form: '#' immediate, '<' bracketed list, '(' register
    // indirect forms, '-' predecrement or a negative number, '$' a number, otherwise a register
    // name or a bare hex number.
    switch (peek()) {
      case '#':
        ++pos_;
        skipBlanks();
        op.Kind = K::Immediate;
        ok = number(op.Value, op.ValueColumn);
        break;
      case '<':
        ok = registerList(op, true);
        break;
      case '(':
        ++pos_;
        ok = parenthesized(op, false);
        break;
      case '-': {
        // '-' is a predecrement only when the next non-blank character is '('; "-4(A0)" is read as
        // a negative displacement.
        size_t after = pos_ + 1;
        while (after < text_.size() && blank(text_[after])) ++after;
        if (after < text_.size() && text_[after] == '(') {
          pos_ = after + 1;
          ok = predecrement(op);
        } else {
          ok = numberOperand(op);
        }
        break;
      }
      case '$':
        ok = numberOperand(op);
        break;
      default: {
        const std::string_view w = word();
        const RegisterName* r = registerNamed(w);
        // A name that is also hex, before "(", is a displacement: "A0(A1)".
        if (r && !(allHex(w) && nextNonBlank(pos_ + w.size()) == '('))
          ok = registerOperand(op, *r, w);
        else if (allHex(w))
          ok = numberOperand(op);
        else
          return fail(start, "operand");
      }
    }
    if (!ok) return false;
    // A width suffix must follow the operand directly and must be .W (2) or .L (4); any other
    // letter fails at that letter.
    if (peek() == '.') {
      op.WidthColumn = column(pos_);
      if (peek(1) == 'W')
        op.Width = 2;
      else if (peek(1) == 'L')
        op.Width = 4;
      else
        return fail(pos_ + 1, "W or L");
      pos_ += 2;
    }
    return true;
  }

  bool registerOperand(cpu_AsmOperand& op, const RegisterName& r, std::string_view w) {
    // A data or address register followed by '/' or '-', possibly after blanks, starts a list such
    // as "D0-D3/A6"; the cursor rewinds so registerList reads the first register again.
    const size_t start = pos_;
    pos_ += w.size();
    if (r.kind == K::DataReg || r.kind == K::AddrReg) {
      const char next = nextNonBlank();
      if (next == '/' || next == '-') {
        pos_ = start;
        return registerList(op, false);
      }
    }
    op.Kind = r.kind;
    op.Reg = r.reg;
    // Names such as D0 or A7 also spell hex numbers ("A7" is A7 hex). The value is kept so the
    // encoder can use the number where only a number fits.
    if (allHex(w)) {
      op.HexToo = true;
      op.HexValue = 0;
      for (const char c : w) op.HexValue = op.HexValue * 16 + u_HexValues[static_cast<uint8_t>(c)];
    }
    // Only CCR takes a 68010 mark after its name.
    if (r.kind == K::CCR && peek() == '%') {
      op.Marked68010 = true;
      op.MarkColumn = column(pos_);
      ++pos_;
    }
    return true;
  }

  // '-', blanks and '(' are read.
  bool predecrement(cpu_AsmOperand& op) {
    skipBlanks();
    // A7 may also be written SP, since addressRegister accepts any entry of kind AddrReg.
    if (!addressRegister(op.Reg)) return fail(pos_, "address register");
    op.Kind = K::PreDec;
    return expect(')');
  }

  bool addressRegister(Int& reg) {
    // The cursor moves only on success, so a caller's fail reports the column where the word
    // starts.
    const std::string_view w = word();
    const RegisterName* r = registerNamed(w);
    if (!r || r->kind != K::AddrReg) return false;
    reg = r->reg;
    pos_ += w.size();
    return true;
  }

  bool numberOperand(cpu_AsmOperand& op) {
    // A number followed by '(' (blanks allowed) is a displacement, as in "8(A0)"; otherwise it is
    // an absolute address, and the cursor goes back to the end of the digits.
    if (!number(op.Value, op.ValueColumn)) return false;
    const size_t afterNumber = pos_;
    skipBlanks();
    if (peek() == '(') {
      ++pos_;
      return parenthesized(op, true);
    }
    pos_ = afterNumber;
    op.Kind = K::Absolute;
    return true;
  }

  // After "(": (An) (An)+ (An,Xn) (PC) (PC,Xn) (d,An) (d,An,Xn) (d,PC) (d,PC,Xn),
  // or after "d(": An) An,Xn) PC) PC,Xn).
  bool parenthesized(cpu_AsmOperand& op, bool displacementRead) {
    skipBlanks();
    if (!displacementRead) {
      // A register name of another kind, such as "(D0)", fails at that name. A word that is
      // neither a register nor PC must be a displacement, as in "(8,A0)".
      const std::string_view w = word();
      const RegisterName* r = registerNamed(w);
      const bool pc = w == "PC";
      if (r && r->kind != K::AddrReg) return fail(pos_, "address register or PC");
      if (!r && !pc) {
        const size_t numberAt = pos_;
        if (!number(op.Value, op.ValueColumn)) return false;
        // "(A8)": no register in the parentheses, rather than a displacement without one.
        if (nextNonBlank() == ')') return fail(numberAt, "address register or PC");
        if (!expect(',')) return false;
        return base(op);
      }
      pos_ += w.size();
      if (!pc) op.Reg = r->reg;
      skipBlanks();
      // "(A0)" becomes Indirect, "(A0)+" PostInc, and "(PC)" PcDisp with no displacement read,
      // which leaves op.Value at whatever it already held.
      if (peek() == ')') {
        ++pos_;
        if (pc) {
          op.Kind = K::PcDisp;
        } else if (nextNonBlank() == '+') {
          // Blanks between ')' and '+' are allowed; this skips them and consumes the '+'.
          skipBlanks();
          ++pos_;
          op.Kind = K::PostInc;
        } else {
          op.Kind = K::Indirect;
        }
        return true;
      }
      if (peek() != ',') return fail(pos_, "',' or ')'");
      ++pos_;
      if (!indexRegister(op)) return false;
      op.Kind = pc ? K::PcIndex : K::Index;
      return expect(')');
    }
    // The displacement is already in op.Value, so only the base and the rest remain.
    return base(op);
  }

  // The base register after a displacement, an index register perhaps, and ")".
  bool base(cpu_AsmOperand& op) {
    skipBlanks();
    const std::string_view w = word();
    const bool pc = w == "PC";
    // PC is tested first because it is not in kRegisterNames and addressRegister would reject it.
    if (!pc && !addressRegister(op.Reg)) return fail(pos_, "address register or PC");
    if (pc) pos_ += w.size();
    skipBlanks();
    bool indexed = false;
    if (peek() == ',') {
      ++pos_;
      if (!indexRegister(op)) return false;
      indexed = true;
    }
    skipBlanks();
    // After an index register only ')' can follow.
    if (peek() != ')') return fail(pos_, indexed ? "')'" : "',' or ')'");
    ++pos_;
    // For example "4(PC,D0)" is PcIndex and "(8,A1)" is Disp.
    op.Kind = pc ? (indexed ? K::PcIndex : K::PcDisp) : (indexed ? K::Index : K::Disp);
    return true;
  }

  bool indexRegister(cpu_AsmOperand& op) {
    skipBlanks();
    const std::string_view w = word();
    const RegisterName* r = registerNamed(w);
    if (!r || (r->kind != K::DataReg && r->kind != K::AddrReg)) return fail(pos_, "index register");
    // Index numbers run 0-7 for D0-D7 and 8-15 for A0-A7, so A2 gives 10.
    op.Index = r->reg + (r->kind == K::AddrReg ? 8 : 0);
    pos_ += w.size();
    // With no suffix the index is word-sized; a suffix must follow the register directly.
    if (peek() == '.') {
      if (peek(1) == 'L')
        op.IndexLong = true;
      else if (peek(1) != 'W')
        return fail(pos_ + 1, "W or L");
      pos_ += 2;
    }
    return true;
  }

  // "<D01,A6>" as listed (digits after one letter), or D0-D3/A6 as typed;
  // the brackets take ',' between registers as well as '/'.
  bool registerList(cpu_AsmOperand& op, bool bracketed) {
    // Bit r of Mask is register r: D0-D7 are bits 0-7 and A0-A7 are bits 8-15. Empty brackets "<>"
    // give an empty mask.
    op.Kind = K::RegList;
    op.Mask = 0;
    if (bracketed) {
      ++pos_;
      skipBlanks();
      if (peek() == '>') {
        ++pos_;
        return true;
      }
    }
    for (;;) {
      skipBlanks();
      Int first = 0;
      Int digits = 0;
      if (!listRegisters(op.Mask, first, digits)) return false;
      // A range is taken only after a one-digit group, so "D0-D3" sets bits 0 to 3, while "D01-D3"
      // is not a range. A range may cross banks: "D6-A1" covers bits 6 to 9.
      if (digits == 1 && nextNonBlank() == '-') {
        skipBlanks();
        ++pos_;
        skipBlanks();
        const size_t lastAt = pos_;
        Int last = 0;
        Int lastDigits = 0;
        uint16_t ignored = 0;
        // The end register's own bit is set by the loop below, so its group is parsed into a
        // scratch mask.
        if (!listRegisters(ignored, last, lastDigits)) return false;
        if (lastDigits != 1 || last < first) return fail(lastAt, "register after the range's first");
        for (Int r = first; r <= last; ++r) op.Mask = static_cast<uint16_t>(op.Mask | 1u << r);
      }
      const char next = nextNonBlank();
      // Unbracketed lists are joined only by '/', because a ',' there separates operands.
      if (next == '/' || (bracketed && next == ',')) {
        skipBlanks();
        ++pos_;
        continue;
      }
      break;
    }
    return !bracketed || expect('>');
  }

  // A letter and one or more register digits; first is the first register (0-15).
  bool listRegisters(uint16_t& mask, Int& first, Int& digits) {
    // The bank letter is consumed before the digits are checked, so "D" alone fails at the
    // position after it.
    const char letter = peek();
    if (letter != 'D' && letter != 'A') return fail(pos_, "register D0-D7 or A0-A7");
    const Int bank = letter == 'A' ? 8 : 0;
    ++pos_;
    digits = 0;
    // "D013" sets D0, D1 and D3, with first 0 and digits 3; the digits 8 and 9 end the run.
    while (peek() >= '0' && peek() <= '7') {
      const Int r = bank + (peek() - '0');
      if (digits++ == 0) first = r;
      mask = static_cast<uint16_t>(mask | 1u << r);
      ++pos_;
    }
    if (digits == 0) return fail(pos_, "register number 0-7");
    return true;
  }

  // [-][$]hex digits, at most 16 of them after leading zeros.
  bool number(Int& value, Int& valueColumn) {
    const size_t start = pos_;
    // The '-' and '$' are both optional and must come in that order with no blanks, as in "-$10".
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    if (peek() == '$') ++pos_;
    const size_t digitsAt = pos_;
    uint64_t v = 0;
    while (isHexDigit(peek())) {
      // If any of the top four bits is set, one more digit would overflow 64 bits. Leading zeros
      // never trigger this because v stays 0.
      if (v >> 60) return fail(digitsAt, "number of at most 16 hex digits");
      v = v * 16 + static_cast<uint64_t>(u_HexValues[static_cast<uint8_t>(peek())]);
      ++pos_;
    }
    if (pos_ == digitsAt) return fail(pos_, "hex number");
    value = negative ? u_WrapSub(0, static_cast<Int>(v)) : static_cast<Int>(v);
    // valueColumn is the column of the sign or '$', where the number's text begins.
    valueColumn = column(start);
    return true;
  }

  // The word of an A-line trap with its name in parentheses, or the name alone.
  bool trapOperand() {
    skipBlanks();
    cpu_AsmOperand& op = line_.Operands[0];
    op.Column = column(pos_);
    const std::string_view w = word();
    // A word that starts with '$' or is all hex is read as the A-line word itself, so a name
    // spelled only with 0-9 and A-F is also read as a number.
    if (peek() == '$' || allHex(w)) {
      if (!number(op.Value, op.ValueColumn)) return false;
      op.Kind = K::Absolute;
      line_.OperandCount = 1;
      const size_t afterWord = pos_;
      skipBlanks();
      // A word without '(' after it stands alone. With '(' after it, the name in parentheses
      // follows and must pass the checks below as well.
      if (peek() != '(') {
        pos_ = afterWord;
        return true;
      }
    }
    const bool parenthesized = peek() == '(';
    if (parenthesized) {
      ++pos_;
      skipBlanks();
    }
    const std::string_view name = word();
    if (name.empty() || !isLetter(name[0]))
      return fail(pos_, line_.OperandCount == 0 && !parenthesized ? "A-line word or trap name" : "trap name");
    line_.TrapName = std::string(name);
    line_.TrapNameColumn = column(pos_);
    pos_ += name.size();
    return !parenthesized || expect(')');
  }

  // "{+10}", "{-2}", "{00}" after a branch; "{1000}" after a PC-relative operand.
  bool comment() {
    line_.CommentColumn = column(pos_);
    constexpr size_t kCommentAt = 25;  // the listing's comment starts at character 26 of the text
    // MayBeCut is true when the '{' lies exactly 25 bytes after the mnemonic's start and right
    // after a non-blank, meaning the operand text ran into the comment's place.
    line_.MayBeCut = pos_ - mnemonicAt_ == kCommentAt && !blank(text_[pos_ - 1]);
    ++pos_;
    skipBlanks();
    bool negative = false;
    // The comment's own sign comes first; number() may also read a '-' of its own, and the two are
    // applied in turn.
    if (peek() == '+' || peek() == '-') {
      negative = peek() == '-';
      ++pos_;
    }
    Int value = 0;
    Int ignored = 0;
    if (!number(value, ignored)) return false;
    if (!expect('}')) return false;
    line_.HasComment = true;
    line_.Comment = negative ? u_WrapSub(0, value) : value;
    return true;
  }
};

}  // namespace

cpu_AsmLine cpu_AsmDecode(std::string_view text) {
  cpu_AsmLine line;
  // The bound comes first, so that nothing longer is copied or read.
  Int characters = 0;
  // Characters are counted the way column() counts them, skipping continuation bytes. The first
  // character past cpu_AsmMaxText is reported at its own column, before the text is copied or
  // decoded.
  for (size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<uint8_t>(text[i]) & 0xC0) == 0x80) continue;
    if (++characters > cpu_AsmMaxText) {
      line.Column = characters;
      line.Expected = "end of line (at most " + std::to_string(cpu_AsmMaxText) + " characters)";
      return line;
    }
  }
  Decoder(text, line).run();
  return line;
}
