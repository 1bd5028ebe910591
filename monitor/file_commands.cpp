// The file commands: "w" and "h" save a range, "r" loads a file, each
// through the file selector over the monitor's window.
#include <string>
#include <string_view>

#include "files/file_access.h"
#include "memory/mmu.h"
#include "monitor/load_formats.h"
#include "monitor/load_parts.h"
#include "monitor/monitor.h"
#include "monitor/output.h"
#include "monitor/program.h"
#include "monitor/run.h"
#include "selector/selector.h"
#include "terminal/control.h"
#include "terminal/output.h"
#include "terminal/readback.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/diag.h"
#include "util/format.h"
#include "util/hex.h"
#include "util/text.h"

namespace {

// "w" saves only from the first 16 MB.
constexpr Int kBinarySaveLimit = 0x1000000;

// 13, label, start and end as eight digits each, ": " and the name.
void appendRangeLine(std::string_view label, Int start, Int end, const std::string& name) {
  Bytes& out = cpu_MonitorOutput;
  t_Append(out, t_Control::NewLine);
  cpu_MonitorAppend(out, label);
  u_AppendHex(out, static_cast<uint64_t>(start), 8);
  out.push_back('.');
  u_AppendHex(out, static_cast<uint64_t>(end), 8);
  cpu_MonitorAppend(out, ": ");
  cpu_MonitorAppendName(out, name);
}

// Runs a file selector over the monitor's window and puts the window's
// characters and cursor back afterwards. select(window, text height) answers
// the path.
template <class Select>
std::string selectKeepingScreen(Select select) {
  // What the line showed so far is on the screen before the dialog covers it.
  cpu_MonitorOutputFlow(true);
  if (cpu_MonitorScreenUse) cpu_MonitorScreenUse();
  const uint8_t w = t_DefaultWindow.load();
  const std::string screen = t_GetScreen(w, "");
  const Int column = t_Hpos(w);
  const Int line = t_Vpos(w);
  std::string path = select(w, t_WindowPos(w, t_PosTextHeight));
  t_SetScreen(w, screen);
  t_Htab(w, column);
  t_Vtab(w, line);
  return path;
}

bool endsWithLowerCase(const std::string& name, std::string_view suffix) {
  const Int length = u_Length(name);
  const auto count = static_cast<Int>(suffix.size());
  return length >= count && u_LowerCase(u_MidFrom(name, length - count + 1)) == suffix;
}

// How the save commands differ.
struct SaveForm {
  const char* title;  // of the save selector
  Int rowsLess;       // selector rows: the window's text height less this
  // The name's ending: a final one (in any case) goes, then it is added;
  // none: the name stays as chosen. keeps: an ending that stays instead.
  const char* suffix;
  const char* keeps;
  bool boundsRange;   // more than cpu_MonitorMaxRange addresses are refused
};
constexpr SaveForm kBinarySave{"Binärdatei speichern", 4, ".bin", nullptr, false};
constexpr SaveForm kHexTextSave{"BinHex-Datei speichern", 5, ".bin", ".obj", true};
constexpr SaveForm kSRecordSave{"S-Record-Datei speichern", 4, nullptr, nullptr, true};

// The chosen path with the save rules applied to its last component. "" when
// no name is left.
std::string savePath(const std::string& chosen, const SaveForm& form) {
  std::string name = u_FileName(chosen);
  if (form.suffix && endsWithLowerCase(name, form.suffix)) name = u_Left(name, u_Length(name) - u_Length(form.suffix));
  if (name.empty()) return "";
  if (form.suffix && !(form.keeps && endsWithLowerCase(name, form.keeps))) name += form.suffix;
  return u_DirPath(chosen) + name;
}

// The steps the save commands share after their first diagnostic line.
// write(path, start, count) answers the name written, or "".
template <class Write>
void saveRange(const SaveForm& form, Write write) {
  const Int start = cpu_MonitorParam2;
  const Int end = cpu_MonitorParam1;
  cpu_MonitorAdr = start;
  if (end < start) {
    cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** End address must be greater than start address");
    f_SelectorSkipped();
  } else if (form.boundsRange && cpu_MonitorRangeRefused(start, end)) {
    f_SelectorSkipped();
  } else {
    const std::string chosen = selectKeepingScreen([&form](uint8_t w, Int height) {
      return f_SelectSave(w, cpu_LibraryPath, form.title, "Dateiname:", "", 2, height - form.rowsLess, 80, false);
    });
    const std::string path = savePath(chosen, form);
    if (path.empty()) {
      t_Append(cpu_MonitorOutput, t_Control::NewLine);
      cpu_MonitorAppend(cpu_MonitorOutput, "Cancel");
    } else {
      appendRangeLine("Write ", start, end, write(path, start, u_WrapAdd(u_WrapSub(end, start), 1)));
    }
  }
  cpu_MonitorParam2 = -1;
  cpu_MonitorCommonReset();
}

void reportSave(std::string_view writer, const std::string& name, Int start, Int count) {
  u_Diag(std::string(writer) + ": '" + name + "' with " + u_HexMin(count) + " Bytes from", false);
  u_Diag(u_HexMin(start) + " to " + u_HexMin(u_WrapAdd(start, count - 1)) + ".");
}

}  // namespace

