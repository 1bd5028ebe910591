#pragma once
// Window management by window number (0-7 graphic windows, 8 pasteboard,
// 9 printer, 10 console, 11 preferences, 12 main window).
#include <cstdint>
#include <string>

#include "terminal/window.h"
#include "util/types.h"

t_PlatformRef t_WindowOf(Int n);
t_PlatformRef t_ViewOf(Int n);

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
