// Files made to cost the loader far more than what they can put into
// memory: ELF files with millions of symbols or tens of thousands of
// segments over the same bytes, raw files larger than the address space.
// The cost is weighed by what the process reads, writes and holds, never by
// time; the files are made by the tests, sparse where they are large.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "memory/mmu.h"
#include "monitor/load_formats.h"
#include "monitor/monitor.h"
#include "tests/support/monitor_fixture.h"
#include "tests/support/page_table.h"
#include "tests/support/scripted_selector.h"
#include "tests/support/temp_folder.h"
#include "util/hex.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kKiB = 1024;
constexpr uint64_t kMiB = 1024 * kKiB;

// What the loader may read besides the bytes it puts into memory: the
// beginning of a file that tells its kind, and a little more.
constexpr uint64_t kHeadAllowance = 128 * kKiB;

// A field of a /proc/self file: "rchar: 123" or "VmHWM:   456 kB".
uint64_t procField(const char* file, const std::string& field) {
  std::ifstream in(file);
  std::string name;
  uint64_t value = 0;
  while (in >> name) {
    if (name == field + ":" && in >> value) return value;
    in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
  }
  ADD_FAILURE() << "no " << field << " in " << file;
  return 0;
}
// Bytes the process has read through read() and its kin so far.
uint64_t bytesRead() { return procField("/proc/self/io", "rchar"); }
uint64_t memoryField(const std::string& field) { return procField("/proc/self/status", field) * kKiB; }
// Starts a new peak of the resident size ("VmHWM") from the size now.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void setBigEndian(std::string& bytes, size_t at, uint64_t value, size_t count) {
  for (size_t i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * (count - 1 - i)));
}

// A 68000 ELF file: the file header, a program header for each segment,
// the data, then (if there are symbols) the string table, the symbols and
// three section headers (none, symbols, strings).
struct ElfFile {
  struct Segment {
    uint32_t address;
    uint32_t dataOffset;  // into data
    uint32_t fileSize;
    uint32_t memorySize;
  };
  std::vector<Segment> segments;
  std::string data;
  std::string names;
  uint32_t symbols = 0;
  // The address and the name's place in names of symbol i.
  std::function<std::pair<uint32_t, uint32_t>(uint32_t)> symbol;

  static constexpr size_t kHeader = 52, kProgramHeader = 32, kSectionHeader = 40, kSymbol = 16;

  void write(const std::string& path) const {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const uint64_t dataAt = kHeader + kProgramHeader * segments.size();
    const uint64_t namesAt = dataAt + data.size();
    const uint64_t symbolsAt = namesAt + names.size();
    const uint64_t sectionsAt = symbolsAt + uint64_t{symbols} * kSymbol;
    std::string header(kHeader, '\0');
    header.replace(0, 7, "\x7F" "ELF\x01\x02\x01");
    setBigEndian(header, 16, 2, 2);   // an executable
    setBigEndian(header, 18, 4, 2);   // for the 68000
    setBigEndian(header, 20, 1, 4);
    setBigEndian(header, 24, segments.empty() ? 0 : segments.front().address, 4);
    setBigEndian(header, 28, kHeader, 4);
    setBigEndian(header, 32, symbols > 0 ? sectionsAt : 0, 4);
    setBigEndian(header, 40, kHeader, 2);
    setBigEndian(header, 42, kProgramHeader, 2);
    setBigEndian(header, 44, segments.size(), 2);
    setBigEndian(header, 46, kSectionHeader, 2);
    setBigEndian(header, 48, symbols > 0 ? 3 : 0, 2);
    out << header;
    std::string table;
    for (const Segment& s : segments) {
      std::string entry(kProgramHeader, '\0');
      setBigEndian(entry, 0, 1, 4);  // loadable
      setBigEndian(entry, 4, dataAt + s.dataOffset, 4);
      setBigEndian(entry, 8, s.address, 4);
      setBigEndian(entry, 12, s.address, 4);
      setBigEndian(entry, 16, s.fileSize, 4);
      setBigEndian(entry, 20, s.memorySize, 4);
      table += entry;
    }
    out << table << data << names;
    if (symbols == 0) return;
    std::string piece;
    for (uint32_t i = 0; i < symbols; ++i) {
      const auto [address, name] = symbol(i);
      std::string entry(kSymbol, '\0');
      setBigEndian(entry, 0, name, 4);
      setBigEndian(entry, 4, address, 4);
      entry[12] = 0x12;              // a global function
      setBigEndian(entry, 14, 1, 2);  // of a defined section
      piece += entry;
      if (piece.size() >= kMiB) out << std::exchange(piece, {});
    }
    out << piece;
    std::string sections(3 * kSectionHeader, '\0');
    setBigEndian(sections, kSectionHeader + 4, 2, 4);  // the symbols, named by section 2
    setBigEndian(sections, kSectionHeader + 16, symbolsAt, 4);
    setBigEndian(sections, kSectionHeader + 20, uint64_t{symbols} * kSymbol, 4);
    setBigEndian(sections, kSectionHeader + 24, 2, 4);
    setBigEndian(sections, kSectionHeader + 36, kSymbol, 4);
    setBigEndian(sections, 2 * kSectionHeader + 4, 3, 4);  // the strings
    setBigEndian(sections, 2 * kSectionHeader + 16, namesAt, 4);
    setBigEndian(sections, 2 * kSectionHeader + 20, names.size(), 4);
    out << sections;
  }
};

