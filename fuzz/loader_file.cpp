// A file's bytes into the monitor's loader, through the entry "r" uses once
// a file is chosen: where the file says (or the default), and just below the
// top of the virtual space, where the loader must stop writing.
#include "fuzz/harness.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/program.h"

void fuzz_LoaderFile(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_Start();
    cpu_MonitorPrepareMemory();
    return true;
  }();
  (void)ready;
  const std::string path = fuzz_WriteScratchFile("load.bin", data, size);
  for (const Int requested : {Int{-1}, mmu_topVM - 7}) {
    const cpu_LoadResult result = cpu_LoadFile(path, requested, cpu_MonitorCpu);
    if (size == 0) fuzz_Require(result.Name.empty() && result.Start == -1, "an empty file loads nothing");
    // An image starts at the lowest byte it wrote: where asked, or after it.
    if (requested >= 0 && !result.Name.empty())
      fuzz_Require(result.Start >= requested, "a load starts no lower than asked");
    if (result.NothingWritten) fuzz_Require(result.End == result.Start - 1, "a load that wrote nothing ends before it");
    fuzz_Require(cpu_MonitorSymbols.size() <= cpu_MonitorSymbolTable::MaxSymbols &&
                     cpu_MonitorSymbols.heldBytes() <=
                         cpu_MonitorSymbolTable::MaxSymbols * 8 + cpu_MonitorSymbolTable::MaxNameBytes,
                 "the symbols stay within their bounds");
  }
}
