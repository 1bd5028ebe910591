#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/file_access.h"
#include "memory/mmu.h"
#include "monitor/load_formats.h"
#include "monitor/monitor.h"
#include "monitor/program.h"
#include "monitor/run.h"
#include "selector/selector.h"
#include "terminal/control.h"
#include "terminal/output.h"
#include "terminal/readback.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/diag.h"
#include "util/format.h"
#include "util/hex.h"
#include "util/text.h"

namespace {

// Hex-text lines end with CR.
constexpr char kLineEnd = '\r';
constexpr int kBytesPerLine = 16;
// The label column: the label padded to eight characters, then ": ".
constexpr size_t kLabelWidth = 8;
// Header lines before the empty line that ends the header.
constexpr Int kHeaderLines = 5;
// The file-start digits and the cpu text begin at the eleventh character.
constexpr Int kValueColumn = 10;
constexpr std::string_view kFileLabel = "Filename:";
constexpr std::string_view kStartLabel = "Start   :";
constexpr std::string_view kCpuLabel = "CPU     :";
// "Start   :" must begin at one of the first this many characters.
constexpr size_t kStartLabelWithin = 511;
// A hostile file could make the cpu text as long as itself.
constexpr size_t kMaxCpuText = 256;
// Where a binary file lands when no start is given.
constexpr Int kBinaryStart = 0x1000;
// "w" saves only from the first 16 MB.
constexpr Int kBinarySaveLimit = 0x1000000;

void appendText(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }

// 13, label, start and end as eight digits each, ": " and the name on a
// Latin-1 screen (characters beyond it as 127). Control characters of the
// name (C0 and C1) show as "?", as in the names of an ELF file's
// symbols: they would act on the screen, and in batch mode on the user's
// terminal (retitle it, clear it).
void appendRangeLine(std::string_view label, Int start, Int end, const std::string& name) {
  Bytes& out = cpu_MonitorOutput;
  t_Append(out, t_Control::NewLine);
  appendText(out, label);
  u_AppendHex(out, static_cast<uint64_t>(start), 8);
  out.push_back('.');
  u_AppendHex(out, static_cast<uint64_t>(end), 8);
  appendText(out, ": ");
  for (const uint8_t b : u_StringToLatin1(name)) out.push_back(b < 0x20 || (b >= 0x80 && b < 0xA0) ? '?' : b);
}

bool startsCharacter(uint8_t b) { return (b & 0xC0) != 0x80; }

size_t characterCount(std::string_view utf8) {
  return static_cast<size_t>(
      std::count_if(utf8.begin(), utf8.end(), [](char c) { return startsCharacter(static_cast<uint8_t>(c)); }));
}

Int hexDigit(uint8_t b) { return b < 0x80 ? u_HexValues[b] : -1; }

// Only addresses inside the virtual space are written; the others still count.
bool inVirtualSpace(Int address) { return static_cast<uint64_t>(address) <= static_cast<uint64_t>(mmu_topVM); }

// Runs a file selector over the monitor's window and puts the window's
// characters and cursor back afterwards. select(window, text height) answers
// the path.
template <class Select>
std::string selectKeepingScreen(Select select) {
  // What the line showed so far is on the screen before the dialog covers it.
  cpu_MonitorOutputFlow(true);
  if (cpu_MonitorScreenUse) cpu_MonitorScreenUse();
  const uint8_t w = t_DefaultWindow.load();
  const std::string screen = t_GetScreen(w, "");
  const Int column = t_Hpos(w);
  const Int line = t_Vpos(w);
  std::string path = select(w, t_WindowPos(w, t_PosTextHeight));
  t_SetScreen(w, screen);
  t_Htab(w, column);
  t_Vtab(w, line);
  return path;
}

bool endsWithLowerCase(const std::string& name, std::string_view suffix) {
  const Int length = u_Length(name);
  const auto count = static_cast<Int>(suffix.size());
  return length >= count && u_LowerCase(u_MidFrom(name, length - count + 1)) == suffix;
}

// How the two save commands differ.
struct SaveForm {
  const char* title;  // of the save selector
  Int rowsLess;       // selector rows: the window's text height less this
  bool keepsObj;      // a name ending in ".obj" gets no ".bin"
  bool boundsRange;   // more than cpu_MonitorMaxRange addresses are refused
};
constexpr SaveForm kBinarySave{"Binärdatei speichern", 4, false, false};
constexpr SaveForm kHexTextSave{"BinHex-Datei speichern", 5, true, true};

// The chosen path with the save rules applied to its last component: a
// final ".bin" goes, then ".bin" is added (not after ".obj" where the form
// keeps it). "" when no name is left.
std::string savePath(const std::string& chosen, const SaveForm& form) {
  std::string name = u_FileName(chosen);
  if (endsWithLowerCase(name, ".bin")) name = u_Left(name, u_Length(name) - 4);
  if (name.empty()) return "";
  if (!(form.keepsObj && endsWithLowerCase(name, ".obj"))) name += ".bin";
  return u_DirPath(chosen) + name;
}

// The steps "w" and "h" share after their first diagnostic line.
// write(path, start, count) answers the name written, or "".
template <class Write>
void saveRange(const SaveForm& form, Write write) {
  const Int start = cpu_MonitorParam2;
  const Int end = cpu_MonitorParam1;
  cpu_MonitorAdr = start;
  if (end < start) {
    static constexpr std::string_view kText = "*** End address must be greater than start address";
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
    appendText(cpu_MonitorOutput, kText);
    t_Append(cpu_MonitorOutput, t_Control::Bell);
    f_SelectorSkipped();
  } else if (form.boundsRange && cpu_MonitorRangeRefused(start, end)) {
    f_SelectorSkipped();
  } else {
    const std::string chosen = selectKeepingScreen([&form](uint8_t w, Int height) {
      return f_SelectSave(w, cpu_LibraryPath, form.title, "Dateiname:", "", 2, height - form.rowsLess, 80, false);
    });
    const std::string path = savePath(chosen, form);
    if (path.empty()) {
      t_Append(cpu_MonitorOutput, t_Control::NewLine);
      appendText(cpu_MonitorOutput, "Cancel");
    } else {
      appendRangeLine("Write ", start, end, write(path, start, u_WrapAdd(u_WrapSub(end, start), 1)));
    }
  }
  cpu_MonitorParam2 = -1;
  cpu_MonitorCommonReset();
}

void reportSave(std::string_view writer, const std::string& name, Int start, Int count) {
  u_Diag(std::string(writer) + ": '" + name + "' with " + u_HexMin(count) + " Bytes from", false);
  u_Diag(u_HexMin(start) + " to " + u_HexMin(u_WrapAdd(start, count - 1)) + ".");
}

// The hex-text file of count bytes from start.
std::string hexTextFile(const std::string& name, Int start, Int count, const std::string& cpuText) {
  struct HeaderLine {
    std::string_view label;
    std::string value;
  };
  // The name goes in as it is, not in the screen's Latin-1 with escapes:
  // those would stay in the file as ESC sequences.
  const HeaderLine header[kHeaderLines] = {
      {"Filename", name},
      {"Start", u_HexLong(start)},
      {"End", u_HexLong(u_WrapAdd(start, count - 1))},
      {"Length", u_HexLong(count)},
      {"CPU", cpuText},
  };
  constexpr size_t kDataLineBytes = 8 + 2 + kBytesPerLine * 3;
  std::string text;
  text.reserve(static_cast<size_t>((count + kBytesPerLine - 1) / kBytesPerLine) * kDataLineBytes +
               kHeaderLines * (kLabelWidth + 12) + name.size() + cpuText.size());
  for (const HeaderLine& line : header) {
    text += line.label;
    text.append(kLabelWidth - line.label.size(), ' ');
    text += ": ";
    text += line.value;
    text += kLineEnd;
  }
  text += kLineEnd;

  // Lines group the bytes by their offset from the start; the 16th byte of a
  // line is followed by CR, every other one by a blank.
  char row[kDataLineBytes];
  for (Int offset = 0; offset < count; offset += kBytesPerLine) {
    char* at = u_HexInto(row, static_cast<uint64_t>(u_WrapAdd(start, offset)), 8);
    *at++ = ':';
    *at++ = ' ';
    const Int n = std::min<Int>(kBytesPerLine, count - offset);
    for (Int i = 0; i < n; ++i) {
      // An unreadable byte shows its code: -1 as FF, -2 as FE.
      const Int value = mmu_GetByte(u_WrapAdd(start, offset + i), 1);
      at = u_HexInto(at, static_cast<uint64_t>(value), 2);
      *at++ = i == kBytesPerLine - 1 ? kLineEnd : ' ';
    }
    text.append(row, at);
  }
  return text;
}

// A load that invalid data stopped: no name and no end, the start kept.
cpu_LoadResult stoppedLoad(Int start) {
  u_Diag("cpu_LoadBinary: File has invalid binary data.");
  cpu_LoadResult result;
  result.Start = start;
  result.Entry = start;
  return result;
}

// What a load reads of a file to tell its kind, and never more: room for
// "Start   :" at one of the first 511 characters of up to four bytes each,
// and for comment lines before a first record.
constexpr size_t kHeadBytes = size_t{64} << 10;
// A UTF-8 byte-order mark, which editors on Windows put before a text; and
// the same three bytes as the Mac OS Roman reading of a file shows them.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kByteOrderMarkRoman = "\xC3\xAF\xC2\xBB\xC2\xBF";

std::string_view withoutByteOrderMark(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  return text;
}

// Reads the text of a hex-text file piece by piece, writing its bytes as they
// come, and never holding more of it than the cpu text.
class HexTextReader {
 public:
  // crOnly: only CR ends a line, as in the files written here, whose first
  // line may hold a name with an LF in it. Otherwise LF, CR LF and CR all
  // end one, as in a copy an editor on Linux or Windows has converted.
  HexTextReader(Int requested, bool crOnly) : requested_(requested), crOnly_(crOnly) {}

