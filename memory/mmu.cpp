/*
 * Translates the emulated machine's virtual addresses through a page table into one of several
 * stores: main memory and ROM (both held inverted), the terminal's memory connected from outside,
 * a read-only byte view of the page table, and eight device slots reached through handler
 * functions. mmu_Init sets the page size and fills the first entries for the chosen processor
 * model, and mmu_AllocateHardware maps further regions. Each access reads one table entry, checks
 * the rights bit that bit 0 of the mode selects, and answers a value, -1 or -2. Device handlers
 * exchange address and byte through mmu_IoAddress and mmu_IoData.
 */
#include "memory/mmu.h"

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "util/diag.h"
#include "util/format.h"
#include "util/hex.h"
#include "util/services.h"

// Defaults in force before mmu_Init, which replaces the page bits, the mask and mmu_topVM from its
// page size.
Int mmu_PageBits = 8;
Int mmu_PageMask = 0xFF;
Int mmu_topVM = 0xFFFFFFFF;
// mmu_topCPU + 1 is main memory's size, read once when that store is first created, so a change
// after the first access to main memory has no effect.
Int mmu_topCPU = 0x3FFFFFF;
// Stay -1 until mmu_AllocateHardware records where the terminal, ROM, page-table view and device
// regions start.
Int mmu_TStart = -1;
Int mmu_RomStart = -1;
Int mmu_MmuStart = -1;
Int mmu_IoStart = -1;
// A device handler reads its slot-relative address from mmu_IoAddress and leaves its answer in
// mmu_IoData; mmu_GetByte sets the first before the call and returns the second after it.
Int mmu_IoAddress = 0;
Int mmu_IoData = 0;
// Handlers indexed by bits 16-18 of a device page's physical address; until the device region is
// mapped every slot answers through io_SlotDefault.
std::array<std::function<void()>, 8> mmu_IoGet = {io_SlotDefault, io_SlotDefault, io_SlotDefault, io_SlotDefault,
                                                   io_SlotDefault, io_SlotDefault, io_SlotDefault, io_SlotDefault};
// Declared later in this file than mmu_IoGet, so it is initialised after it and copies its eight
// defaults.
std::array<std::function<void()>, 8> mmu_IoSet = mmu_IoGet;

namespace {

// ROM is 16 MiB and the terminal's highest physical address is 0xFFFFFF.
constexpr Int kRomSize = 0x1000000;
constexpr Int kTerminalLimit = 0xFFFFFF;
// The page-table view shows 0x40000 bytes, the first 0x10000 entries at four bytes each; the
// device region spans eight slots of 0x10000 bytes.
constexpr uint64_t kPageTableViewLimit = 0x40000;
constexpr uint64_t kIoLimit = 0x80000;

// Zeroed memory that the kernel maps page by page on first touch, so the
// large stores cost nothing until they are used. Null when it cannot be had.
uint8_t* reserveZeroed(uint64_t size) {
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  // A failed mapping answers null, which the stores and the page table treat as absent.
  if (memory == MAP_FAILED) return nullptr;
  // Large pages where the kernel offers them: the start-up writes a
  // megabyte of page table, a dump reads all of main memory, and each page
  // of either costs a fault otherwise.
  madvise(memory, size, MADV_HUGEPAGE);
  return static_cast<uint8_t*>(memory);
}

// Main memory and ROM start with every byte 0xFF; they hold each byte
// inverted so that untouched zero pages read as 0xFF without being written.
struct InvertedStore {
  uint8_t* bytes = nullptr;
  Int size = 0;
  uint64_t readable = 0;  // size once created: the fast path's only test
  bool tried = false;

