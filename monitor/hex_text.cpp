// Hex-text files of the monitor's own layout: writing a range as one, and
// reading one back piece by piece.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_access.h"
#include "monitor/load_parts.h"
#include "util/diag.h"
#include "util/text.h"

namespace load {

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

bool startsCharacter(uint8_t b) { return (b & 0xC0) != 0x80; }

}  // namespace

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
    return at != std::string::npos && u_CodePoints(std::string_view(head_).substr(0, at)) < kStartLabelWithin;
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
  return at != std::string_view::npos && u_CodePoints(head.substr(0, at)) < kStartLabelWithin;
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

}  // namespace load
