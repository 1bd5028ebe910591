#include "monitor/program.h"

#include "memory/mmu.h"

void cpu_MonitorPrepareMemory() {
  mmu_Init(6, 8);
  mmu_topCPU = 0xFEFFFF;
  mmu_AllocateHardware(5, 0x10000, 0xFF0000);
}