  // Creates the store on the first call only; tried stays set even when wanted is not positive or
  // the mapping fails, so such a store stays absent with size and readable 0 and is never tried
  // again.
  bool ready(Int wanted) {
    if (!tried) {
      tried = true;
      if (wanted > 0) bytes = reserveZeroed(static_cast<uint64_t>(wanted));
      size = bytes ? wanted : 0;
      readable = static_cast<uint64_t>(size);
    }
    return bytes != nullptr;
  }
};

InvertedStore cpu_memory;  // sized by mmu_topCPU at its first access
InvertedStore rom_memory;
// Null until mmu_PageTable first reserves it; entryOf then reads every address as unmapped.
uint32_t* pageTable = nullptr;
// Set by mmu_ConnectTerminalMemory, which stores the callback first and then releases the bytes;
// the acquire load in plainStore pairs with it, so an access that sees the bytes also sees the
// callback.
std::atomic<uint8_t*> terminalMemory{nullptr};
std::atomic<uint64_t> terminalWrites{0};
std::atomic<void (*)()> terminalWritten{nullptr};

// The read handlers that mapping the device space installs, by slot; an
// empty one leaves the slot's handler as it is.
std::array<std::function<void()>, 8> deviceReads = {
    {{}, [] { io_SlotGet("Slot #1:"); }, [] { io_SlotGet("Slot #2:"); }, [] { io_SlotGet("Slot #3:"); }}};

std::string grouped(Int n) { return u_FormatInteger(n, U' ', 1, true); }

// Bit 0 of mode picks the supervisor rights (read 0x80, write 0x40) over the user ones (read 0x20,
// write 0x10); an entry with 0xF0 grants all four.
constexpr uint32_t readRight(Int mode) { return (mode & 1) ? 0x80u : 0x20u; }
constexpr uint32_t writeRight(Int mode) { return (mode & 1) ? 0x40u : 0x10u; }

Int outOfRange(const char* name, Int address) {
  u_Diag(std::string(name) + ": Address not in virtual address range ($" + u_HexQuad(address) + ")");
  return -1;
}

// Whether a page's kind and rights take writes: 0, or what mmu_SetByte
// answers when they do not.
inline Int writeRefusal(uint32_t entry, Int mode) {
  // Only main memory, terminal and ROM pages take writes; page-table view and device pages answer
  // -1 as unmapped ones do. Example: entry 0xC3 in user mode is kind 3 but lacks 0x10, so -2.
  const uint32_t kind = entry & 7;
  if (kind == mmu_KindUnmapped || kind > mmu_KindRom) return -1;
  return (entry & writeRight(mode)) ? 0 : -2;
}

// Callers pass an address of at most mmu_topVM, so the index stays below 2^24, inside the
// 2^26-entry table.
inline uint32_t entryOf(Int address) { return pageTable ? pageTable[address >> mmu_PageBits] : 0; }

inline uint64_t physical(uint32_t entry, Int address) {
  // Bits 8-31 of the entry are the physical page, joined with the offset within the page. Example
  // with 8-bit pages: entry 0x312F1 and address 0x1234AB give 0x312AB.
  return (static_cast<uint64_t>(entry >> 8) << mmu_PageBits) | static_cast<uint64_t>(address & mmu_PageMask);
}

// The byte array behind kinds 1, 2 and 3 with its highest physical address;
// null when the store does not exist (yet). Inverted tells how bytes are held.
struct StoreView {
  uint8_t* bytes;
  uint64_t limit;
  bool inverted;
};

inline StoreView plainStore(uint32_t kind) {
  switch (kind) {
    case mmu_KindCpu:
      // The only place main memory and ROM come into being; until then readable is 0, so the fast
      // paths fail and every access comes here.
      if (!cpu_memory.ready(u_WrapAdd(mmu_topCPU, 1))) return {nullptr, 0, true};
      return {cpu_memory.bytes, static_cast<uint64_t>(cpu_memory.size - 1), true};
    case mmu_KindTerminal:
      return {terminalMemory.load(std::memory_order_acquire), static_cast<uint64_t>(kTerminalLimit), false};
    case mmu_KindRom:
      if (!rom_memory.ready(kRomSize)) return {nullptr, 0, true};
      return {rom_memory.bytes, static_cast<uint64_t>(kRomSize - 1), true};
    default:
      return {nullptr, 0, false};
  }
}

inline Int readPlain(const StoreView& store, uint64_t p) {
  return store.inverted ? (store.bytes[p] ^ 0xFF) : store.bytes[p];
}

// Copies each connected read handler into mmu_IoGet and gives slots 0 to 2 a logging write
// handler; slots without a connected reader and write slots 3 to 7 keep what they had.
void installSlotHandlers() {
  for (size_t slot = 0; slot < deviceReads.size(); ++slot)
    if (deviceReads[slot]) mmu_IoGet[slot] = deviceReads[slot];
  mmu_IoSet[0] = [] { io_SlotSet("Slot #0:"); };
  mmu_IoSet[1] = [] { io_SlotSet("Slot #1:"); };
  mmu_IoSet[2] = [] { io_SlotSet("Slot #2:"); };
}

}  // namespace