// n bytes that differ from their neighbours, from zeros and from a wiped (FF) memory.
std::string pattern(size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  uint32_t x = seed * 2654435761u;
  for (auto& b : bytes) {
    x = x * 1103515245u + 12345u;
    b = static_cast<char>((x >> 16) % 254 + 1);
  }
  return bytes;
}

class HostileLoads : public MonitorFixture {
 protected:
  void TearDown() override {
    // Main memory as a fresh start has it, for the tests after these.
    mmu_FillBytes(0, kMainMemory, 0xFF, 1);
    MonitorFixture::TearDown();
  }
  std::string path(const std::string& name) const { return folder_.path() + name; }
  std::string load(const std::string& line, const std::string& file) {
    ScriptedSelector selector({file});
    return run(line);
  }
  size_t diagLines(const std::string& part) const {
    size_t count = 0;
    const std::string text = diag_.text();
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
  }

  static constexpr Int kMainMemory = 0xFF0000;  // below the device pages

 private:
  TempFolder folder_;
};

// ---------------------------------------------------------------- symbols

TEST_F(HostileLoads, ManySymbolsAreHeldCompactlyAndWithinBounds) {
  // Sixteen long names that many symbols share in the file; the monitor
  // keeps a copy for each.
  std::string longNames;
  for (char c = 'a'; c < 'a' + 16; ++c) longNames += std::string(cpu_ElfNameLength, c) + '\0';
  std::string shortNames;
  constexpr uint32_t kShortNames = 1'500'000;
  for (uint32_t i = 0; i < kShortNames; ++i) shortNames += u_HexLong(i) + '\0';
  constexpr size_t kShortName = 9;
  constexpr size_t kLongName = cpu_ElfNameLength + 1;
  struct Case {
    const char* what;
    uint32_t symbols;
    const std::string& names;
    size_t nameBytes;  // each, with its NUL
    size_t kept;       // symbols the table keeps
  };
  const Case cases[] = {
      {"more symbols than the bound", kShortNames, shortNames, kShortName, cpu_MonitorSymbolTable::MaxSymbols},
      {"more name bytes than the bound", 300'000, longNames, kLongName,
       cpu_MonitorSymbolTable::MaxNameBytes / kLongName},
  };
  uint64_t largestGrowth = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_GT(c.symbols, c.kept);
    ElfFile elf;
    elf.data = "\x4E\x71\x4E\x75";
    elf.segments = {{0x10000, 0, 4, 4}};
    elf.names = c.names;
    elf.symbols = c.symbols;
    const size_t distinct = c.names.size() / c.nameBytes;
    // Each symbol at an address of its own, so that every one would stay.
    elf.symbol = [&](uint32_t i) { return std::pair<uint32_t, uint32_t>(2 * i, (i % distinct) * c.nameBytes); };
    elf.write(path("many.elf"));
    const auto nameOf = [&](uint32_t i) { return c.names.substr((i % distinct) * c.nameBytes, c.nameBytes - 1); };

    cpu_MonitorSymbols.clear();
    resetPeak();
    const uint64_t before = memoryField("VmRSS");
    EXPECT_EQ(load("r", path("many.elf")), "\rRead 00010000.00010003: many.elf");
    const uint64_t growth = memoryField("VmHWM") - before;
    largestGrowth = std::max(largestGrowth, growth);
#if !defined(__SANITIZE_ADDRESS__)
    // Freed blocks wait in a quarantine under AddressSanitizer: its resident size follows what was ever allocated.
    EXPECT_LT(growth, 64 * kMiB);
#endif
    EXPECT_EQ(diagLines("left out"), 1u);
    EXPECT_EQ(cpu_MonitorSymbols.size(), c.kept);
    EXPECT_LE(cpu_MonitorSymbols.heldBytes(),
              c.kept * 2 * sizeof(uint32_t) + std::min(c.kept * c.nameBytes, cpu_MonitorSymbolTable::MaxNameBytes));
    const auto kept = static_cast<uint32_t>(c.kept);
    EXPECT_EQ(cpu_MonitorSymbols.find(0), nameOf(0));
    EXPECT_EQ(cpu_MonitorSymbols.find(2 * (kept - 1)), nameOf(kept - 1));
    EXPECT_EQ(cpu_MonitorSymbols.find(2 * kept), "");  // the first one left out
    EXPECT_EQ(cpu_MonitorSymbols.find(1), "");
  }
  // The peak goes into the test's report (--gtest_output=xml).
  RecordProperty("peak_growth_kib", std::to_string(largestGrowth / kKiB));
  cpu_MonitorSymbols.clear();
}

