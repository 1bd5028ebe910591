#pragma once
// Changes to the memory map for one test, undone when the helper goes out of
// scope, also when a failed assertion ends the test early: the page-table
// entries it was told about and the memory map's scalar settings.
#include <utility>
#include <vector>

#include "memory/mmu.h"

class ScopedPageTable {
 public:
  ScopedPageTable()
      : settings_{mmu_PageBits, mmu_PageMask, mmu_topVM, mmu_topCPU, mmu_TStart, mmu_RomStart, mmu_MmuStart,
                  mmu_IoStart} {}
  ScopedPageTable(const ScopedPageTable&) = delete;
  ScopedPageTable& operator=(const ScopedPageTable&) = delete;
  ~ScopedPageTable() {
    uint32_t* table = mmu_PageTable();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) table[it->first] = it->second;
    mmu_PageBits = settings_[0];
    mmu_PageMask = settings_[1];
    mmu_topVM = settings_[2];
    mmu_topCPU = settings_[3];
    mmu_TStart = settings_[4];
    mmu_RomStart = settings_[5];
    mmu_MmuStart = settings_[6];
    mmu_IoStart = settings_[7];
  }

  // Writes one entry.
  void set(Int page, uint32_t entry) {
    keep(page, 1);
    mmu_PageTable()[page] = entry;
  }
  // Keeps count entries from page on, before something else writes them
  // (mmu_Init, mmu_AllocateHardware).
  void keep(Int page, Int count) {
    const uint32_t* table = mmu_PageTable();
    for (Int i = page; i < page + count; ++i) saved_.emplace_back(i, table[i]);
  }

 private:
  Int settings_[8];
  std::vector<std::pair<Int, uint32_t>> saved_;
};
