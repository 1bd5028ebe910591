// The commands that run code: go, trace, step over, breakpoints, and the
// registers as values of the command line.
#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "disassembler/disassembler.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/run.h"
#include "terminal/control.h"
#include "util/hex.h"

cpu_MonitorConsole cpu_MonitorConsoleHooks;
uint64_t cpu_MonitorStepBudget = 0;

namespace {

// Instructions a run executes between two looks at the user (Ctrl-C) and
// at its output: a few milliseconds of the slowest programs.
constexpr uint64_t kSlice = 200'000;
constexpr uint8_t kFirmwareVector = cpu_VectorTrap0 + 15;

// Why the last run stopped, as its report says it.
std::string stopText;

// The register "'" named last on this line, and where its name ended; the
// register a ":" after it stores into. -1: none.
Int namedRegister = -1;
Int namedEnd = -1;
Int storeRegister = -1;

// A vector the program has not set: it still holds what fresh memory holds
// (FFFFFFFF), or it leads nowhere the processor could fetch from.
bool vectorUnset(cpu_Core& core, uint8_t vector) {
  const int64_t target = cpu_ReadVector(core, vector);
  if (target < 0 || target == 0xFFFFFFFF) return true;
  return mmu_GetWord(target & 0xFFFFFF, 1) < 0;
}

std::string hex6(uint32_t address) { return u_HexAddress(address & 0xFFFFFF); }

// The stop text of an exception the monitor answers itself.
std::string exceptionText(const cpu_Exception& e) {
  const auto at = [](uint32_t address) { return " at " + hex6(address); };
  switch (e.Vector) {
    case cpu_VectorBusError: return "Bus error" + at(e.FaultAddress);
    case cpu_VectorAddressError: return "Address error" + at(e.FaultAddress);
    case cpu_VectorIllegal: return "Illegal instruction";
    case cpu_VectorZeroDivide: return "Zero divide";
    case cpu_VectorChk: return "CHK out of bounds";
    case cpu_VectorTrapv: return "TRAPV overflow";
    case cpu_VectorPrivilege: return "Privilege violation";
    case cpu_VectorTrace: return "Trace";
    case cpu_VectorLineA: return "Line A " + u_HexWord(e.Opcode);
    case cpu_VectorLineF: return "Line F " + u_HexWord(e.Opcode);
    case cpu_VectorFormatError: return "Format error";
    default: break;
  }
  if (e.Vector >= cpu_VectorTrap0 && e.Vector < cpu_VectorTrap0 + 16)
    return "TRAP #" + u_HexMin(e.Vector - cpu_VectorTrap0);
  if (e.Vector >= cpu_VectorSpurious && e.Vector < cpu_VectorSpurious + 8)
    return "Interrupt " + std::to_string(e.Vector - cpu_VectorSpurious);
  return "Exception " + std::to_string(e.Vector);
}

// Before the processor takes an exception: TRAP #15 without a vector of the
// program's is the firmware's; any other exception without one stops the run,
// as the monitor's own handler of the classic ROM monitors.
cpu_ExceptionAnswer monitorHook(cpu_Core& core, const cpu_Exception& e) {
  if (!vectorUnset(core, e.Vector)) return cpu_ExceptionAnswer::Take;
  if (e.Vector == kFirmwareVector) {
    std::string text;
    if (cpu_MonitorFirmware(core, text)) return cpu_ExceptionAnswer::Continue;
    stopText = text;
    return cpu_ExceptionAnswer::Stop;
  }
  stopText = exceptionText(e);
  return cpu_ExceptionAnswer::Stop;
}

cpu_Core& core() { return cpu_MonitorCore(); }

void appendHex8(Bytes& out, uint32_t value) { u_AppendHex(out, value, 8); }

// The registers in three lines:
//   D  00000000 00000000 ... (eight)
//   A  00000000 ... (eight; A7 the stack of the present state)
//   PC 00001000 SR 2700 ----- USP 00FE0000 SSP 00FF0000 [VBR 00000000 SFC 0 DFC 0]
void appendRegisters(Bytes& out) {
  const cpu_Regs r = cpu_GetRegs(core());
  for (const bool data : {true, false}) {
    t_Append(out, t_Control::NewLine);
    cpu_MonitorAppend(out, data ? "D " : "A ");
    for (const uint32_t value : data ? r.D : r.A) {
      out.push_back(' ');
      appendHex8(out, value);
    }
  }
  t_Append(out, t_Control::NewLine);
  cpu_MonitorAppend(out, "PC ");
  appendHex8(out, r.PC);
  cpu_MonitorAppend(out, " SR ");
  u_AppendHex(out, r.SR, 4);
  out.push_back(' ');
  static constexpr char kFlags[] = "XNZVC";
  for (int bit = 4; bit >= 0; --bit) out.push_back(r.SR >> bit & 1 ? static_cast<uint8_t>(kFlags[4 - bit]) : '-');
  cpu_MonitorAppend(out, " USP ");
  appendHex8(out, r.USP);
  cpu_MonitorAppend(out, " SSP ");
  appendHex8(out, r.SSP);
  if (core().Model == cpu_Model::M68010) {
    cpu_MonitorAppend(out, " VBR ");
    appendHex8(out, r.VBR);
    cpu_MonitorAppend(out, " SFC " + std::to_string(r.SFC) + " DFC " + std::to_string(r.DFC));
  }
}

// The listing line of the instruction at the PC, with its label.
void appendLineAtPC(Bytes& out) {
  const uint32_t pc = core().PC & 0xFFFFFF;
  const std::string_view name = cpu_MonitorSymbols.find(pc);
  if (!name.empty()) {
    t_Append(out, t_Control::NewLine);
    cpu_MonitorAppend(out, name);
    out.push_back(':');
  }
  t_Append(out, t_Control::NewLine);
  cpu_DisLineInto(out, pc);
  cpu_MonitorAdr = pc;
}

// Shows why a run stopped, the registers and the line at the PC.
void report(const std::string& why) {
  if (!why.empty()) {
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
    cpu_MonitorAppend(cpu_MonitorOutput, why);
  }
  appendRegisters(cpu_MonitorOutput);
  appendLineAtPC(cpu_MonitorOutput);
}

enum class Mode { Go, Step, Over };

// The address after the instruction at address (its length as the listing
// decodes it).
uint32_t nextInstruction(uint32_t address) {
  return (address + static_cast<uint32_t>(cpu_Disassemble(address & 0xFFFFFF).Length)) & 0xFFFFFF;
}

// BSR and JSR, the calls that step over runs until they return.
bool isCall(uint16_t word) { return (word & 0xFF00) == 0x6100 || (word & 0xFFC0) == 0x4E80; }

// Runs the processor in slices until it stops, the user stops it, its
// output was stopped, or the budget is spent; answers the stop's text.
std::string run(Mode mode, std::optional<uint32_t> oneTimeBreak) {
  cpu_Core& c = core();
  stopText.clear();
  c.Stopped = false;
  std::optional<uint32_t> returnAt;
  if (mode == Mode::Over) {
    const Int word = mmu_GetWord(c.PC & 0xFFFFFF, 1);
    if (word >= 0 && isCall(static_cast<uint16_t>(word))) returnAt = nextInstruction(c.PC);
    if (!returnAt) mode = Mode::Step;
  }
  if (mode == Mode::Step) {
    const cpu_RunResult result = cpu_Step(c);
    if (result.Reason == cpu_StopReason::Halted) return "Halted: double bus fault";
    if (result.Reason == cpu_StopReason::Exception) return stopText;
    if (result.Reason == cpu_StopReason::Stopped) return "STOP";
    return "";
  }
  // A breakpoint where the run starts does not stop it; one already set
  // at a temporary place stays after the run.
  const std::optional<uint32_t> temporary = returnAt ? returnAt : oneTimeBreak;
  const bool wasSet = temporary && cpu_IsBreakpoint(c, *temporary);
  if (temporary) cpu_SetBreakpoint(c, *temporary, true);
  const uint32_t stackAtCall = c.R[15];
  uint64_t executed = 0;
  std::string why;
  for (;;) {
    uint64_t slice = kSlice;
    if (cpu_MonitorStepBudget != 0) slice = std::min(slice, cpu_MonitorStepBudget - executed);
    const cpu_RunResult result = cpu_Run(c, slice);
    executed += result.Executed;
    if (result.Reason == cpu_StopReason::Breakpoint) {
      // A recursive call meets the return address deeper in the stack first.
      if (returnAt && (c.PC & 0xFFFFFF) == *returnAt && c.R[15] < stackAtCall) continue;
      // Back from the call stepped over: no reason to give.
      why = returnAt && (c.PC & 0xFFFFFF) == *returnAt ? "" : "Breakpoint";
      break;
    }
    if (result.Reason == cpu_StopReason::Exception) {
      why = stopText;
      break;
    }
    if (result.Reason == cpu_StopReason::Stopped) {
      why = "STOP";
      break;
    }
    if (result.Reason == cpu_StopReason::Halted) {
      why = "Halted: double bus fault";
      break;
    }
    if (!cpu_MonitorOutputFlow(true) || (cpu_MonitorConsoleHooks.StopWanted && cpu_MonitorConsoleHooks.StopWanted())) {
      why = "Stopped";
      break;
    }
    if (cpu_MonitorStepBudget != 0 && executed >= cpu_MonitorStepBudget) {
      why = "Step budget of " + std::to_string(cpu_MonitorStepBudget) + " instructions spent";
      break;
    }
  }
  if (temporary && !wasSet) cpu_SetBreakpoint(c, *temporary, false);
  return why;
}

// "1000g" starts at 1000; the PC as it is otherwise.
void startAtTypedValue() {
  if (cpu_MonitorParam1 >= 0) cpu_Set(core(), cpu_Register::PC, static_cast<uint32_t>(cpu_MonitorParam1) & 0xFFFFFF);
}

void runCommand(Mode mode) {
  startAtTypedValue();
  std::optional<uint32_t> oneTimeBreak;
  if (cpu_MonitorParam3 >= 0) oneTimeBreak = static_cast<uint32_t>(cpu_MonitorParam3) & 0xFFFFFE;
  cpu_MonitorOutputFlow(true);
  report(run(mode, oneTimeBreak));
  cpu_MonitorParam2 = -1;
  cpu_MonitorParam3 = -1;
  cpu_MonitorCommonReset();
}

// The registers the command line names, longest names first so that "SP"
// is not taken for "S...", and the models that have them.
struct RegisterName {
  const char* name;
  cpu_Register reg;
  bool only68010;
};
constexpr RegisterName kRegisterNames[] = {
    {"CCR", cpu_Register::CCR, false}, {"USP", cpu_Register::USP, false}, {"SSP", cpu_Register::SSP, false},
    {"VBR", cpu_Register::VBR, true},  {"SFC", cpu_Register::SFC, true},  {"DFC", cpu_Register::DFC, true},
    {"PC", cpu_Register::PC, false},   {"SR", cpu_Register::SR, false},   {"SP", cpu_Register::A7, false},
    {"D0", cpu_Register::D0, false},   {"D1", cpu_Register::D1, false},   {"D2", cpu_Register::D2, false},
    {"D3", cpu_Register::D3, false},   {"D4", cpu_Register::D4, false},   {"D5", cpu_Register::D5, false},
    {"D6", cpu_Register::D6, false},   {"D7", cpu_Register::D7, false},   {"A0", cpu_Register::A0, false},
    {"A1", cpu_Register::A1, false},   {"A2", cpu_Register::A2, false},   {"A3", cpu_Register::A3, false},
    {"A4", cpu_Register::A4, false},   {"A5", cpu_Register::A5, false},   {"A6", cpu_Register::A6, false},
    {"A7", cpu_Register::A7, false},
};

const RegisterName* registerAt(const Bytes& line, Int at) {
  for (const RegisterName& r : kRegisterNames) {
    const std::string_view name = r.name;
    if (static_cast<size_t>(at) + name.size() > line.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::toupper(line[static_cast<size_t>(at) + i]) == name[i];
    if (same) return &r;
  }
  return nullptr;
}

}  // namespace

cpu_Core& cpu_MonitorCore() {
  static cpu_Core& processor = []() -> cpu_Core& {
    static cpu_Core made;
    made.Hook = monitorHook;
    return made;
  }();
  return processor;
}

void cpu_MonitorResetCpu() {
  cpu_Core& c = cpu_MonitorCore();
  const cpu_Model model = c.Model;
  c = cpu_Core{};
  c.Hook = monitorHook;
  cpu_SetModel(c, model);
  cpu_UseMmuBus(c);
  cpu_Regs regs;
  regs.SR = 0x2700;
  regs.SSP = cpu_MonitorStartSSP;
  regs.USP = cpu_MonitorStartUSP;
  regs.A[7] = cpu_MonitorStartSSP;
  regs.PC = cpu_MonitorStartPC;
  cpu_SetRegs(c, regs);
  cpu_MonitorFirmwareEcho = true;
}

void cpu_MonitorGo() { runCommand(Mode::Go); }
void cpu_MonitorTrace() { runCommand(Mode::Step); }
void cpu_MonitorOver() { runCommand(Mode::Over); }

void cpu_MonitorBreak() {
  cpu_Core& c = core();
  Bytes& out = cpu_MonitorOutput;
  if (cpu_MonitorParam1 >= 0) {
    const uint32_t address = static_cast<uint32_t>(cpu_MonitorParam1) & 0xFFFFFF;
    if (address & 1) {
      cpu_MonitorAppendAlert(out, "*** A breakpoint needs an even address");
    } else {
      const bool set = !cpu_IsBreakpoint(c, address);
      cpu_SetBreakpoint(c, address, set);
      t_Append(out, t_Control::NewLine);
      cpu_MonitorAppend(out, (set ? "Breakpoint set at " : "Breakpoint cleared at ") + hex6(address));
    }
  } else {
    t_Append(out, t_Control::NewLine);
    cpu_MonitorAppend(out, c.BreakpointCount == 0 ? "No breakpoints" : "Breakpoints:");
    uint32_t shown = 0;
    for (uint32_t address = 0; address <= 0xFFFFFE && shown < c.BreakpointCount; address += 2) {
      if (!cpu_IsBreakpoint(c, address)) continue;
      cpu_MonitorAppend(out, " " + hex6(address));
      ++shown;
    }
  }
  cpu_MonitorCommonReset();
}

void cpu_MonitorRegisters() {
  if (cpu_MonitorParam1 == 0x68000 || cpu_MonitorParam1 == 0x68010) {
    cpu_SetModel(core(), cpu_MonitorParam1 == 0x68010 ? cpu_Model::M68010 : cpu_Model::M68000);
  } else if (cpu_MonitorParam1 >= 0) {
    cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** The processor is 68000 or 68010");
  }
  t_Append(cpu_MonitorOutput, t_Control::NewLine);
  cpu_MonitorAppend(cpu_MonitorOutput, core().Model == cpu_Model::M68010 ? "68010" : "68000");
  appendRegisters(cpu_MonitorOutput);
  appendLineAtPC(cpu_MonitorOutput);
  cpu_MonitorCommonReset();
}

void cpu_MonitorRegisterValue() {
  const RegisterName* r = registerAt(cpu_MonitorLine, cpu_MonitorNext);
  if (!r || (r->only68010 && core().Model != cpu_Model::M68010)) {
    cpu_MonitorAppendAlert(cpu_MonitorOutput, r ? "*** " + std::string(r->name) + " is a register of the 68010"
                                                : std::string("*** Unknown register"));
    // The name is passed over whole: its letters are no commands ("'vbr"
    // would load a file).
    if (r) cpu_MonitorNext += static_cast<Int>(std::string_view(r->name).size());
    while (cpu_MonitorNext < cpu_MonitorLineLength &&
           std::isalnum(cpu_MonitorLine[static_cast<size_t>(cpu_MonitorNext)]) != 0)
      ++cpu_MonitorNext;
    cpu_MonitorCommonReset();
    return;
  }
  cpu_MonitorNext += static_cast<Int>(std::string_view(r->name).size());
  cpu_MonitorParam1 = cpu_Get(core(), r->reg);
  cpu_MonitorDigits = 8;
  namedRegister = static_cast<Int>(r->reg);
  namedEnd = cpu_MonitorNext;
}

bool cpu_MonitorRegisterStoreBegins() {
  // The ":" is the byte just taken; it must follow the name at once.
  if (namedRegister < 0 || cpu_MonitorNext - 1 != namedEnd) return false;
  storeRegister = namedRegister;
  namedRegister = -1;
  cpu_MonitorCommonReset();
  cpu_MonitorStoreMode = true;
  return true;
}

bool cpu_MonitorRegisterStoreEnds() {
  if (storeRegister < 0) return false;
  if (cpu_MonitorParam1 >= 0) cpu_Set(core(), static_cast<cpu_Register>(storeRegister), static_cast<uint32_t>(cpu_MonitorParam1));
  storeRegister = -1;
  cpu_MonitorCommonReset();
  return true;
}

void cpu_MonitorRegisterReset() {
  namedRegister = -1;
  namedEnd = -1;
  storeRegister = -1;
}