TEST_F(HostileLoads, ALoadThatCannotGetMemoryFailsAndTheProgramGoesOn) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than any limit this test sets";
#else
  // Blocks of a MiB and more come straight from the system and go back to
  // it when freed, so that the limit below is what the loader's blocks meet.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMiB));
  // A string table of 15 MiB, which the loader holds while it reads the symbols.
  ElfFile elf;
  elf.data = "\x4E\x71\x4E\x75";
  elf.segments = {{0x10000, 0, 4, 4}};
  elf.names = std::string(15 * kMiB, 'n') + '\0' + "start" + '\0';
  elf.symbols = 1;
  elf.symbol = [&](uint32_t) { return std::pair<uint32_t, uint32_t>(0x10000, 15 * kMiB + 1); };
  elf.write(path("names.elf"));
  elf = {};
  // A fresh process of this program, whose allocator holds no large blocks
  // that earlier tests freed, which the loader would take instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Room for the loader's small buffers, not for the table.
        rlimit old{};
        getrlimit(RLIMIT_AS, &old);
        rlimit tight = old;
        tight.rlim_cur = memoryField("VmSize") + 8 * kMiB;
        setrlimit(RLIMIT_AS, &tight);
        const cpu_LoadResult result = cpu_LoadFile(path("names.elf"), -1, cpu_MonitorCpu);
        const std::string diag = lastDiag();
        setrlimit(RLIMIT_AS, &old);
        const bool failed = result.Name.empty() && result.Start == -1 && result.End == -1 &&
                            diag == "cpu_LoadBinary: Not enough memory to load the file." &&
                            cpu_MonitorSymbols.size() == 0;
        if (!failed) std::fprintf(stderr, "answered %s, %s\n", result.Name.c_str(), diag.c_str());
        // With memory again, the same file loads.
        const bool again = !cpu_LoadFile(path("names.elf"), -1, cpu_MonitorCpu).Name.empty() &&
                           cpu_MonitorSymbols.find(0x10000) == "start";
        std::_Exit(failed && again ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
#endif
}

// ---------------------------------------------------------------- work

