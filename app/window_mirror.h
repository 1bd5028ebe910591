#pragma once
// What batch mode's command lines show in the monitor's window, kept as text
// while nobody looks and printed in one go.
#include <cstdint>
#include <string>

#include "util/types.h"

// The lines' echoes and output in the monitor's window. Nobody looks at it
// while a script runs, so the text is kept across lines and printed only
// when a command is about to use the window itself, when a line holds
// controls other than line ends, clearing and the inverse switches, and at
// the end: printed in one go, it leaves the window as printing it line by
// line would. Of a long stretch only the last lines can still be seen, so
// only those are kept; the display modes switched on the way are still
// applied.
class app_WindowMirror {
 public:
  explicit app_WindowMirror(uint8_t window);

  // The typed line, as the line input echoes it after the prompt.
  void echo(const std::string& line);
  // A piece of a line's output.
  void add(const Bytes& piece);
  // After the line's output: its line end.
  void endLine();
  // Prints what is kept.
  void print();

 private:
  // A kept line end stands for t_Cr, which it is only in the display modes
  // below 3; the controls kept never leave those modes.
  bool canKeep() const;
  // Drops all but the last keep_ lines, applying the display modes they switch.
  void dropUnseen();
  // Keeps no more than a few pieces of output.
  void bound();

  uint8_t window_;
  Int keep_;
  Bytes tail_;
  bool mustPrint_ = false;  // the kept text holds controls that cannot wait
};
