#pragma once
// The window record, the window table and the terminal-wide state beside it.
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/platform.h"
#include "util/relaxed.h"
#include "util/types.h"

struct t_Font {
  Int HeaderSize = 16;
  Bytes Identifier = {'q', 'x', 'f', 'n'};
  Int Format = 0;
  Int Size = 0;
  uint8_t Start = 0;
  uint8_t End = 0;
  Int Width = 0;
  Int Height = 0;
  Int Reserved = 0;
  Bytes Data;
};

struct t_Rect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

// One graphic window. Fields that the drawing and refresh side read while the
// program thread writes them are single-field atomic.
struct t_Window {
  u_Relaxed<bool> Initialized{false};
  u_Relaxed<bool> Visible{false};
  u_Relaxed<bool> IgnoreEvents{false};
  u_Relaxed<bool> AutoUpdate{false};
  u_Relaxed<bool> QuickUpdate{false};
  u_Relaxed<bool> ScrollLock{false};
  u_Relaxed<bool> VerticalBlank{true};
  u_Relaxed<Int> UpdateStarted{0};
  u_Relaxed<Int> UpdateFinished{0};
  u_Relaxed<Int> UpdateDuration{0};
  u_Relaxed<Int> RefreshRate{30};
  u_Relaxed<t_PlatformRef> Window{nullptr};
  u_Relaxed<t_PlatformRef> View{nullptr};
  t_Rect DrawingRect;
  u_Relaxed<Int> TitleHeight{0};
  u_Relaxed<Int> BorderWidth{0};
  u_Relaxed<Int> BorderHeight{0};
  t_RGBColor RGBColorBorder;
  u_Relaxed<Int> BitDepth{0};
  u_Relaxed<Int> Width{0};
  u_Relaxed<Int> Height{0};
  t_RGBColor RGBColor;
  u_Relaxed<Int> DrawingMode{0};
  u_Relaxed<Int> PositionX{0};
  u_Relaxed<Int> PositionY{0};
  u_Relaxed<Int> MemoryStart{-1};
  u_Relaxed<Int> MemoryEnd{-1};
  t_Font Font;
  u_Relaxed<Int> TextWidth{0};
  u_Relaxed<Int> TextHeight{0};
  u_Relaxed<Int> TextFirstColumn{0};
  u_Relaxed<Int> TextLastColumn{0};
  u_Relaxed<Int> TextFirstLine{0};
  u_Relaxed<Int> TextLastLine{0};
  u_Relaxed<Int> TextHpos{0};
  u_Relaxed<Int> TextVpos{0};
  u_Relaxed<uint8_t> TextColor{0};
  u_Relaxed<bool> TextInverse{false};
  u_Relaxed<Int> TextDisplayMode{0};
  u_Relaxed<Int> TextCursorLevel{0};
  u_Relaxed<Int> TextRedirectOutput{1};
  std::string InputString;
  u_Relaxed<bool> InputFinished{false};
  u_Relaxed<Int> InputMode{0};
  u_Relaxed<Int> InputHpos{0};
  u_Relaxed<Int> InputVpos{0};
  u_Relaxed<Int> InputCursorPos{0};
  u_Relaxed<Int> InputMaxCharacters{0};
  u_Relaxed<Int> LoResOffsetX{0};
  u_Relaxed<Int> LoResOffsetY{0};
  u_Relaxed<Int> LoResMode{0};
  u_Relaxed<Int> TextMemoryStart{-1};
  u_Relaxed<Int> TextMemoryEnd{-1};
};

// Size of the video memory: 16 MiB and 15 bytes of slack.
constexpr Int t_VideoMemorySize = 0x1000000 + 15;

// The window table; created once by t_CreateWindowTable, never moved and
// never destroyed: the program thread, which nothing joins, and the refresh
// thread may still read it while the process ends.
extern std::array<t_Window, 8>& t_Windows;
extern std::atomic<bool> t_MemoryInitStarted;
extern std::atomic<bool> t_MemoryInitDone;
extern std::atomic<uint8_t> t_DefaultWindow;
extern std::atomic<bool> t_AutoUpdateRunning;
extern std::atomic<Int> t_HighMemory;
extern std::atomic<Int> t_TitleBarHeight;
// The video memory, every byte 0xFF at creation; null until the window
// table is ready. The memory manager's t_memory pages map onto it.
extern std::atomic<uint8_t*> t_memory;

// Creates the video memory and fills the window table with default records;
// the first call only (t_InitMemory calls it and then sets t_MemoryInitDone).
void t_CreateWindowTable();
// What a graphic window shows changed (its pixels, its being shown): the
// refresh thread and the views make pictures only of windows
// whose count moved since their last picture. Called after the change, so
// that a picture that follows the count shows it. Writes of the 68000 side
// into the video memory count for every window.
void t_PixelsChanged(uint8_t window);
uint64_t t_PixelChanges(uint8_t window);
uint64_t t_AllPixelChanges();
// The refresh thread: blocks until t_AllPixelChanges differs from seen,
// t_WakeRefresh is called or timeoutMillis pass.
void t_WaitForPixelChanges(uint64_t seen, Int timeoutMillis);
void t_WakeRefresh();

// Video memory from offset on that is about to be overwritten whole (a
// window's block being cleared): its whole pages are given fresh memory,
// large pages where the kernel offers them, instead of copies of the 0xFF
// pages; the bytes read 0 until written.
void t_FreshVideoMemory(Int offset, Int size);
// The one-time set-up of the terminal library, the first call only: the
// window table and the video memory, then the menus' share (t_MenuSetUp).
void t_InitMemory();
// Makes sure the window table exists: sets it up on the first call, or waits
// in 10 ms steps while another thread does.
void t_WaitForTerminal();
// The menus' share of t_InitMemory (the action table, the trimmed menus),
// which live above the terminal: connected by the program's start-up; empty
// until then.
extern std::function<void()> t_MenuSetUp;

// Text block layout: a cell's index in either plane (column and line from 1),
// and where the colour plane begins (the block's half, which the placement
// mask may put beyond the last character).
inline Int t_CellIndex(const t_Window& w, Int column, Int line) {
  return (line - 1) * w.TextWidth + (column - 1);
}
inline Int t_ColorPlane(const t_Window& w) {
  return w.TextMemoryStart + (w.TextMemoryEnd - w.TextMemoryStart + 1) / 2;
}

// The sixteen-colour palette.
extern const uint8_t t_PaletteRed[16];
extern const uint8_t t_PaletteGreen[16];
extern const uint8_t t_PaletteBlue[16];
// Opaque palette colour of an index; opaque black for an index of 16 or more.
t_RGBColor t_PaletteColor(Int index);

// Small setters (each runs the common check with its own name).
void t_Inverse(uint8_t window);
void t_Normal(uint8_t window);
void t_Reverse(uint8_t window);
void t_Color(uint8_t window, Int index);
void t_ColorBorder(uint8_t window, Int index);
void t_DisplayMode(uint8_t window, Int mode);
void t_RedirectOutput(uint8_t window, Int target);