uint32_t* mmu_PageTable() {
  // Reserves 2^26 four-byte entries, 256 MiB of address space of which only touched pages take
  // memory; when the reservation fails it stays null and is tried again on the next call.
  if (!pageTable) pageTable = reinterpret_cast<uint32_t*>(reserveZeroed(mmu_PageTableEntries * sizeof(uint32_t)));
  return pageTable;
}

uint64_t mmu_TerminalWrites() { return terminalWrites.load(); }

void mmu_ConnectTerminalMemory(uint8_t* bytes, void (*written)()) {
  terminalWritten.store(written);
  terminalMemory.store(bytes, std::memory_order_release);
}

void mmu_ConnectDevice(Int slot, std::function<void()> read) {
  // Slots outside 0-7 are ignored; a connection takes effect only when the device region is mapped
  // afterwards.
  if (slot >= 0 && slot < static_cast<Int>(deviceReads.size())) deviceReads[static_cast<size_t>(slot)] = std::move(read);
}

bool mmu_Init(uint8_t cpu, Int pageBits) {
  // Page sizes from 256 bytes to 4 GiB; the virtual space is always 2^24 pages, so 12-bit pages
  // give mmu_topVM = 2^36 - 1.
  if (pageBits < 8 || pageBits > 32) {
    u_Diag("mmu_Init: Illegal page-size (" + std::to_string(pageBits) + " bit)", false);
    return false;
  }
  mmu_PageBits = pageBits;
  mmu_PageMask = (Int{1} << pageBits) - 1;
  mmu_topVM = (Int{1} << (24 + pageBits)) - 1;
  u_Diag("mmu_Init: MMU-page-size:    " + std::to_string(pageBits) + " bit (" + grouped(Int{1} << pageBits) +
             " bytes), ",
         false);
  u_Diag(grouped(mmu_VirtualPages) + " total pages = " + grouped((Int{1} << (24 + pageBits)) >> 30) +
         " giga-bytes virtual memory");

  uint32_t* table = mmu_PageTable();
  // Models 0-5 map the first 16 MB page for page onto the terminal's memory with all rights (0xF2
  // is kind 2 with 0xF0); with 8-bit pages that is 65536 entries.
  if (cpu <= 5) {
    const Int n = 0x1000000 >> pageBits;
    u_Diag("mmu_Init: Available Memory: " + std::to_string(n) + " pages t_memory (" + std::to_string(n) +
           " pages initialized), CPU65QX24");
    u_Diag("mmu_Init: Terminal-Memory:  " + u_HexAddress(0) + "-" + u_HexAddress(0xFFFFFF));
    if (table)
      for (Int i = 0; i < n; ++i) table[i] = static_cast<uint32_t>(0xF2 | (i << 8));
    return true;
  }
  // The 68000 model maps main memory page for page as kind 1 with all rights; with the default
  // mmu_topCPU and 8-bit pages, n is 0x4000000 >> 8 = 262144.
  if (cpu == mmu_Cpu68000) {
    const Int n = u_WrapAdd(mmu_topCPU, 1) >> pageBits;
    u_Diag("mmu_Init: Available Memory: " + grouped(n) + " pages cpu_memory (256 pages initialized), CPU68QX64");
    u_Diag("mmu_Init: CPU-Memory:       " + u_Hex40(0) + "-" + u_Hex40(mmu_topCPU));
    // Entries past the virtual space would never be reached; the table ends there too.
    const Int last = n < mmu_VirtualPages ? n : mmu_VirtualPages - 1;
    if (table) {
      table[0] = 0xF1;
      for (Int i = 1; i <= last; ++i) table[i] = static_cast<uint32_t>(0xF1 | (i << 8));
    }
    return true;
  }
  u_Diag("mmu_Init: Illegal cpu (" + std::to_string(cpu) + ")", false);
  return false;
}

