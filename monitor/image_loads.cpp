// Raw binary files and the images of cross toolchains (S-records, Intel
// HEX, ELF): where their bytes land, and loading each address once.
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/file_access.h"
#include "monitor/load_formats.h"
#include "monitor/load_parts.h"
#include "util/diag.h"

namespace load {

namespace {

// Where a binary file lands when no start is given.
constexpr Int kBinaryStart = 0x1000;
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

}  // namespace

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

}  // namespace load
