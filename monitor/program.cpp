/*
 * Starts the monitor and runs its read-interpret-print loop in the window t_DefaultWindow names.
 * Start-up builds the window with header, rule and help text, then the trap and file tables, the
 * library folder, the printer and the virtual memory. After that, each line read after the ":"
 * prompt runs with the output sink pointed at the window, until a line "q". connectWindowConsole
 * fills cpu_MonitorConsoleHooks so that a running program reads lines and keys and moves the
 * cursor in that same window.
 */
#include "monitor/program.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "disassembler/disassembler.h"
#include "files/file_access.h"
#include "files/places.h"
#include "input/keys.h"
#include "input/line_input.h"
#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "monitor/run.h"
#include "selector/selector.h"
#include "sidewindows/printer.h"
#include "terminal/events.h"
#include "terminal/font.h"
#include "terminal/glyph.h"
#include "terminal/init.h"
#include "terminal/output.h"
#include "terminal/scroll.h"
#include "terminal/window.h"
#include "terminal/windows.h"
#include "util/scoped.h"
#include "util/services.h"
#include "util/text.h"

std::string cpu_LibraryPath;

namespace {

uint8_t monitorWindow() { return t_DefaultWindow.load(); }

}  // namespace

void cpu_MonitorPrepareMemory() {
  mmu_Init(cpu_MonitorCpu, 8);
  // The processor's own memory ends below FF0000, where the device space begins.
  mmu_topCPU = 0xFEFFFF;
  mmu_ConnectDevice(0, io_EventPort);  // slot 0 reads the key queue
  mmu_AllocateHardware(5, 0x10000, 0xFF0000);
  // The reset comes after the memory is set up because it puts the core on the memory manager's
  // bus.
  cpu_MonitorResetCpu();
}

void cpu_MonitorLibraryPath(uint8_t) {
  const std::string beside = f_ProgramDirectory() + "ZendrikLibrary/";
  // The folder beside the program is used only when u_FileExists answers 2 for it; otherwise the
  // one in the resource directory is used.
  cpu_LibraryPath = u_FileExists(beside) == 2 ? beside : f_ResourceDirectory() + "ZendrikLibrary/";
  f_DefaultPath = cpu_LibraryPath;
}

void cpu_MonitorStartUp() {
  t_WaitForTerminal();
  t_InitWindow(0, 24, 80, 25, 16, "MenloBold 16x32.font");
  const uint8_t w = monitorWindow();
  t_WindowCenter(0);
  t_WindowFront(0);
  t_Header(w, "Quorvel", cpu_MonitorNotice);
  t_WindowFont(w, t_LoadFontResource("MenloRegular 16x32.font"));
  t_TextLine(w);
  t_Cr(w);
  t_Print(w, cpu_MonitorHelp());
  cpu_InitTrapTable();
  // The buffer starts empty, so nothing gathered before the first prompt reaches the first line's
  // output.
  cpu_MonitorOutput.clear();
  cpu_InitFileTable();
  cpu_MonitorLibraryPath(cpu_MonitorCpu);
  p_StartPrinterAutoUpdate();
  cpu_MonitorPrepareMemory();
  p_InitPrinter();
  t_Cr(w);
}

// The ":" prompt is the same one the printer echo puts before each typed line it prints.
std::string cpu_MonitorReadLine() { return t_InputLine(monitorWindow(), ":", true, "", false, false, false); }

void cpu_MonitorRunLine(const std::string& line) {
  const uint8_t w = monitorWindow();
  // Long output goes to the window while the command runs; the window's
  // pixels follow the text only as far as pictures need them.
  t_HoldPixels(w);
  {
    // The window's sink holds only inside this block; u_Scoped puts the previous one back at its
    // end, and cpu_MonitorTypedLine wraps its printer-echo sink around this one.
    const u_Scoped<std::function<bool(const Bytes&)>> sink(
        cpu_MonitorOutputSink, [w](const Bytes& piece) { return t_PrintSmart(w, piece); });
    cpu_MonitorTypedLine(line);
  }
  // The line end and the release of the pixels come after the sink is restored, once all output
  // has gone to the window.
  t_Cr(w);
  t_ReleasePixels(w);
}

namespace {

// A running program's user at the window: lines through the line editor,
// keys from the key queue, Ctrl-C to stop it, the cursor of window 0.
void connectWindowConsole() {
  cpu_MonitorConsole& console = cpu_MonitorConsoleHooks;
  console.ReadLine = [](bool echo) -> std::optional<std::string> {
    const uint8_t w = monitorWindow();
    if (echo) {
      std::string line = t_InputLine(w, "", false, "", false, false, false);
      cpu_MonitorEchoTyped(line);
      return line;
    }
    std::string line;
    // Without echo, keys are read one by one until Return, or until no key comes. Only codes 32 to
    // 255 enter the line, so control and special keys are dropped.
    for (Int key = 0; t_WaitForKey(w, false, false, key) && key != t_KeyReturn;)
      if (key >= 32 && key < 256) line += static_cast<char>(key);
    return line;
  };
  console.ReadKey = []() -> std::optional<Int> {
    Int key = 0;
    // An empty answer means no more input, which ends the run.
    if (!t_WaitForKey(monitorWindow(), false, false, key)) return std::nullopt;
    return key;
  };
  console.KeyWaiting = [] { return t_KeyAvailable.load(); };
  console.StopWanted = [] { return t_CheckPause(t_KeyCtrlC, false).Paused; };
  console.MoveCursor = [](Int column, Int row) {
    const uint8_t w = monitorWindow();
    // The program's 0-based column and row become the window's 1-based tabs, and only inside the
    // text area; a cursor outside it is not moved.
    if (column < t_WindowPos(w, t_PosTextWidth) && row < t_WindowPos(w, t_PosTextHeight)) {
      t_Htab(w, column + 1);
      t_Vtab(w, row + 1);
    }
  };
  console.Cursor = [] {
    const uint8_t w = monitorWindow();
    // The window's 1-based position is turned back to 0-based.
    return std::pair<Int, Int>{t_Hpos(w) - 1, t_Vpos(w) - 1};
  };
}

}  // namespace

void cpu_MonitorProgram() {
  cpu_MonitorStartUp();
  connectWindowConsole();
  for (;;) {
    const std::string line = cpu_MonitorReadLine();
    cpu_MonitorRunLine(line);
    // The "q" line is interpreted first and only then ends the loop; the comparison ignores case.
    if (u_LowerCase(line) == "q") break;
  }
  std::this_thread::sleep_for(std::chrono::seconds(1));
  t_QuitProgram(0);
}