  // Answers false once invalid data has stopped the reading.
  bool take(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && phase_ != Phase::Invalid) {
      if (phase_ == Phase::Data) {
        i = takeData(text, i);
        continue;
      }
      const auto b = static_cast<uint8_t>(text[i++]);
      const Ending ending = endingOf(b);
      if (ending == Ending::Dropped) continue;
      if (ending == Ending::Line) {
        endLine();
        continue;
      }
      ++lineBytes_;
      if (startsCharacter(b)) ++column_;
      if (phase_ == Phase::Header) headerByte(b);
    }
    return phase_ != Phase::Invalid;
  }

  cpu_LoadResult finish(const std::string& name) const {
    switch (phase_) {
      case Phase::Header:
        u_Diag("cpu_LoadBinary: File has invalid header.");
        return {};
      case Phase::SeekData:
        u_Diag("cpu_LoadBinary: File has no binary data.");
        return {};
      case Phase::Invalid:
        return stoppedLoad(start_);
      case Phase::Data:
        break;
    }
    const Int end = u_WrapAdd(start_, written_ - 1);
    u_Diag("cpu_LoadBinary: Start = $" + u_HexMin(start_), false);
    u_Diag(" (File-Default = $" + u_HexMin(fileStart_) + "), End = $" + u_HexMin(end));
    return {name, start_, end, cpuText_, start_};
  }