bool mmu_AllocateHardware(Int index, Int size, Int start) {
  static constexpr const char* kStoreNames[] = {"t_memory", "rom_memory", "mmu_memory", "io_memory"};
  static constexpr uint32_t kCodes[] = {0xF2, 0xF3, 0xC4, 0xC5};
  // Indices 2-5 select terminal, ROM, page-table view and device region; kCodes give the first two
  // all rights and the last two only the supervisor read and write rights (0xC0).
  if (index < 2 || index > 5) {
    u_Diag("mmu_Init: Illegal hardware index (" + std::to_string(index) + ")", false);
    return false;
  }
  // No region may start within the first 0x10000 bytes.
  if (start < 0x10000) {
    u_Diag("mmu_Init: Start address must be greater than $FFFF ($" + u_HexMin(start) + ")", false);
    return false;
  }
  // A partial last page is dropped and a size of zero or less maps no page. Example with 8-bit
  // pages: size 0x80000 at start 0x100000 gives pages 0x1000 to 0x17FF.
  const Int n = size > 0 ? size >> mmu_PageBits : 0;
  const Int first = start >> mmu_PageBits;
  // Comparing n with the pages left after first keeps first + n from overflowing.
  if (first >= mmu_VirtualPages || n > mmu_VirtualPages - first) {
    u_Diag("mmu_Init: Region beyond virtual address range ($" + u_HexMin(start) + ", " + std::to_string(n) +
               " pages)",
           false);
    return false;
  }
  Int* starts[] = {&mmu_TStart, &mmu_RomStart, &mmu_MmuStart, &mmu_IoStart};
  *starts[index - 2] = start;
  const std::string name = kStoreNames[index - 2];
  uint32_t* table = mmu_PageTable();
  for (Int i = 0; i < n; ++i) {
    // Each region maps from physical address 0 of its store whatever its virtual start, so entry i
    // points at physical page i; every page also writes one diagnostic line.
    if (table) table[first + i] = static_cast<uint32_t>(kCodes[index - 2] | (i << 8));
    u_Diag("mmu_AllocateHardware: " + name + " start = $" + u_HexMin(start) + ", Index #" + std::to_string(i) +
           ", page " + u_HexAddress(first + i) + "/" + std::to_string(n) + " set with " + name + ".");
  }
  if (index == 5) installSlotHandlers();
  return true;
}

// The three accesses share one shape: a range test, one table load, and a
// fast path for main memory; every other store goes the general way.