std::string cpu_SaveBinary(const std::string& path, Int start, Int count, uint8_t) {
  const std::string name = u_FileName(path);
  if (name.empty()) return "";
  if (count <= 0 || start < 0 || start >= kBinarySaveLimit || count > kBinarySaveLimit - start) return "";
  reportSave("cpu_SaveBinary", name, start, count);
  Bytes bytes(static_cast<size_t>(count), 0);
  for (Int i = 0; i < count; ++i) {
    const Int value = mmu_GetByte(start + i, 1);
    if (value >= 0) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(value);
  }
  return setbinarytofile(path, bytes) == 0 ? name : "";
}

std::string cpu_SaveSRecords(const std::string& path, Int start, Int count, uint32_t entry, uint8_t) {
  const std::string name = u_FileName(path);
  if (name.empty()) return "";
  if (count <= 0 || start < 0 || static_cast<uint64_t>(count) > cpu_MonitorMaxRange ||
      static_cast<uint64_t>(start) + static_cast<uint64_t>(count) - 1 > 0xFFFFFFFF)
    return "";
  reportSave("cpu_SaveSRecords", name, start, count);
  const std::string text = cpu_SRecordText(name, static_cast<uint32_t>(start), static_cast<uint32_t>(count), entry,
                                           [](uint32_t address) { return static_cast<int>(mmu_GetByte(address, 1)); });
  return setstringtofile(path, text) == 0 ? name : "";
}

std::string cpu_SaveBinHex(const std::string& path, Int start, Int count, const std::string& cpuText, uint8_t) {
  const std::string name = u_FileName(path);
  if (name.empty()) return "";
  if (count < 0 || static_cast<uint64_t>(count) > cpu_MonitorMaxRange) return "";
  reportSave("cpu_SaveBinHex", name, start, count);
  return setstringtofile(path, load::hexTextFile(name, start, count, cpuText)) == 0 ? name : "";
}

void cpu_Monitor_17(uint8_t cpu) {
  if (cpu_MonitorParam2 < 0) {
    f_SelectorSkipped();
    cpu_MonitorCommonReset();
    return;
  }
  u_Diag("cpu_Monitor_17: Binary Write Start = " + u_HexMin(cpu_MonitorParam2) +
         ", End = " + u_HexMin(cpu_MonitorParam1));
  saveRange(kBinarySave,
            [cpu](const std::string& path, Int start, Int count) { return cpu_SaveBinary(path, start, count, cpu); });
}

void cpu_Monitor_57(const std::string& cpuText, uint8_t cpu) {
  if (cpu_MonitorParam2 < 0) {
    f_SelectorSkipped();
    cpu_MonitorCommonReset();
    return;
  }
  u_Diag("cpu_Monitor_57: Write BinHex Start = " + u_FormatInteger(cpu_MonitorParam2, U' ', 0, false) +
         ", Ende = " + u_FormatInteger(cpu_MonitorParam1, U' ', 0, false));
  saveRange(kHexTextSave, [&cpuText, cpu](const std::string& path, Int start, Int count) {
    return cpu_SaveBinHex(path, start, count, cpuText, cpu);
  });
}

void cpu_MonitorSaveSRecords(uint8_t cpu) {
  if (cpu_MonitorParam2 < 0) {
    f_SelectorSkipped();
    cpu_MonitorCommonReset();
    return;
  }
  if (cpu_MonitorParam1 > 0xFFFFFFFF) {
    cpu_MonitorAppendAlert(cpu_MonitorOutput, "*** S-records reach only to FFFFFFFF");
    f_SelectorSkipped();
    cpu_MonitorParam2 = -1;
    cpu_MonitorCommonReset();
    return;
  }
  const uint32_t entry = cpu_Get(cpu_MonitorCore(), cpu_Register::PC);
  saveRange(kSRecordSave, [cpu, entry](const std::string& path, Int start, Int count) {
    return cpu_SaveSRecords(path, start, count, entry, cpu);
  });
}

void cpu_LoadBinary(uint8_t cpu) {
  // "1000.r" loads at 1000 as "1000r" does, and leaves the range start pending.
  cpu_MonitorAdr = cpu_MonitorParam1 >= 0 ? cpu_MonitorParam1 : cpu_MonitorParam2;
  const std::string path = selectKeepingScreen([](uint8_t w, Int height) {
    return f_SelectLoad(w, cpu_LibraryPath, "BinHex- oder Binärdatei laden", "DIR,BIN,OBJ,ROM", 2, height - 4, 80, 0);
  });
  if (path.empty()) {
    // After what the line showed, in full: output already handed on cannot
    // be taken back, so none is.
    t_Append(cpu_MonitorOutput, t_Control::NewLine);
    cpu_MonitorAppend(cpu_MonitorOutput, "Cancel.");
  } else {
    const cpu_LoadResult result = cpu_LoadFile(path, cpu_MonitorAdr, cpu);
    cpu_MonitorAdr = result.Entry;
    if (!result.Name.empty()) {
      // The loaded program runs from its entry point, its echo on.
      cpu_Set(cpu_MonitorCore(), cpu_Register::PC, static_cast<uint32_t>(result.Entry) & 0xFFFFFF);
      cpu_MonitorFirmwareEcho = true;
    }
    if (result.NothingWritten) {
      // An image whose bytes all fell where memory takes none.
      t_Append(cpu_MonitorOutput, t_Control::NewLine);
      cpu_MonitorAppend(cpu_MonitorOutput, "Read nothing: ");
      cpu_MonitorAppendName(cpu_MonitorOutput, result.Name);
    } else {
      appendRangeLine("Read ", result.Start, result.End, result.Name);
    }
  }
  cpu_MonitorCommonReset();
}
