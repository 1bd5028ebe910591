/*
 * Builds the two help pages and the memory report. Each help page is a fixed list of lines, each
 * followed by a carriage return, the monitor's line end. The report gathers one line per memory
 * region. These cover the graphic and text memory of each initialised window of the eight, the top
 * virtual address, free terminal memory, user memory, and ROM, MMU and I/O space when they are
 * mapped. The report then sorts these lines so that the highest address comes first and joins them
 * with the NewLine code.
 */
#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "memory/mmu.h"
#include "monitor/monitor.h"
#include "terminal/control.h"
#include "terminal/window.h"
#include "util/bytes.h"
#include "util/format.h"
#include "util/hex.h"
#include "util/text.h"

namespace {

// The lines are broken and hyphenated by hand, so their lengths decide how the page wraps in the
// window.
constexpr const char* kHelpLines[] = {
    "Monitorprogramm für 68000 & 68010 CPU. Alle Zahlenangaben sind hexadezimal. Be-",
    "reiche werden mit Punkt getrennt. Der Befehl 1000.1fffw speichert die Bytes von",
    "1000 bis 1fff in eine Binärdatei. Der Befehl 1000r liest eine Binärdatei ab der",
    "Adresse 1000 ein. Der Befehl 1000l disassembliert 20 Zeilen, wahlweise kann man",
    "auch die Start- und Endadresse angeben. Einen Hexdump erzeugt man durch Angabe",
    "einer Adresse oder eines Bereichs ohne Befehl. Ausdrücke wie z.B. 1+2&3 werden",
    "hintereinander ausgerechnet. %&*+-/^| sind erlaubte Operatoren. 1000<2000.2fffm",
    "kopiert den Speicherbereich von 2000 bis 2fff an die neue Adresse 1000. Mit v",
    "werden zwei Bereiche miteinander verglichen und die Unterschiede angezeigt. Der",
    "Befehl ff<1000.1fffs sucht nach dem Byte ff im Bereich von 1000 bis 1fff. Mit @",
    "löscht man den Bildschirm. Mit i wird inverse, mit n normale Zeichendarstellung",
    "ausgewählt. Mit r und w werden Speicherbereiche geladen oder gespeichert, mit h",
    "als HexDump. Es können mehrere Befehle mit Leerzeichen getrennt in einer Zeile",
    "geschrieben werden. Mit 1000:8040 20 schreibt man Werte ab Adresse 1000 in den",
    "Speicher. Werte dürfen maximal 63 Bit groß sein. 68010-Befehle enthalten beim",
    "Disassemblieren hinter dem Mnemonic ein %, z.B. MOVEC% D1,DFC. Bildschirmausga-",
    "be kann mit Ctrl-S angehalten und Ctrl-C abgebrochen werden.    Diese Hilfe = ?",
};

// The second page: running code and the commands of the classic monitors.
constexpr const char* kMoreHelpLines[] = {
    "Programme laufen lassen: 1000g startet bei 1000, g beim PC, 2000<1000g hält bei",
    "2000 an. t führt einen Befehl aus, o einen Befehl oder ein ganzes Unterprogramm",
    "(BSR, JSR). 1000k setzt oder löscht einen Haltepunkt, k zeigt alle. p zeigt die",
    "Register, 68010p wählt die 68010 CPU. 'D0 bis 'D7, 'A0 bis 'A7, 'PC, 'SR, 'CCR,",
    "'USP und 'SSP (68010: 'VBR, 'SFC, 'DFC) stehen für Zahlen, 'PCl listet ab dem PC",
    "und 'D0:1234 setzt D0. TRAP #15 bietet Text-Ein- und Ausgabe, D0=9 beendet das",
    "Programm. Ctrl-C hält ein laufendes Programm an. 1000!MOVE.L D0,D1 assembliert",
    "einen Befehl bei 1000, !NOP den nächsten dahinter. ff<1000.1fffz füllt 1000 bis",
    "1fff mit ff, 0012<1000.1fffz mit 00 12 00 12 usw. 1000.1fffj 4e 75 sucht eine",
    "Bytefolge, ?? steht für ein beliebiges Byte, \"Text\" für Zeichen. 1000.1fffu",
    "speichert den Bereich als S-Records. y schaltet das Drucker-Echo ein und aus, 2y",
    "sichert die Seite des Druckers als Textdatei; 0y aus, 1y an.   Diese Hilfe = #",
};

// Every line gets its '\r', the last one too, so a page always ends with a line end.
std::string helpPage(std::span<const char* const> lines) {
  std::string help;
  for (const char* line : lines) {
    help += line;
    help += '\r';
  }
  return help;
}

// A binary megabyte, 1,048,576 bytes; sizes in K divide by 1024 instead.
constexpr double kMega = 1024.0 * 1024.0;

std::string size(double value) { return u_FormatNumber(U' ', 1, -2, 1, value); }

// Gives "prefix first-last = text", with both addresses written by u_Hex40.
std::string region(const std::string& prefix, Int first, Int last, const std::string& text) {
  return prefix + u_Hex40(first) + "-" + u_Hex40(last) + " = " + text;
}

}  // namespace