TEST_F(HostileLoads, SegmentsOverTheSameBytesWriteEachAddressOnce) {
  // 64 KiB at 800000 mapped onto the terminal's memory, which counts each
  // byte written to it.
  constexpr Int kWatched = 0x800000;
  constexpr uint32_t kBlock = 64 * kKiB;
  ScopedPageTable map;
  const Int firstPage = kWatched >> mmu_PageBits;
  const Int pages = static_cast<Int>(kBlock) >> mmu_PageBits;
  for (Int i = 0; i < pages; ++i)
    map.set(firstPage + i, static_cast<uint32_t>((0xF000 + i) << 8 | 0xF0 | mmu_KindTerminal));
  ASSERT_GE(mmu_GetByte(kWatched, 1), 0) << "no terminal memory behind the pages";
  const std::string shown = peek(kWatched, kBlock);
  struct Restore {
    Int at;
    std::string bytes;
    ~Restore() {
      for (size_t i = 0; i < bytes.size(); ++i)
        mmu_SetByte(at + static_cast<Int>(i), static_cast<uint8_t>(bytes[i]), 1);
    }
  } restore{kWatched, shown};

  const std::string first = pattern(kBlock, 1);
  const std::string last = pattern(kBlock, 2);
  constexpr size_t kSegments = 65535;
  constexpr uint64_t kHeaders = ElfFile::kHeader + ElfFile::kProgramHeader * kSegments;
  struct Case {
    const char* what;
    ElfFile::Segment (*segment)(size_t i);  // data: block 0 holds `first`, block 1 `last`
    std::string expected;                   // at kWatched afterwards
    uint64_t lands;                         // bytes memory can take from the file
  };
  const Case cases[] = {
      {"all over the same 64 KiB, the last with other bytes",
       [](size_t i) { return ElfFile::Segment{kWatched, i + 1 == kSegments ? kBlock : 0, kBlock, kBlock}; }, last,
       kBlock},
      {"all zeros over the same 64 KiB", [](size_t) { return ElfFile::Segment{kWatched, 0, 0, kBlock}; },
       std::string(kBlock, '\0'), 0},
      {"one after the other across the 4 GiB",
       [](size_t i) {
         const auto address = static_cast<uint32_t>(i * kBlock);
         return ElfFile::Segment{address, address == kWatched ? kBlock : 0, kBlock, kBlock};
       },
       last, kMainMemory},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ElfFile elf;
    elf.data = first + last;
    for (size_t i = 0; i < kSegments; ++i) elf.segments.push_back(c.segment(i));
    elf.write(path("segments.elf"));
    const uint64_t writes = mmu_TerminalWrites();
    const uint64_t reads = bytesRead();
    load("r", path("segments.elf"));
    EXPECT_EQ(mmu_TerminalWrites() - writes, kBlock);
    EXPECT_LE(bytesRead() - reads, kHeaders + c.lands + kHeadAllowance);
    EXPECT_EQ(peek(kWatched, kBlock), c.expected);
  }
}

TEST_F(HostileLoads, RawFilesLargerThanTheSpaceAreReadOnlyWhereTheyLand) {
  ScopedPageTable map;
  map.set(mmu_topVM >> mmu_PageBits, 0xFE00u << 8 | 0xF0 | mmu_KindCpu);  // the top page as main memory
  // Eight GiB, sparse, and UTF-8 (zeros) all through, as text or records would take it.
  const std::string file = path("huge.bin");
  std::ofstream(file, std::ios::binary) << "RAW!";
  constexpr Int kSize = Int{8} << 30;
  fs::resize_file(file, kSize);
  struct Case {
    const char* line;
    Int start;
    uint64_t lands;
  };
  const Case cases[] = {
      {"r", 0x1000, kMainMemory - 0x1000},
      {"fffffffer", 0xFFFFFFFE, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    mmu_SetByte(c.start, 0xFF, 1);
    const uint64_t reads = bytesRead();
    EXPECT_EQ(load(c.line, file), "\rRead " + u_HexLong(c.start) + "." + u_HexLong(c.start + kSize - 1) + ": huge.bin");
    EXPECT_EQ(lastDiag(),
              "cpu_LoadBinary: Start = $" + u_HexMin(c.start) + ", End = $" + u_HexMin(c.start + kSize - 1));
    EXPECT_LE(bytesRead() - reads, c.lands + kHeadAllowance);
    EXPECT_EQ(peek(c.start, 2), "RA");
  }
}

}  // namespace
