#pragma once
// The paged virtual memory of the emulated machine: page table, stores,
// byte and word access with rights and result codes, and the device slots.
#include <array>
#include <cstdint>
#include <functional>

#include "util/types.h"

// Page-table entry: bits 0-2 store kind, 4/5 user write/read, 6/7 supervisor
// write/read, 8-31 physical page.
enum mmu_Kind : uint32_t {
  mmu_KindUnmapped = 0,
  mmu_KindCpu = 1,
  mmu_KindTerminal = 2,
  mmu_KindRom = 3,
  mmu_KindPageTable = 4,
  mmu_KindIo = 5,
};

// The cpu number of the 68000 model (the monitor's); 0-5 choose the model whose
// first 16 MB are the terminal's memory.
constexpr uint8_t mmu_Cpu68000 = 6;

// Number of entries of the page table; translation reaches the first 2^24.
constexpr Int mmu_PageTableEntries = Int{1} << 26;
constexpr Int mmu_VirtualPages = Int{1} << 24;

extern Int mmu_PageBits;
extern Int mmu_PageMask;
extern Int mmu_topVM;
extern Int mmu_topCPU;
extern Int mmu_TStart;
extern Int mmu_RomStart;
extern Int mmu_MmuStart;
extern Int mmu_IoStart;
extern Int mmu_IoAddress;
extern Int mmu_IoData;
extern std::array<std::function<void()>, 8> mmu_IoGet;
extern std::array<std::function<void()>, 8> mmu_IoSet;

// The page table, 2^26 entries, zero pages mapped by the kernel on first touch.
uint32_t* mmu_PageTable();

// The memory map is told about the stores and devices that live elsewhere.
// The terminal's video memory, behind pages of kind 2 (at least 0x1000000
// bytes); until it is connected those pages answer -1. written, when given,
// is called after each byte written through those pages.
void mmu_ConnectTerminalMemory(uint8_t* bytes, void (*written)() = nullptr);
// How many bytes were written into it through pages of kind 2 (so that the
// terminal knows its pictures may have changed).
uint64_t mmu_TerminalWrites();
// The read handler that mapping the device space (index 5) installs in a
// slot in place of the memory map's own: the owner of a device (the key port
// of slot 0) connects it before the space is mapped.
void mmu_ConnectDevice(Int slot, std::function<void()> read);

bool mmu_Init(uint8_t cpu, Int pageBits);
bool mmu_AllocateHardware(Int index, Int size, Int start);

// 0..255 (a device read may answer more), -1 outside the virtual range,
// unmapped or beyond the store, -2 when the mode lacks the right.
Int mmu_GetByte(Int address, Int mode);
Int mmu_GetWord(Int address, Int mode);
// 0 written, -1 or -2 as above.
Int mmu_SetByte(Int address, uint8_t value, Int mode);
// What mmu_SetByte would answer for the address, writing nothing: for a
// caller that must write all of several bytes or none.
Int mmu_WriteResult(Int address, Int mode);
// Sets count bytes from address on to value, as mmu_SetByte would one by one
// but without its diagnostics: nothing beyond the virtual range, nothing in
// pages whose kind or rights refuse (passed over a page at a time), main
// memory a page in one go. Answers how many bytes were written.
Int mmu_FillBytes(Int address, Int count, uint8_t value, Int mode);
// count bytes from address on, each answered as mmu_GetByte answers it (with
// its diagnostics and device reads); bytes of main memory within one page
// are read in one go.
void mmu_GetBytes(Int address, Int count, Int mode, Int* values);

// Main memory's bytes for a caller with a fast path of its own (the
// processor's bus), which must answer exactly as the access operations do:
// each byte is held inverted (value ^ 0xFF), Size bytes exist, and pages of
// kind 1 map onto them by the page table. Bytes is null and Size 0 until the
// first access creates the store.
struct mmu_MainStoreView {
  uint8_t* Bytes;
  uint64_t Size;
};
mmu_MainStoreView mmu_MainStore();

// Device handlers.
void io_SlotDefault();
void io_SlotGet(const char* label);
void io_SlotSet(const char* label);