std::string cpu_MonitorHelp() { return helpPage(kHelpLines); }

std::string cpu_MonitorMoreHelp() { return helpPage(kMoreHelpLines); }

std::string cpu_MonitorReport(const std::string& prefix) {
  std::vector<std::string> lines;
  Int used = 0;
  const Int start = mmu_TStart;
  // A terminal memory start of -1 means there is none, and no window lines are made; window
  // offsets are added to this start.
  if (t_MemoryInitDone.load() && start != -1) {
    for (int n = 0; n < 8; ++n) {
      const t_Window& w = t_Windows[static_cast<size_t>(n)];
      if (!w.Initialized) continue;
      // Ends are inclusive, so one is added: MemoryStart 0 and MemoryEnd FFFF make 65536 bytes, 64
      // K.
      const double graphicK = static_cast<double>(w.MemoryEnd - w.MemoryStart + 1) / 1024.0;
      lines.push_back(region(prefix, start + w.MemoryStart, start + w.MemoryEnd,
                             "Grafikfenster #" + std::to_string(n) + ": " + std::to_string(w.Width) + " x " +
                                 std::to_string(w.Height) + " Pixel x " + std::to_string(w.BitDepth) + " Bit (" +
                                 size(graphicK) + " K)"));
      // used ends up one past the highest end of any window's graphic or text memory; the free
      // region below starts there.
      used = std::max<Int>(used, w.MemoryEnd + 1);
      // A negative start means the window has no text memory, and it gets no text line.
      if (w.TextMemoryStart >= 0) {
        const double textK = static_cast<double>(w.TextMemoryEnd - w.TextMemoryStart + 1) / 1024.0;
        lines.push_back(region(prefix, start + w.TextMemoryStart, start + w.TextMemoryEnd,
                               "Textfenster   #" + std::to_string(n) + ": " + std::to_string(w.TextWidth) + " x " +
                                   std::to_string(w.TextHeight) + " Zeichen (" + size(textK) + " K)"));
        used = std::max<Int>(used, w.TextMemoryEnd + 1);
      }
    }
  }

  // mmu_topVM is the highest address, so the byte count is one more. Below 1024 M the size is
  // shown in M, otherwise in G: top 3FFFFFFF gives 1073741824 bytes, which shows as 1 G.
  const double virtualBytes = static_cast<double>(mmu_topVM) + 1.0;
  const std::string virtualSize = virtualBytes < 1024.0 * kMega ? size(virtualBytes / kMega) + " M)"
                                                                 : size(virtualBytes / (1024.0 * kMega)) + " G)";
  // The spaces stand where region lines have "-last", so " = " lines up in all lines.
  lines.push_back(prefix + u_Hex40(mmu_topVM) + "            = Oberste virtuelle Speicheradresse (" + virtualSize);

  if (start > 0) {
    // The space above the windows up to FFFFFF, out of 16 M: a used value of 80000 leaves F80000
    // bytes, 15.5 M.
    if (used > 0 && used < 0xFFFFFF)
      lines.push_back(region(prefix, start + used, start + 0xFFFFFF,
                             "Freier Terminal-Speicher (" + size(static_cast<double>(0x1000000 - used) / kMega) + " M)"));
    // This second line runs from the start to the start plus t_HighMemory, which is counted
    // inclusively.
    const Int free = t_HighMemory.load();
    lines.push_back(region(prefix, start, start + free,
                           "Freier Terminal-Speicher (" + size(static_cast<double>(free + 1) / kMega) + " M)"));
  }

  // With the map of cpu_MonitorPrepareMemory, top FEFFFF gives FF0000 bytes, 15.9375 M.
  lines.push_back(region(prefix, 0, mmu_topCPU,
                         "Freier cpu-Anwenderspeicher (" + size((static_cast<double>(mmu_topCPU) + 1.0) / kMega) + " M)"));
  // Each of these three regions is shown only when its start is above 0. Their sizes are fixed by
  // their spans: FFFFFF+1 is 16 M, 3FFFFFF+1 is 64 M and 7FFFF+1 is 512 K.
  if (mmu_RomStart > 0) lines.push_back(region(prefix, mmu_RomStart, mmu_RomStart + 0xFFFFFF, "ROM Speicher (" + size(16) + " M)"));
  if (mmu_MmuStart > 0) lines.push_back(region(prefix, mmu_MmuStart, mmu_MmuStart + 0x3FFFFFF, "MMU Speicher (" + size(64) + " M)"));
  if (mmu_IoStart > 0) lines.push_back(region(prefix, mmu_IoStart, mmu_IoStart + 0x7FFFF, "I/O Speicher (" + size(512) + " K)"));

  // Descending byte order puts the highest address first.
  std::vector<Bytes> sorted;
  for (const auto& line : lines) sorted.push_back(u_StringToBytes(line));
  std::sort(sorted.begin(), sorted.end(), [](const Bytes& a, const Bytes& b) { return u_CompareBytes(a, b) > 0; });
  // The NewLine code goes only between lines, so the report has no line end after its last line.
  const Bytes joined = u_JoinBytes(sorted, t_Code(t_Control::NewLine));
  return std::string(joined.begin(), joined.end());
}
