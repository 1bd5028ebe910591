// "!": the one-line assembler. "1000!MOVE.L D0,D1" assembles the rest of the
// line at 1000, writes the instruction, shows its listing line and leaves the
// address after it, so that "!NOP" on the next line goes on there.
#include <string>

#include "assembler/assembler.h"
#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/run.h"
#include "terminal/control.h"
#include "util/hex.h"

namespace {

// The value typed before "!", a calculation too ("'PC+4!NOP"); else the
// address the last command left.
Int typedAddress() {
  if (cpu_MonitorCalcMode && cpu_MonitorParam1 >= 0 && cpu_MonitorParam2 >= 0)
    return cpu_MonitorOperate(cpu_MonitorParam2, cpu_MonitorOperator, cpu_MonitorParam1);
  return cpu_MonitorParam1 >= 0 ? cpu_MonitorParam1 : cpu_MonitorAdr;
}

}  // namespace

void cpu_MonitorAssemble() {
  const Int address = typedAddress();
  const cpu_MonitorRest rest = cpu_MonitorTakeRest();
  const cpu_AsmCpu model = cpu_MonitorCore().Model == cpu_Model::M68010 ? cpu_AsmCpu::M68010 : cpu_AsmCpu::M68000;
  cpu_AsmResult result = cpu_Assemble(rest.Text, address, model);
  Bytes& out = cpu_MonitorOutput;
  if (result.Column != 0) {
    // Counted in the line as typed, where the user looks for it.
    result.Column += rest.Column - 1;
    cpu_MonitorAppendAlert(out, "*** " + cpu_AsmMessage(result));
  } else {
    // All of the instruction or none of it: every byte is checked first.
    const auto size = static_cast<Int>(result.Code.size());
    Int refused = -1;
    for (Int i = 0; i < size && refused < 0; ++i)
      if (mmu_WriteResult(u_WrapAdd(address, i), 1) != 0) refused = u_WrapAdd(address, i);
    if (refused >= 0) {
      cpu_MonitorAppendAlert(out, "*** Memory takes no byte at " + u_HexMin(refused));
    } else {
      for (Int i = 0; i < size; ++i) mmu_SetByte(u_WrapAdd(address, i), result.Code[static_cast<size_t>(i)], 1);
      t_Append(out, t_Control::NewLine);
      cpu_DisLineInto(out, static_cast<uint32_t>(address));
      cpu_MonitorAdr = u_WrapAdd(address, size);
    }
  }
  cpu_MonitorParam2 = -1;
  cpu_MonitorCommonReset();
}
