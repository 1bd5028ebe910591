/*
 * Tests the memory unit's byte and word access, its return codes (-1 for an address with no
 * mapping or outside the range, -2 for missing rights) and its diagnostics. They cover start-up
 * and hardware allocation, the page-table view, ROM, fills, terminal memory and the device slots.
 * The fixture prepares the monitor's memory and then builds a ScopedPageTable, which each test
 * changes through set and keep. mapRegion adds one hardware region on top. The last argument of
 * each access selects supervisor (1) or user (0) mode, and DiagCapture collects the printed
 * diagnostics so tests can compare them or require silence.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "memory/mmu.h"
#include "monitor/program.h"
#include "terminal/events.h"
#include "terminal/window.h"
#include "tests/support/capture.h"
#include "tests/support/page_table.h"

namespace {

class MmuTest : public testing::Test {
 protected:
  void SetUp() override {
    // Start-up prints to the diagnostics; capturing them keeps them out of the test's output.
    DiagCapture quiet;
    cpu_MonitorPrepareMemory();
    // The optional lets the page table wrapper be built only after cpu_MonitorPrepareMemory, so it
    // starts from the prepared map.
    map_.emplace();
  }
  // Maps one region for a test; the monitor's map comes back afterwards.
  void mapRegion(Int index, Int size, Int start) {
    DiagCapture quiet;
    // Byte counts become page counts through mmu_PageBits; with 8 bits, start 0x2000000 and size
    // 0x100 give page 0x20000 and one page.
    map_->keep(start >> mmu_PageBits, size >> mmu_PageBits);
    // An ASSERT in a helper only leaves the helper; the calling test goes on unless it checks for
    // the failure.
    ASSERT_TRUE(mmu_AllocateHardware(index, size, start));
  }

  std::optional<ScopedPageTable> map_;
};

TEST_F(MmuTest, AddressesOutsideTheVirtualRangeAnswerMinusOneWithTheirDiagnostic) {
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers.
    Int (*access)(Int);
    Int address;
    const char* expected;
  };
  // The address in each message is printed as 16 hex digits, so negative addresses show in two's
  // complement: -2 appears as FFFFFFFFFFFFFFFE.
  const Case cases[] = {
      {"GetByte 2^32", [](Int a) { return mmu_GetByte(a, 1); }, Int{1} << 32,
       "mmu_GetByte: Address not in virtual address range ($0000000100000000)\n"},
      {"GetByte -1", [](Int a) { return mmu_GetByte(a, 1); }, -1,
       "mmu_GetByte: Address not in virtual address range ($FFFFFFFFFFFFFFFF)\n"},
      {"GetWord", [](Int a) { return mmu_GetWord(a, 1); }, Int{1} << 32,
       "mmu_GetWord: Address not in virtual address range ($0000000100000000)\n"},
      {"SetByte", [](Int a) { return mmu_SetByte(a, 1, 1); }, -2,
       "mmu_SetByte: Address not in virtual address range ($FFFFFFFFFFFFFFFE)\n"},
  };
  for (const auto& c : cases) {
    // A new capture for each case means each expected text covers only that one call.
    DiagCapture diag;
    EXPECT_EQ(c.access(c.address), -1) << c.name;
    EXPECT_EQ(diag.text(), c.expected) << c.name;
  }
}

TEST_F(MmuTest, MonitorMapAfterStartUp) {
  DiagCapture diag;
  EXPECT_EQ(mmu_GetByte(0xFEFFFF, 1), 255);  // fresh memory reads 0xFF
  EXPECT_EQ(mmu_GetByte(0x1000000, 1), -1);   // unmapped
  // Emptying the key queue makes the event port at FF0000 read 0 no matter what earlier tests left
  // in it.
  t_KeyQueue.clear();
  EXPECT_EQ(mmu_GetByte(0xFF0000, 1), 0);    // no key waiting
  EXPECT_EQ(mmu_GetByte(0xFF0000, 0), -2);   // device space: supervisor only
  EXPECT_EQ(mmu_SetByte(0xFF0000, 1, 1), -1);  // no write path to devices
  // A word read on the event port is refused with -1, just as a write is.
  EXPECT_EQ(mmu_GetWord(0xFF0000, 1), -1);
  EXPECT_EQ(mmu_GetWord(0xFEFFFF, 1), -1);   // second byte beyond main memory
  EXPECT_EQ(diag.text(), "");
}

TEST_F(MmuTest, BytesAndWordsRoundTripBigEndian) {
  ASSERT_EQ(mmu_SetByte(0x2000, 0x12, 1), 0);
  ASSERT_EQ(mmu_SetByte(0x2001, 0xAB, 0), 0);  // main memory allows user writes
  EXPECT_EQ(mmu_GetWord(0x2000, 1), 0x12AB);
  EXPECT_EQ(mmu_GetByte(0x2001, 0), 0xAB);
  // The bytes at 0x20FF and 0x2100 are both still fresh, so the word reads 0xFFFF even though it
  // crosses the page boundary.
  EXPECT_EQ(mmu_GetWord(0x20FF, 1), 0xFFFF);  // straddles a page: same store, next byte
  // Both bytes are set back to 0xFF so that later tests find fresh memory.
  ASSERT_EQ(mmu_SetByte(0x2000, 0xFF, 1), 0);
  ASSERT_EQ(mmu_SetByte(0x2001, 0xFF, 1), 0);
}

TEST_F(MmuTest, MissingRightsAnswerMinusTwoAndUnmappedKindsMinusOne) {
  // A page entry holds the physical page from bit 8 upwards, rights in bits 4..7 and the kind in
  // bits 0..3, as 0x1F1 and 0x40000F1 below show. Here 0x31 grants only user rights: supervisor
  // calls get -2, while a user read gets 255.
  map_->set(0x70, 0x31 | (0x70 << 8));  // main memory, user rights only
  EXPECT_EQ(mmu_GetByte(0x7000, 1), -2);
  EXPECT_EQ(mmu_GetWord(0x7000, 1), -2);
  EXPECT_EQ(mmu_SetByte(0x7000, 0, 1), -2);
  EXPECT_EQ(mmu_GetByte(0x7000, 0), 255);
  map_->set(0x70, 0x06 | 0xF0 | (0x70 << 8));  // kind 6: unmapped even with every right
  EXPECT_EQ(mmu_GetByte(0x7000, 1), -1);
}

TEST_F(MmuTest, PageTableViewReadsEntriesBigEndianAndCannotBeWritten) {
  // Hardware index 4 maps the page table itself at 0x2000000. Each entry takes four bytes, so
  // entry 1 begins at offset 4, and its value 0x1F1 (physical page 1, rights F, kind 1) reads back
  // as 00 00 01 F1.
  mapRegion(4, 0x100, 0x2000000);
  const Int expected[] = {0x00, 0x00, 0x01, 0xF1};  // entry 1 = 0x1F1
  for (Int i = 0; i < 4; ++i) EXPECT_EQ(mmu_GetByte(0x2000004 + i, 1), expected[i]) << i;
  EXPECT_EQ(mmu_SetByte(0x2000004, 0, 1), -1);
  EXPECT_EQ(mmu_GetWord(0x2000004, 1), -1);
  EXPECT_EQ(mmu_GetByte(0x2000004, 0), -2);
  EXPECT_EQ(mmu_PageTable()[1], 0x1F1u);
}

TEST_F(MmuTest, RomIsWritableThroughItsPagesAndStartsAsFF) {
  // Index 3 with 0x200 bytes covers two pages, so the word at 0x30001FE is the last word of the
  // second page.
  mapRegion(3, 0x200, 0x3000000);
  EXPECT_EQ(mmu_GetWord(0x30001FE, 1), 0xFFFF);
  EXPECT_EQ(mmu_SetByte(0x3000100, 0x5A, 0), 0);
  EXPECT_EQ(mmu_GetByte(0x3000100, 1), 0x5A);
}

TEST_F(MmuTest, AllocateHardwarePrintsOneLinePerPageAndRefusesBadRegions) {
  {
    DiagCapture diag;
    map_->keep(0x40000, 2);
    // Two pages of index 5 are placed at page 0x40000. The second entry, 0x1C5, holds physical
    // page 1 (its index within the region), rights C and kind 5.
    ASSERT_TRUE(mmu_AllocateHardware(5, 0x200, 0x4000000));
    EXPECT_EQ(diag.text(),
              "mmu_AllocateHardware: io_memory start = $4000000, Index #0, page 040000/2 set with io_memory.\n"
              "mmu_AllocateHardware: io_memory start = $4000000, Index #1, page 040001/2 set with io_memory.\n");
    EXPECT_EQ(mmu_PageTable()[0x40001], 0x1C5u);
  }
  struct Refusal {
    Int index, size, start;
    const char* expected;
  };
  // The refused cases are an index outside the accepted set, a start at or below 0xFFFF, and
  // regions that pass 2^32. 0xFFFFFF00 plus two pages crosses 0x100000000, and a size of 1<<62
  // bytes is 2^54 = 18014398509481984 pages. All the messages carry the prefix "mmu_Init".
  const Refusal refusals[] = {
      {1, 0x100, 0x20000, "mmu_Init: Illegal hardware index (1)"},
      {6, 0x100, 0x20000, "mmu_Init: Illegal hardware index (6)"},
      {5, 0x100, 0xFFFF, "mmu_Init: Start address must be greater than $FFFF ($FFFF)"},
      {2, 0x200, 0xFFFFFF00, "mmu_Init: Region beyond virtual address range ($FFFFFF00, 2 pages)"},
      {2, 0x100, 0x100000000, "mmu_Init: Region beyond virtual address range ($100000000, 1 pages)"},
      {2, Int{1} << 62, 0x10000, "mmu_Init: Region beyond virtual address range ($10000, 18014398509481984 pages)"},
  };
  // Refusals must change neither mmu_TStart nor the table: the entry for the highest page stays 0.
  const Int tStart = mmu_TStart;
  for (const auto& r : refusals) {
    DiagCapture diag;
    EXPECT_FALSE(mmu_AllocateHardware(r.index, r.size, r.start)) << r.expected;
    EXPECT_EQ(diag.text(), r.expected);
  }
  EXPECT_EQ(mmu_TStart, tStart);
  EXPECT_EQ(mmu_PageTable()[0xFFFFFF], 0u);
}

TEST_F(MmuTest, InitDiagnosticsAndRefusals) {
  {
    // A page table local to this block undoes whatever this successful mmu_Init writes once the
    // block ends.
    ScopedPageTable map;
    // Pages 0..0x40000 cover all of CPU memory (0x4000000 >> 8 = 0x40000 pages, that is 262.144)
    // plus the first page after it, whose entry is checked below.
    map.keep(0, 0x40001);
    mmu_topCPU = 0x3FFFFFF;  // the default, as the monitor start-up meets it
    DiagCapture diag;
    EXPECT_TRUE(mmu_Init(6, 8));
    EXPECT_EQ(diag.text(),
              "mmu_Init: MMU-page-size:    8 bit (256 bytes), 16.777.216 total pages = 4 giga-bytes virtual memory\n"
              "mmu_Init: Available Memory: 262.144 pages cpu_memory (256 pages initialized), CPU68QX64\n"
              "mmu_Init: CPU-Memory:       0000000000-0003FFFFFF\n");
    EXPECT_EQ(mmu_PageTable()[0x40000], 0x40000F1u);
  }
  struct Refusal {
    uint8_t cpu;
    Int pageBits;
    const char* expected;
  };
  // Page sizes 7 and 33 are refused before anything is printed. CPU 7 is refused only after the
  // page-size line, and mmu_PageBits stays 8 after each refusal.
  const Refusal refusals[] = {
      {6, 7, "mmu_Init: Illegal page-size (7 bit)"},
      {6, 33, "mmu_Init: Illegal page-size (33 bit)"},
      {7, 8,
       "mmu_Init: MMU-page-size:    8 bit (256 bytes), 16.777.216 total pages = 4 giga-bytes virtual memory\n"
       "mmu_Init: Illegal cpu (7)"},
  };
  for (const auto& r : refusals) {
    DiagCapture diag;
    EXPECT_FALSE(mmu_Init(r.cpu, r.pageBits));
    EXPECT_EQ(diag.text(), r.expected);
    EXPECT_EQ(mmu_PageBits, 8);
  }
}

// A fill ends as byte-by-byte stores would leave it, without their
// diagnostics: pages that refuse keep their bytes.
TEST_F(MmuTest, FillBytesWritesAsSetByteWould) {
  mapRegion(3, 0x200, 0x3000000);       // ROM, kept in a store of its own
  map_->set(0x70, 0x31 | (0x70 << 8));  // main memory, user rights only
  struct Case {
    const char* what;
    Int address, count;
    Int written;  // the first bytes of the run; the others keep their values
  };
  // The fill at 0x6FF0 runs 0x30 bytes into page 0x70, which has user rights only, so the
  // supervisor fill stops after 0x10 bytes at 0x6FFF.
  const Case cases[] = {
      {"main memory within a page", 0x5010, 0x40, 0x40},
      {"main memory, a whole page", 0x5100, 0x100, 0x100},
      {"main memory across a page end", 0x52F0, 0x20, 0x20},
      {"ROM store", 0x3000110, 0x20, 0x20},
      {"into a page without the right", 0x6FF0, 0x30, 0x10},
      {"main memory's pages past its store", 0x1000010, 0x10, 0},
      {"beyond main memory", 0x8000010, 0x10, 0},
      {"beyond the virtual range", 0x100000010, 0x10, 0},
      {"nothing to fill", 0x5400, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Int> before;
    // Reading from one byte before to one byte after the run proves that the fill touches nothing
    // outside it. Refused reads keep their -1 or -2 codes in the vector, which still compare equal
    // afterwards.
    for (Int i = -1; i <= c.count; ++i) before.push_back(mmu_GetByte(c.address + i, 0));
    DiagCapture diag;
    EXPECT_EQ(mmu_FillBytes(c.address, c.count, 0xA5, 1), c.written);
    EXPECT_EQ(diag.text(), "");
    for (Int i = -1; i <= c.count; ++i) {
      const bool filled = i >= 0 && i < c.written;
      // The index is i + 1 because before[0] holds the byte at address - 1.
      EXPECT_EQ(mmu_GetByte(c.address + i, 0), filled ? 0xA5 : before[static_cast<size_t>(i + 1)]) << i;
    }
  }
}

TEST_F(MmuTest, TerminalPagesAnswerMinusOneUntilTheVideoMemoryExists) {
  // 0x10000 pages of 256 bytes make up the whole first 16 MB that mmu_Init(5, 8) turns into
  // terminal memory.
  map_->keep(0, 0x10000);
  {
    DiagCapture diag;
    ASSERT_TRUE(mmu_Init(5, 8));  // the whole first 16 MB becomes t_memory
    EXPECT_EQ(diag.text(),
              "mmu_Init: MMU-page-size:    8 bit (256 bytes), 16.777.216 total pages = 4 giga-bytes virtual memory\n"
              "mmu_Init: Available Memory: 65536 pages t_memory (65536 pages initialized), CPU65QX24\n"
              "mmu_Init: Terminal-Memory:  000000-FFFFFF\n");
  }
  // Until t_CreateWindowTable creates the video memory, the pages are mapped but reads and writes
  // answer -1.
  ASSERT_EQ(t_memory.load(), nullptr);
  EXPECT_EQ(mmu_GetByte(0x1234, 1), -1);
  EXPECT_EQ(mmu_SetByte(0x1234, 7, 1), -1);
  t_CreateWindowTable();
  EXPECT_EQ(mmu_GetByte(0xFFFFFF, 1), 255);
  EXPECT_EQ(mmu_SetByte(0x1234, 7, 1), 0);
  EXPECT_EQ(t_memory.load()[0x1234], 7);
  // The byte is set back to 0xFF so that the window memory looks fresh for later tests.
  t_memory.load()[0x1234] = 0xFF;
}

TEST_F(MmuTest, DeviceSlotsRunTheirHandlers) {
  // 0x80000 bytes are eight slots of 0x10000 each, so slot n starts at 0x5000000 + n * 0x10000;
  // 0x5010005, for example, is slot 1, offset 5.
  mapRegion(5, 0x80000, 0x5000000);  // all eight slots
  struct Case {
    Int address;
    Int low, high;         // the answer lies in low..high
    const char* expected;  // diagnostic, or nullptr when it varies
  };
  const Case cases[] = {
      {0x5010005, 0, 0, "Slot #1: Get $5 = 0\n"},
      {0x5020010, 0, 0, "Slot #2: Get $10 = 0\n"},
      {0x50300FF, 0, 0, "Slot #3: Get $FF = 0\n"},
      {0x5030100, 0, 255, nullptr},
      {0x5040000, 0, 255, ""},  // slot 4: random, silent
      {0x507FFFF, 0, 255, ""},
  };
  for (const auto& c : cases) {
    DiagCapture diag;
    const Int value = mmu_GetByte(c.address, 1);
    EXPECT_GE(value, c.low);
    EXPECT_LE(value, c.high);
    if (c.expected) {
      EXPECT_EQ(diag.text(), c.expected) << std::hex << c.address;
    }
  }
  DiagCapture diag;
  // The set handlers take their address and value from mmu_IoAddress and mmu_IoData, so both must
  // be filled before the call.
  mmu_IoAddress = 0x42;
  mmu_IoData = 9;
  mmu_IoSet[2]();
  EXPECT_EQ(diag.text(), "Slot #2: Set $42 to 9\n");
}

TEST_F(MmuTest, EventPortReadsTheKeyQueue) {
  // Slot 0 sits at FF0000. Offset 0 reads 255 while a key waits and 0 otherwise. Offset 1 takes
  // the next key's Value (255 when the queue is empty), offset 2 repeats the last taken Value,
  // offset 3 gives its Mods, and only offsets 2, 3 and 0x80 print a line.
  t_KeyQueue.clear();
  t_Event key;
  key.Kind = t_KindKey;
  key.Value = 0x41;
  key.Mods = 0x2;
  t_KeyQueue.append(key);
  key.Value = 0x42;
  t_KeyQueue.append(key);
  DiagCapture diag;
  EXPECT_EQ(mmu_GetByte(0xFF0000, 1), 255);
  EXPECT_EQ(mmu_GetByte(0xFF0001, 1), 0x41);
  EXPECT_EQ(mmu_GetByte(0xFF0002, 1), 0x41);
  EXPECT_EQ(mmu_GetByte(0xFF0003, 1), 0x2);
  EXPECT_EQ(mmu_GetByte(0xFF0001, 1), 0x42);
  EXPECT_EQ(mmu_GetByte(0xFF0000, 1), 0);
  EXPECT_EQ(mmu_GetByte(0xFF0001, 1), 255);  // nothing waits
  EXPECT_EQ(mmu_GetByte(0xFF0002, 1), 0x42);
  EXPECT_EQ(mmu_GetByte(0xFF0080, 1), 0);
  EXPECT_EQ(diag.text(),
            "Slot #0: Get $2 = 65\nSlot #0: Get $3 = 2\nSlot #0: Get $2 = 66\nSlot #0: Get $80 = 0\n");
}

}  // namespace