Int mmu_GetByte(Int address, Int mode) {
  // The unsigned comparison also sends negative addresses to the out-of-range answer.
  if (static_cast<uint64_t>(address) > static_cast<uint64_t>(mmu_topVM)) [[unlikely]]
    return outOfRange("mmu_GetByte", address);
  const uint32_t entry = entryOf(address);
  const uint64_t p = physical(entry, address);
  // Main memory with the read right and the byte inside the store answers at once; failing any
  // test, including a store not yet created, leads to the checks below that choose the answer.
  if ((entry & 7) == mmu_KindCpu && (entry & readRight(mode)) && p < cpu_memory.readable) [[likely]]
    return cpu_memory.bytes[p] ^ 0xFF;
  const uint32_t kind = entry & 7;
  if (kind == mmu_KindUnmapped || kind > mmu_KindIo) return -1;
  if (!(entry & readRight(mode))) return -2;
  // Each entry reads big-endian: p = 5 is entry 1 with shift (3 - 1) * 8 = 16, that is its bits
  // 16-23.
  if (kind == mmu_KindPageTable) {
    if (p >= kPageTableViewLimit) return -1;
    const uint32_t word = pageTable ? pageTable[p >> 2] : 0;
    return (word >> ((3 - (p & 3)) * 8)) & 0xFF;
  }
  // Below 0x80000, p >> 16 is a slot from 0 to 7; the handler sees the low 16 bits as its address,
  // and whatever it leaves in mmu_IoData is answered unchecked.
  if (kind == mmu_KindIo) {
    if (p >= kIoLimit) return -1;
    mmu_IoAddress = static_cast<Int>(p & 0xFFFF);
    mmu_IoGet[p >> 16]();
    return mmu_IoData;
  }
  const StoreView store = plainStore(kind);
  if (!store.bytes || p > store.limit) return -1;
  return readPlain(store, p);
}

Int mmu_GetWord(Int address, Int mode) {
  if (static_cast<uint64_t>(address) > static_cast<uint64_t>(mmu_topVM)) [[unlikely]]
    return outOfRange("mmu_GetWord", address);
  const uint32_t entry = entryOf(address);
  const uint64_t p = physical(entry, address);
  // Words are big-endian; the fast path needs both bytes inside the store, so a word starting at
  // its last byte goes the general way and answers -1.
  if ((entry & 7) == mmu_KindCpu && (entry & readRight(mode)) && p + 1 < cpu_memory.readable) [[likely]]
    return ((cpu_memory.bytes[p] ^ 0xFF) << 8) | (cpu_memory.bytes[p + 1] ^ 0xFF);
  const uint32_t kind = entry & 7;
  // Only kinds 1-3 answer words; the page-table view and device pages answer -1.
  if (kind == mmu_KindUnmapped || kind > mmu_KindRom) return -1;
  if (!(entry & readRight(mode))) return -2;
  const StoreView store = plainStore(kind);
  if (!store.bytes || p >= store.limit) return -1;  // p + 1 must be inside too
  return (readPlain(store, p) << 8) | readPlain(store, p + 1);
}

Int mmu_SetByte(Int address, uint8_t value, Int mode) {
  if (static_cast<uint64_t>(address) > static_cast<uint64_t>(mmu_topVM)) [[unlikely]]
    return outOfRange("mmu_SetByte", address);
  const uint32_t entry = entryOf(address);
  const uint64_t p = physical(entry, address);
  if ((entry & 7) == mmu_KindCpu && (entry & writeRight(mode)) && p < cpu_memory.readable) [[likely]] {
    // Stored inverted to match the reads' ^ 0xFF.
    cpu_memory.bytes[p] = static_cast<uint8_t>(value ^ 0xFF);
    return 0;
  }
  if (const Int refused = writeRefusal(entry, mode)) return refused;
  const uint32_t kind = entry & 7;
  const StoreView store = plainStore(kind);
  if (!store.bytes || p > store.limit) return -1;
  store.bytes[p] = store.inverted ? static_cast<uint8_t>(value ^ 0xFF) : value;
  // Each terminal byte counts toward mmu_TerminalWrites and runs the connected callback on the
  // writing thread.
  if (kind == mmu_KindTerminal) {
    terminalWrites.fetch_add(1);
    if (auto written = terminalWritten.load(std::memory_order_relaxed)) written();
  }
  return 0;
}

