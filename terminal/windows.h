#pragma once
// Window management by window number (platform/platform.h names them: 0-7
// graphic windows, 8 pasteboard, 9 printer, 10 console, 11 preferences, 12
// main window).
#include <cstdint>
#include <string>

#include "terminal/window.h"
#include "util/types.h"

t_PlatformRef t_WindowOf(Int n);
t_PlatformRef t_ViewOf(Int n);

// What t_WindowPos answers. For a graphic window whose record exists the
// first eight come from it; for the others they describe the frame.
enum t_WindowPosSelector : Int {
  t_PosTextFirstColumn = 0,  // side windows: 0
  t_PosTextFirstLine = 1,    // side windows: 0
  t_PosTextLastColumn = 2,   // side windows: frame width - 1
  t_PosTextLastLine = 3,     // side windows: frame height - 1
  t_PosTextAreaColumns = 4,  // side windows: frame width
  t_PosTextAreaLines = 5,    // side windows: frame height
  t_PosTextWidth = 6,        // side windows: frame width
  t_PosTextHeight = 7,       // side windows: frame height
  t_PosImageWidth = 8,
  t_PosImageHeight = 9,
  t_PosFrameWidth = 10,
  t_PosHeightBelowTitle = 11,
  t_PosFrameHeight = 12,
  t_PosFrameX = 13,
  t_PosFromScreenTop = 14,  // from the top of the screen to the top of the window
  t_PosScreenWidth = 15,
  t_PosScreenHeight = 16,
  t_PosTitleHeight = 17,
  t_PosBorderWidth = 18,
  t_PosBorderHeight = 19,
  t_PosFrameY = 20,  // from the bottom of the screen
};
Int t_WindowPos(Int n, Int selector);
// -1 keeps the current origin or image size.
void t_WindowSize(Int n, Int x, Int y, Int width, Int height);
void t_WindowTitle(Int n, const std::string& title);
void t_WindowTitleVisible(Int n, bool visible);
void t_WindowVisible(Int n, bool visible);
void t_WindowFront(Int n);
void t_WindowCenter(Int n);
t_PlatformRef t_TextViewOf(Int n);

// Shows "(Programm Ende)" in the window (if it exists) and ends the calling thread.
[[noreturn]] void t_QuitProgram(uint8_t window);