 private:
  // Header: lines 0-4. SeekData: after a non-empty line 4, up to the first
  // empty line. Data: the data lines, to the end.
  enum class Phase { Header, SeekData, Data, Invalid };
  // Dropped: the LF of a CR LF, which ended its line with the CR.
  enum class Ending { None, Line, Dropped };

  Ending endingOf(uint8_t b) {
    const bool afterCr = afterCr_;
    afterCr_ = b == '\r' && !crOnly_;
    if (b == '\r') return Ending::Line;
    if (b != '\n' || crOnly_) return Ending::None;
    return afterCr ? Ending::Dropped : Ending::Line;
  }

  // b is a byte of line 1-4 that is not CR; column_ counts the characters
  // begun so far, this one included.
  void headerByte(uint8_t b) {
    const Int index = column_ - 1;
    if (line_ == 1 && index >= kValueColumn && !fileStartDone_) {
      const Int digit = hexDigit(b);
      if (digit < 0) {
        fileStartDone_ = true;
      } else {
        fileStart_ = u_WrapAdd(u_WrapMul(fileStart_, 16), digit);
      }
    } else if (line_ == 4) {
      if (index < static_cast<Int>(kCpuLabel.size())) {
        if (cpuLabelMatched_ == index && b == static_cast<uint8_t>(kCpuLabel[static_cast<size_t>(index)]))
          ++cpuLabelMatched_;
      } else if (index >= kValueColumn && cpuLabelMatched_ == static_cast<Int>(kCpuLabel.size())) {
        if (startsCharacter(b)) takingCpu_ = cpuCharacters_++ < kMaxCpuText;
        if (takingCpu_) cpuText_ += static_cast<char>(b);
      }
    }
  }

  void endLine() {
    const bool empty = lineBytes_ == 0;
    if (phase_ == Phase::Header && line_ == kHeaderLines - 1) {
      start_ = requested_ >= 0 ? requested_ : fileStart_;
      phase_ = empty ? Phase::Data : Phase::SeekData;
    } else if (phase_ == Phase::SeekData && empty) {
      phase_ = Phase::Data;
    }
    ++line_;
    column_ = 0;
    lineBytes_ = 0;
    sawColon_ = false;
    pendingDigit_ = -1;  // a digit left alone at the end of a line is dropped
  }

  // The data lines, from text[i] to the end or to invalid data: only the
  // text after a line's first ":" counts, blanks are skipped, two hex
  // digits make a byte, anything else is invalid. Answers where it stopped.
  size_t takeData(std::string_view text, size_t i) {
    for (; i < text.size(); ++i) {
      const auto b = static_cast<uint8_t>(text[i]);
      const Ending ending = endingOf(b);
      if (ending == Ending::Line) {
        endLine();
      } else if (ending == Ending::Dropped) {
        continue;
      } else if (!sawColon_) {
        sawColon_ = b == ':';
      } else if (b != ' ') {
        const Int digit = hexDigit(b);
        if (digit < 0) {
          phase_ = Phase::Invalid;
          return i;
        }
        if (pendingDigit_ < 0) {
          pendingDigit_ = digit;
        } else {
          const Int address = u_WrapAdd(start_, written_);
          if (inVirtualSpace(address)) mmu_SetByte(address, static_cast<uint8_t>(pendingDigit_ << 4 | digit), 1);
          written_ = u_WrapAdd(written_, 1);
          pendingDigit_ = -1;
        }
      }
    }
    return i;
  }

  const Int requested_;
  const bool crOnly_;
  Phase phase_ = Phase::Header;
  bool afterCr_ = false;  // the last byte was a CR that an LF may follow
  Int line_ = 0;          // lines ended so far
  Int column_ = 0;        // characters begun in the current line
  Int lineBytes_ = 0;     // bytes of the current line
  Int fileStart_ = 0;
  bool fileStartDone_ = false;
  Int cpuLabelMatched_ = 0;
  size_t cpuCharacters_ = 0;
  bool takingCpu_ = false;
  std::string cpuText_;
  Int start_ = -1;
  Int written_ = 0;  // bytes read from the data lines, written or not
  bool sawColon_ = false;
  Int pendingDigit_ = -1;
};

// The first characters of a file's text, enough to tell a hex-text file.
class Sniffer {
 public:
  // Answers false once it holds enough. A byte-order mark before the text
  // is passed over.
  bool take(std::string_view& text) {
    if (!started_) {
      started_ = true;
      for (const std::string_view mark : {kByteOrderMark, kByteOrderMarkRoman}) {
        if (text.starts_with(mark)) text.remove_prefix(mark.size());
      }
    }
    while (!text.empty() && !full()) {
      if (startsCharacter(static_cast<uint8_t>(text.front()))) ++characters_;
      if (full()) break;
      head_ += text.front();
      text.remove_prefix(1);
    }
    return !full();
  }
  const std::string& head() const { return head_; }

  // The text begins with "Filename:" and "Start   :" begins at one of the
  // first 511 characters.
  bool looksLikeHexText() const {
    if (head_.compare(0, kFileLabel.size(), kFileLabel) != 0) return false;
    const size_t at = head_.find(kStartLabel);
    return at != std::string::npos && characterCount(std::string_view(head_).substr(0, at)) < kStartLabelWithin;
  }

 private:
  // A label that begins at the last place it may begin still ends inside.
  static constexpr size_t kNeeded = kStartLabelWithin + kStartLabel.size() - 1;
  bool full() const { return characters_ > kNeeded; }

  bool started_ = false;
  std::string head_;
  size_t characters_ = 0;  // characters begun, one beyond head_ once full
};

