#pragma once
// The virtual printer: bytes printed since the last clearing (the newest of
// them, past a bound), shown as text in side window 9 below a column ruler,
// by an update process that redraws the page at most about ten times a second.
#include <atomic>
#include <mutex>
#include <string>

#include "util/types.h"

// The buffer and its changed flag are shared by producers, the update
// process and the menu's clear action: both under p_PrinterLock.
extern std::mutex p_PrinterLock;
extern Bytes& p_PrinterBuffer;  // never destroyed: the update process may outlive main
extern bool p_PrinterChanged;
extern std::atomic<Int> p_PrinterLastUpdate;  // milliseconds of the clock
extern std::atomic<bool> p_PrinterRunning;

// The shortest time between two updates of the page.
constexpr Int p_PrinterUpdateInterval = 101;
// The most the buffer holds: beyond it the oldest lines go, a quarter of it
// at once. The monitor's echo alone can print many megabytes a command.
constexpr size_t p_PrinterMaxBytes = size_t{4} << 20;

// Ruler of 160 columns, the page prepared and emptied, the buffer cleared;
// starts the update process unless it runs.
void p_InitPrinter();
void p_SetRuler(const std::string& text);
void p_SetPrinter(const std::string& text);
// Appends bytes to the buffer and marks the page for the next update.
void p_Print(const Bytes& bytes);
// The page as text for a file: the buffer as the page shows it, each line
// end (CR LF, CR or LF) one LF.
std::string p_PrinterPageText();
// Asks for a file with the save panel and writes the page there as UTF-8.
// Path is "" when the panel was cancelled; Code 0, or the errno-style code
// of the failed write (its diagnostic line is printed).
struct p_PageSave {
  std::string Path;
  Int Code = 0;
};
p_PageSave p_SavePrinterPage();
// Empties the buffer and the page; false when the printer window is missing
// (the buffer is emptied all the same).
bool p_ClearPrinter();
// The update loop while p_PrinterRunning: a step, then a sleep until the
// next one is due (the end of the interval after printed text) or until
// something is printed.
void p_PrinterAutoUpdateProcess();
// Starts the update loop on a background thread unless it runs.
void p_StartPrinterAutoUpdate();
// One step at the clock's present time: when the buffer changed and the
// interval has passed, the page shows the whole buffer. Answers whether it did.
bool p_PrinterUpdateStep();
// Ends the update process and waits for it (program end, tests).
bool p_StopPrinter(Int timeoutMillis = 10000);