Int mmu_WriteResult(Int address, Int mode) {
  // Out of range answers -1 without the diagnostic that mmu_SetByte writes.
  if (static_cast<uint64_t>(address) > static_cast<uint64_t>(mmu_topVM)) return -1;
  const uint32_t entry = entryOf(address);
  if (const Int refused = writeRefusal(entry, mode)) return refused;
  const StoreView store = plainStore(entry & 7);
  return store.bytes && physical(entry, address) <= store.limit ? 0 : -1;
}

Int mmu_FillBytes(Int address, Int count, uint8_t value, Int mode) {
  // Negative or out-of-range starts and non-positive counts write nothing; the end is clamped to
  // mmu_topVM by comparing count with the room left, so address + count is never formed when it
  // would pass the top.
  if (address < 0 || address > mmu_topVM || count <= 0) return 0;
  const Int last = count > mmu_topVM - address ? mmu_topVM : address + count - 1;
  Int written = 0;
  for (Int at = address; at <= last;) {
    // Walks a page at a time, at | mmu_PageMask being the page's last address. Example with 8-bit
    // pages: 0x20 bytes from 0x1F0 are 0x1F0-0x1FF, then 0x200-0x20F.
    const Int pageLast = std::min(last, at | mmu_PageMask);
    const Int n = pageLast - at + 1;
    const uint32_t entry = entryOf(at);
    const uint64_t p = physical(entry, at);
    // A chunk wholly inside main memory is one memset of the inverted value; a page whose kind or
    // rights refuse writes is passed over whole.
    if ((entry & 7) == mmu_KindCpu && (entry & writeRight(mode)) && p + static_cast<uint64_t>(n) <= cpu_memory.readable) {
      std::memset(cpu_memory.bytes + p, value ^ 0xFF, static_cast<size_t>(n));
      written += n;
    } else if (writeRefusal(entry, mode) == 0) {
      // A store ends before every later byte of its page: the first refusal
      // ends the page.
      for (Int a = at; a <= pageLast && mmu_SetByte(a, value, mode) == 0; ++a) ++written;
    }
    at = pageLast + 1;
  }
  return written;
}

void mmu_GetBytes(Int address, Int count, Int mode, Int* values) {
  const Int last = address + count - 1;
  // The fast path needs the whole span inside one page of main memory; otherwise each byte goes
  // through mmu_GetByte, the address advancing with u_WrapAdd. values must hold count entries.
  if (count > 0 && address >= 0 && last <= mmu_topVM && (address >> mmu_PageBits) == (last >> mmu_PageBits)) {
    const uint32_t entry = entryOf(address);
    const uint64_t p = physical(entry, address);
    if ((entry & 7) == mmu_KindCpu && (entry & readRight(mode)) && p + static_cast<uint64_t>(count) <= cpu_memory.readable) {
      const uint8_t* bytes = cpu_memory.bytes + p;
      for (Int i = 0; i < count; ++i) values[i] = bytes[i] ^ 0xFF;
      return;
    }
  }
  for (Int i = 0; i < count; ++i) values[i] = mmu_GetByte(u_WrapAdd(address, i), mode);
}

mmu_MainStoreView mmu_MainStore() { return {cpu_memory.bytes, cpu_memory.readable}; }

void io_SlotDefault() { mmu_IoData = u_Random(255); }

void io_SlotGet(const char* label) {
  // Addresses below 256 read 0 and others u_Random(255); each read is logged with the slot's
  // label.
  mmu_IoData = mmu_IoAddress < 256 ? 0 : u_Random(255);
  u_Diag(std::string(label) + " Get $" + u_HexMin(mmu_IoAddress) + " = " + std::to_string(mmu_IoData));
}

void io_SlotSet(const char* label) {
  u_Diag(std::string(label) + " Set $" + u_HexMin(mmu_IoAddress) + " to " + std::to_string(mmu_IoData));
}