// Whether a file that begins with these bytes may be a hex-text file. Only
// its text tells for sure, and telling whether that is UTF-8 or Mac OS
// Roman takes reading it whole: so only a file that begins with
// "Filename:" and holds "Start   :" where one of the two readings may put
// it at one of the first 511 characters is read as text.
bool mayBeHexText(std::string_view head) {
  head = withoutByteOrderMark(head);
  if (!head.starts_with(kFileLabel)) return false;
  const size_t at = head.find(kStartLabel);
  // Counted as UTF-8, the fewest characters either reading can make of the bytes.
  return at != std::string_view::npos && characterCount(head.substr(0, at)) < kStartLabelWithin;
}

// Whether a hex-text file ends its lines with CR alone, as the files
// written here do, told by its first CR.
bool endsLinesWithCrAlone(std::string_view head) {
  const size_t cr = head.find('\r');
  return cr != std::string_view::npos && cr + 1 < head.size() && head[cr + 1] != '\n';
}

// A file that may be a hex-text file, read as text; nothing when its first
// characters show that it is not one after all.
std::optional<cpu_LoadResult> loadHexTextFile(const std::string& path, const std::string& name, Int requested,
                                              bool crOnly) {
  Sniffer sniffer;
  HexTextReader reader(requested, crOnly);
  bool isHexText = false;
  bool decided = false;
  const bool read = f_ReadTextPieces(path, [&](std::string_view text) {
    if (!decided) {
      if (sniffer.take(text)) return true;
      decided = true;
      isHexText = sniffer.looksLikeHexText();
      if (!isHexText || !reader.take(sniffer.head())) return false;
    }
    return reader.take(text);
  });
  if (!read || sniffer.head().empty()) {
    u_Diag("cpu_LoadBinary: File is empty.");
    return cpu_LoadResult{};
  }
  if (!decided) {
    isHexText = sniffer.looksLikeHexText();
    if (isHexText) reader.take(sniffer.head());
  }
  if (!isHexText) return std::nullopt;
  return reader.finish(name);
}

// -------------------------------------------------------------- what lands

// The lowest and highest address a load has written.
class Written {
 public:
  bool any() const { return any_; }
  Int lowest() const { return lowest_; }
  Int highest() const { return highest_; }

  // One byte as mmu_SetByte writes it, noted where memory took it.
  void setByte(Int at, uint8_t value) {
    if (mmu_SetByte(at, value, 1) == 0) add(at, at);
  }
  // Zeros from first to last, a page at a time: within a page memory takes
  // all of them or those up to the end of its store.
  void fillZeros(Int first, Int last) {
    for (Int at = first; at <= last;) {
      const Int pageLast = std::min(last, at | mmu_PageMask);
      const Int count = mmu_FillBytes(at, pageLast - at + 1, 0, 1);
      if (count > 0) add(at, at + count - 1);
      at = pageLast + 1;
    }
  }

 private:
  void add(Int first, Int last) {
    lowest_ = any_ ? std::min(lowest_, first) : first;
    highest_ = any_ ? std::max(highest_, last) : last;
    any_ = true;
  }

  bool any_ = false;
  Int lowest_ = 0;
  Int highest_ = 0;
};

// The addresses where memory takes bytes: pages of main memory, of the
// terminal's memory or of ROM that the supervisor may write, as far as
// their store reaches. The rest of the virtual space (for the 68000 all
// but its first 16 MiB) takes nothing, and a load reads nothing for it.
class Landing {
 public:
  Landing() : table_(mmu_PageTable()) {}

  // Calls run(from, to) for each stretch of first..last (inside the virtual
  // space) that memory takes, in order.
  template <class Run>
  void runs(Int first, Int last, Run run) const {
    Int open = -1;  // where the stretch being gathered began
    for (Int at = first; at <= last;) {
      const Int pageLast = std::min(last, at | mmu_PageMask);
      if (takes(at)) {
        if (open < 0) open = at;
      } else if (open >= 0) {
        run(open, at - 1);
        open = -1;
      }
      at = pageLast + 1;
    }
    if (open >= 0) run(open, last);
  }

 private:
  static constexpr uint32_t kSupervisorWrite = 0x40;  // the right mmu_SetByte's mode 1 needs

  bool takes(Int address) const {
    if (table_ == nullptr) return false;
    const uint32_t entry = table_[address >> mmu_PageBits];
    const uint32_t kind = entry & 7;
    if (kind != mmu_KindCpu && kind != mmu_KindTerminal && kind != mmu_KindRom) return false;
    if ((entry & kSupervisorWrite) == 0) return false;
    // A page may lie beyond the end of its store; reading these kinds has no other effect.
    return mmu_GetByte(address, 1) != -1;
  }

  const uint32_t* table_;
};

cpu_LoadResult loadBinaryFile(const std::string& path, const std::string& name, Int requested, uint64_t size) {
  const Int start = requested >= 0 ? requested : kBinaryStart;
  // Every byte counts, but only those memory takes are read.
  Int length = static_cast<Int>(std::min<uint64_t>(size, INT64_MAX));
  if (inVirtualSpace(start) && length > 0) {
    const Int last = start + std::min(length - 1, mmu_topVM - start);
    Landing().runs(start, last, [&](Int from, Int to) {
      Int at = from;
      const Int fileLength = f_ReadBinaryPiecesAt(path, static_cast<uint64_t>(from - start),
                                                  static_cast<uint64_t>(to - from + 1),
                                                  [&at](const uint8_t* data, size_t count) {
                                                    for (size_t i = 0; i < count; ++i) mmu_SetByte(at++, data[i], 1);
                                                    return true;
                                                  });
      length = std::min(length, fileLength);  // the file ended sooner than it was
    });
  }
  const Int end = u_WrapAdd(start, length - 1);
  u_Diag("cpu_LoadBinary: Start = $" + u_HexMin(start) + ", End = $" + u_HexMin(end));
  return {name, start, end, "", start};
}

// ------------------------------------------------ images of cross toolchains

// Where the bytes of an image land: at their own addresses, or moved as a
// whole so that its lowest address lands at a typed start.
class Placement {
 public:
  Placement() = default;
  Placement(uint64_t lowest, Int start) : moved_(true), lowest_(lowest), start_(start) {}

  // Where the byte of the image at `address` lands; false when that is
  // beyond the virtual space (never wrapped around to its bottom).
  bool target(uint64_t address, Int& at) const {
    uint64_t landing = address;
    if (moved_) {
      if (address < lowest_ || !inVirtualSpace(start_)) return false;
      const uint64_t offset = address - lowest_;
      if (offset > static_cast<uint64_t>(mmu_topVM - start_)) return false;
      landing = static_cast<uint64_t>(start_) + offset;
    }
    if (landing > static_cast<uint64_t>(mmu_topVM)) return false;
    at = static_cast<Int>(landing);
    return true;
  }
  // An address of the image as the screen and diagnostics show it once
  // moved; it may lie beyond the space.
  Int shown(uint64_t address) const {
    return moved_ ? u_WrapAdd(start_, static_cast<Int>(address - lowest_)) : static_cast<Int>(address);
  }

  void write(uint64_t address, const uint8_t* data, size_t size, Written& written) const {
    Int at = 0;
    for (size_t i = 0; i < size; ++i) {
      if (target(address + i, at)) written.setByte(at, data[i]);
    }
  }

 private:
  bool moved_ = false;
  uint64_t lowest_ = 0;
  Int start_ = 0;
};

// The addresses an image covers.
struct Extent {
  bool any = false;
  uint64_t lowest = 0;
  uint64_t highest = 0;

  void add(uint64_t first, uint64_t count) {
    if (count == 0) return;
    const uint64_t last = first + count - 1;
    lowest = any ? std::min(lowest, first) : first;
    highest = any ? std::max(highest, last) : last;
    any = true;
  }
  // Moved so that the lowest address lands at requested, if one was typed.
  Placement placement(Int requested) const { return requested >= 0 && any ? Placement(lowest, requested) : Placement(); }
};

// The result and diagnostic of an image loaded whole: its ends are the
// lowest and highest address written.
cpu_LoadResult placedLoad(std::string_view kind, const std::string& name, Int requested, const Extent& extent,
                          const Written& written, std::optional<uint64_t> entry) {
  const Placement placement = extent.placement(requested);
  cpu_LoadResult result;
  result.Name = name;
  std::string ends;
  if (written.any()) {
    result.Start = written.lowest();
    result.End = written.highest();
    ends = "Start = $" + u_HexMin(result.Start) + ", End = $" + u_HexMin(result.End);
  } else {
    // Where it would have begun, and an end before it, as a hex-text file
    // without data lines has.
    result.Start = requested >= 0 ? requested
                   : extent.any   ? placement.shown(extent.lowest)
                   : entry        ? placement.shown(*entry)
                                  : 0;
    result.End = u_WrapSub(result.Start, 1);
    result.NothingWritten = true;
    ends = "nothing written";
  }
  result.Entry = entry ? placement.shown(*entry) : result.Start;
  u_Diag("cpu_LoadBinary: " + std::string(kind) + ", " + ends + ", Entry = $" + u_HexMin(result.Entry));
  return result;
}

// Where a stopped image load shows its start: the typed one, else the lowest
// address written, else none.
Int stoppedStart(Int requested, const Written& written) {
  return requested >= 0 ? requested : written.any() ? written.lowest() : -1;
}

enum class RecordFormat { SRecord, IntelHex, Neither };

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view line) {
  while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  return line;
}

// Lines a person or a script may put before the first record. (Motorola's
// and Intel's layouts have none; tools that write headers use these.)
bool isComment(std::string_view line) {
  return !line.empty() && (line.front() == ';' || line.front() == '#' || line.front() == '*');
}

bool allHexDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return hexDigit(static_cast<uint8_t>(c)) >= 0; });
}

// The record format a line has the shape of: "S" or "s", a digit and hex
// digits, or ":" and hex digits, at least a count's two. Whether the record
// is whole and its checksum right is the load's to find, not the kind's.
RecordFormat recordShape(std::string_view line) {
  if (line.size() >= 4 && (line[0] == 'S' || line[0] == 's') && line[1] >= '0' && line[1] <= '9' &&
      allHexDigits(line.substr(2)))
    return RecordFormat::SRecord;
  if (line.size() >= 3 && line[0] == ':' && allHexDigits(line.substr(1))) return RecordFormat::IntelHex;
  return RecordFormat::Neither;
}

// The format of a record file told by the first bytes of the file: the shape
// of its first line that is neither blank nor a comment, after a byte-order
// mark, if that line begins in the head.
RecordFormat recordFormatOf(std::string_view head) {
  head = withoutByteOrderMark(head);
  while (!head.empty()) {
    const size_t end = head.find_first_of("\r\n");
    const std::string_view line = trimmed(head.substr(0, end));
    if (!line.empty() && !isComment(line)) return recordShape(line);
    if (end == std::string_view::npos) break;
    head.remove_prefix(end + 1);
  }
  return RecordFormat::Neither;
}

// Follows the lines of an S-record or Intel HEX file piece by piece, and
// writes the data records through the placement it is given.
class RecordReader {
 public:
  // Takes at most `records` records; writes nothing without a placement.
  RecordReader(RecordFormat format, const Placement* placement, size_t records, Written& written)
      : format_(format), placement_(placement), recordLimit_(records), written_(written) {
    line_.reserve(kMaxLine);
  }

  // Answers false once reading may stop.
  bool take(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && !done_; ++i) {
      const auto b = static_cast<char>(data[i]);
      if (b == '\r' || b == '\n') {
        endLine();
      } else if (line_.empty() && isBlank(b)) {
        // an indented line
      } else if (line_.size() < kMaxLine) {
        line_ += b;
      } else if (!isBlank(b)) {
        tooLong_ = true;
      }
    }
    return !done_;
  }
  // The end of the file: a last line needs no line end.
  void finish() {
    if (!done_) endLine();
  }

  bool stopped() const { return stopped_; }
  size_t records() const { return records_; }
  const Extent& extent() const { return extent_; }
  const std::optional<uint64_t>& entry() const { return entry_; }

 private:
  // The longest record line: Intel HEX with 255 data bytes, after a
  // byte-order mark; longer is no record.
  static constexpr size_t kMaxLine = kByteOrderMark.size() + 1 + 2 * (5 + 255);

  void endLine() {
    std::string_view line = line_;
    if (firstLine_) line = withoutByteOrderMark(line);
    firstLine_ = false;
    // Editors leave blanks behind a line; a line of blanks is empty.
    line = trimmed(line);
    // Comments, however long, only before the first record.
    const bool skipped = (line.empty() && !tooLong_) || (records_ == 0 && isComment(line));
    if (!skipped) takeLine(line);
    line_.clear();
    tooLong_ = false;
  }

  void takeLine(std::string_view line) {
    if (records_ == recordLimit_) {
      done_ = true;
      return;
    }
    cpu_LoadRecord record;
    const bool parsed = !tooLong_ && (format_ == RecordFormat::SRecord ? cpu_ParseSRecord(line, record)
                                                                       : cpu_ParseIntelHex(line, record));
    if (!parsed) {
      stopped_ = true;
      done_ = true;
      return;
    }
    ++records_;
    switch (record.RecordKind) {
      case cpu_LoadRecord::Kind::Data: {
        // Intel HEX addresses run on past 64K instead of wrapping in their segment.
        const uint64_t address = base_ + record.Address;
        extent_.add(address, record.Size);
        if (placement_ != nullptr) placement_->write(address, record.Data.data(), record.Size, written_);
        break;
      }
      case cpu_LoadRecord::Kind::Base:
        base_ = record.Address;
        break;
      case cpu_LoadRecord::Kind::Entry:
        entry_ = record.Address;
        break;
      case cpu_LoadRecord::Kind::Skip:
      case cpu_LoadRecord::Kind::End:
        break;
    }
    // What follows the end record is not read.
    if (record.Last) done_ = true;
  }

  const RecordFormat format_;
  const Placement* placement_;
  const size_t recordLimit_;
  Written& written_;
  std::string line_;
  bool firstLine_ = true;
  bool tooLong_ = false;
  bool done_ = false;
  bool stopped_ = false;
  size_t records_ = 0;
  uint64_t base_ = 0;
  Extent extent_;
  std::optional<uint64_t> entry_;
};

void readRecords(const std::string& path, RecordReader& reader) {
  f_ReadBinaryPieces(path, UINT64_MAX, [&reader](const uint8_t* data, size_t size) { return reader.take(data, size); });
  reader.finish();
}

cpu_LoadResult loadRecordFile(const std::string& path, const std::string& name, Int requested, RecordFormat format) {
  // Without a typed start the bytes go where they belong in one reading;
  // with one, a first reading finds the lowest address the move needs.
  Written written;
  const Placement inPlace;
  RecordReader first(format, requested >= 0 ? nullptr : &inPlace, SIZE_MAX, written);
  readRecords(path, first);
  const Extent& extent = first.extent();
  if (requested >= 0 && extent.any) {
    const Placement moved = extent.placement(requested);
    RecordReader second(format, &moved, first.records(), written);
    readRecords(path, second);
  }
  if (first.stopped()) return stoppedLoad(stoppedStart(requested, written));
  return placedLoad(format == RecordFormat::SRecord ? "S-record" : "Intel HEX", name, requested, extent, written,
                    first.entry());
}

size_t readFileAt(const std::string& path, uint64_t offset, size_t count, uint8_t* out) {
  size_t got = 0;
  f_ReadBinaryPiecesAt(path, offset, count, [&](const uint8_t* data, size_t size) {
    std::memcpy(out + got, data, std::min(size, count - got));
    got += std::min(size, count - got);
    return got < count;
  });
  return got;
}

// The addresses that the segments loaded so far have claimed, as disjoint runs.
class Coverage {
 public:
  // Claims first..last; calls fresh(from, to) for each stretch of it that no
  // earlier claim holds, in order.
  template <class Fresh>
  void claim(Int first, Int last, Fresh fresh) {
    auto run = runs_.upper_bound(first);
    if (run != runs_.begin() && std::prev(run)->second >= first - 1) --run;
    Int from = first;
    Int mergedFirst = first;
    Int mergedLast = last;
    // Every run that overlaps or touches first..last becomes part of one.
    while (run != runs_.end() && run->first <= last + 1) {
      if (run->first > from) fresh(from, std::min(last, run->first - 1));
      from = std::max(from, run->second + 1);
      mergedFirst = std::min(mergedFirst, run->first);
      mergedLast = std::max(mergedLast, run->second);
      run = runs_.erase(run);
    }
    if (from <= last) fresh(from, last);
    runs_.emplace(mergedFirst, mergedLast);
  }

 private:
  std::map<Int, Int> runs_;  // first address -> last address
};

// A segment where the placement lands it, in the addresses no segment loaded
// before has claimed and memory takes; only the file bytes for those are read.
void loadSegment(const std::string& path, const cpu_ElfSegment& segment, const Placement& placement,
                 const Landing& landing, Coverage& coverage, Written& written) {
  Int first = 0;
  if (segment.MemorySize == 0 || !placement.target(segment.Address, first)) return;
  // Its landing is one run of addresses, cut at the top of the space.
  const uint64_t room = static_cast<uint64_t>(mmu_topVM - first) + 1;
  const Int last = first + static_cast<Int>(std::min<uint64_t>(segment.MemorySize, room)) - 1;
  const Int zeros = first + static_cast<Int>(std::min<uint64_t>(segment.FileSize, room));  // where the file part ends
  coverage.claim(first, last, [&](Int from, Int to) {
    landing.runs(from, to, [&](Int runFirst, Int runLast) {
      if (runFirst < zeros) {
        const Int fileLast = std::min(runLast, zeros - 1);
        Int at = runFirst;
        f_ReadBinaryPiecesAt(path, segment.Offset + static_cast<uint64_t>(runFirst - first),
                             static_cast<uint64_t>(fileLast - runFirst + 1), [&](const uint8_t* data, size_t size) {
                               for (size_t i = 0; i < size; ++i) written.setByte(at++, data[i]);
                               return true;
                             });
        // Zeros where the file ended sooner than its headers said.
        if (at <= fileLast) written.fillZeros(at, fileLast);
      }
      if (std::max(runFirst, zeros) <= runLast) written.fillZeros(std::max(runFirst, zeros), runLast);
    });
  });
}

cpu_LoadResult loadElfFile(const std::string& path, const std::string& name, Int requested, uint64_t fileSize) {
  const cpu_FileReader read = [&path](uint64_t offset, size_t count, uint8_t* out) {
    return readFileAt(path, offset, count, out);
  };
  const cpu_ElfImage image = cpu_ParseElf(fileSize, read);
  if (!image.HeaderValid) return stoppedLoad(requested);
  Extent extent;
  for (const cpu_ElfSegment& segment : image.Segments) extent.add(segment.Address, segment.MemorySize);
  const Placement placement = extent.placement(requested);
  const Landing landing;
  Coverage coverage;
  Written written;
  // From the last segment to the first, each address once: where segments
  // overlap the later one wins, and segments that claim the same bytes again
  // and again cost no more than one that claims them once.
  for (auto segment = image.Segments.rbegin(); segment != image.Segments.rend(); ++segment)
    loadSegment(path, *segment, placement, landing, coverage, written);
  if (image.Stopped) return stoppedLoad(stoppedStart(requested, written));
  const cpu_ElfSymbolsRead symbols =
      cpu_ReadElfSymbols(image, fileSize, read, [&placement](uint32_t address, std::string_view symbol) {
        // Beyond the space, or beyond what the table's addresses hold, no listing ever shows it.
        const Int at = placement.shown(address);
        if (!inVirtualSpace(at) || at > static_cast<Int>(UINT32_MAX)) return true;
        return cpu_MonitorSymbols.add(static_cast<uint32_t>(at), symbol);
      });
  cpu_MonitorSymbols.seal();
  if (symbols == cpu_ElfSymbolsRead::Unreadable)
    u_Diag("cpu_LoadBinary: ELF symbol table unreadable, symbols left out.");
  if (symbols == cpu_ElfSymbolsRead::Stopped) {
    u_Diag("cpu_LoadBinary: ELF symbols beyond " + std::to_string(cpu_MonitorSymbolTable::MaxSymbols) + " or " +
           std::to_string(cpu_MonitorSymbolTable::MaxNameBytes >> 20) + " MiB of names left out.");
  }
  return placedLoad("ELF", name, requested, extent, written, image.Entry);
}

// A file that begins with the ELF magic is loaded as one or refused, never
// taken for raw bytes.
cpu_LoadResult loadElfKind(const std::string& path, const std::string& name, Int requested,
                           std::span<const uint8_t> head, uint64_t fileSize) {
  const cpu_ElfIdent ident = cpu_IdentifyElf(head);
  if (!ident.Complete) return stoppedLoad(requested);
  if (!ident.is68k()) {
    u_Diag("cpu_LoadBinary: ELF file for " + ident.describe() + ": not a 68000 program.");
    return {};
  }
  return loadElfFile(path, name, requested, fileSize);
}

cpu_LoadResult loadFile(const std::string& path, const std::string& name, Int requested) {
  Bytes head;
  uint64_t size = 0;
  if (f_ReadHead(path, kHeadBytes, head, size) != 0) {
    // Reading it as text, as "r" always began, reports what is wrong.
    f_ReadTextPieces(path, [](std::string_view) { return false; });
  }
  if (head.empty()) {
    u_Diag("cpu_LoadBinary: File is empty.");
    return {};
  }
  const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
  cpu_MonitorSymbols.clear();
  if (mayBeHexText(text)) {
    if (std::optional<cpu_LoadResult> loaded = loadHexTextFile(path, name, requested, endsLinesWithCrAlone(text)))
      return *loaded;
  }
  if (cpu_HasElfMagic(head)) return loadElfKind(path, name, requested, head, size);
  if (const RecordFormat format = recordFormatOf(text); format != RecordFormat::Neither)
    return loadRecordFile(path, name, requested, format);
  return loadBinaryFile(path, name, requested, size);
}

}  // namespace

cpu_MonitorSymbolTable cpu_MonitorSymbols;

std::string cpu_SaveBinary(const std::string& path, Int start, Int count, uint8_t) {
  const std::string name = u_FileName(path);
  if (name.empty()) return "";
  if (count <= 0 || start < 0 || start >= kBinarySaveLimit || count > kBinarySaveLimit - start) return "";
  reportSave("cpu_SaveBinary", name, start, count);
  Bytes bytes(static_cast<size_t>(count), 0);
  for (Int i = 0; i < count; ++i) {
    const Int value = mmu_GetByte(start + i, 1);
    if (value >= 0) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
  }
  return setbinarytofile(path, bytes) == 0 ? name : "";
}

std::string cpu_SaveBinHex(const std::string& path, Int start, Int count, const std::string& cpuText, uint8_t) {
  const std::string name = u_FileName(path);
  if (name.empty()) return "";
  if (count < 0 || static_cast<uint64_t>(count) > cpu_MonitorMaxRange) return "";
  reportSave("cpu_SaveBinHex", name, start, count);
  return setstringtofile(path, hexTextFile(name, start, count, cpuText)) == 0 ? name : "";
}

bool cpu_MonitorSymbolTable::add(uint32_t address, std::string_view name) {
  if (entries_.size() >= MaxSymbols || name.size() + 1 > MaxNameBytes - names_.size()) return false;
  entries_.push_back({address, static_cast<uint32_t>(names_.size())});
  names_.append(name);
  names_.push_back('\0');
  return true;
}

void cpu_MonitorSymbolTable::seal() {
  // Names go in as they come, so of the names of an address the first added
  // has the lowest place.
  const auto byAddress = [](const Entry& a, const Entry& b) {
    return a.address != b.address ? a.address < b.address : a.name < b.name;
  };
  std::sort(entries_.begin(), entries_.end(), byAddress);
  const auto kept = std::unique(entries_.begin(), entries_.end(),
                                [](const Entry& a, const Entry& b) { return a.address == b.address; });
  if (kept != entries_.end()) {
    entries_.erase(kept, entries_.end());
    // The names kept move down over those dropped, in their order, so that
    // each moves only towards the front.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
    size_t size = 0;
    for (Entry& entry : entries_) {
      const size_t length = std::strlen(names_.data() + entry.name) + 1;
      std::memmove(names_.data() + size, names_.data() + entry.name, length);
      entry.name = static_cast<uint32_t>(size);
      size += length;
    }
    names_.resize(size);
    std::sort(entries_.begin(), entries_.end(), byAddress);
  }
  names_.shrink_to_fit();
  entries_.shrink_to_fit();
}

std::string_view cpu_MonitorSymbolTable::find(Int address) const {
  if (address < 0 || address > static_cast<Int>(UINT32_MAX)) return {};
  const auto at = std::lower_bound(entries_.begin(), entries_.end(), static_cast<uint32_t>(address),
                                   [](const Entry& entry, uint32_t value) { return entry.address < value; });
  if (at == entries_.end() || at->address != address) return {};
  return names_.data() + at->name;
}

void cpu_MonitorSymbolTable::clear() {
  std::vector<Entry>().swap(entries_);
  std::string().swap(names_);
}

cpu_LoadResult cpu_LoadFile(const std::string& path, Int requested, uint8_t) {
  const std::string name = u_FileName(path);
  if (name.empty()) {
    u_Diag("cpu_LoadBinary: FileName is an empty string.");
    return {};
  }
  try {
    return loadFile(path, name, requested);
  } catch (const std::bad_alloc&) {
    // What a hostile file asks for may be more than the system gives: the
    // load fails, the program goes on.
    cpu_MonitorSymbols.clear();
    u_Diag("cpu_LoadBinary: Not enough memory to load the file.");
    return {};
  }
}

void cpu_Monitor_17(uint8_t cpu) {
  if (cpu_MonitorParam2 < 0) {
    f_SelectorSkipped();
    cpu_MonitorCommonReset();
    return;
  }
  u_Diag("cpu_Monitor_17: Binary Write Start = " + u_HexMin(cpu_MonitorParam2) +
         ", End = " + u_HexMin(cpu_MonitorParam1));
  saveRange(kBinarySave,
            [cpu](const std::string& path, Int start, Int count) { return cpu_SaveBinary(path, start, count, cpu); });
}

void cpu_Monitor_57(const std::string& cpuText, uint8_t cpu) {
  if (cpu_MonitorParam2 < 0) {
    f_SelectorSkipped();
    cpu_MonitorCommonReset();
    return;
  }
  u_Diag("cpu_Monitor_57: Write BinHex Start = " + u_FormatInteger(cpu_MonitorParam2, U' ', 0, false) +
         ", Ende = " + u_FormatInteger(cpu_MonitorParam1, U' ', 0, false));
  saveRange(kHexTextSave, [&cpuText, cpu](const std::string& path, Int start, Int count) {
    return cpu_SaveBinHex(path, start, count, cpuText, cpu);
  });
}

void cpu_LoadBinary(uint8_t cpu) {
  // "1000.r" loads at 1000 as "1000r" does, and leaves the range start pending.
  cpu_MonitorAdr = cpu_MonitorParam1 >= 0 ? cpu_MonitorParam1 : cpu_MonitorParam2;
  const std::string path = selectKeepingScreen([](uint8_t w, Int height) {
    return f_SelectLoad(w, cpu_LibraryPath, "BinHex- oder Binärdatei laden", "DIR,BIN,OBJ,ROM", 2, height - 4, 80, 0);
  });
  if (path.empty()) {
    // After what the line showed, in full: output already handed on cannot
    // be taken back, so none is.
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
    appendText(cpu_MonitorOutput, "Cancel.");
  } else {
    const cpu_LoadResult result = cpu_LoadFile(path, cpu_MonitorAdr, cpu);
    cpu_MonitorAdr = result.Entry;
    if (!result.Name.empty()) {
      // The loaded program runs from its entry point, its echo on.
      cpu_Set(cpu_MonitorCore(), cpu_Register::PC, static_cast<uint32_t>(result.Entry) & 0xFFFFFF);
      cpu_MonitorFirmwareEcho = true;
    }
    appendRangeLine("Read ", result.Start, result.End, result.Name);
  }
  cpu_MonitorCommonReset();
}
