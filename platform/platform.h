#pragma once
// The platform layer: everything the core asks of a desktop (sound,
// background threads, the UI thread, windows, views, pasteboard). Only the
// interface lives here; the program's start-up installs one implementation
// (the headless one for tests and batch mode, Qt for the desktop).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "util/types.h"

// A platform window or view as the platform layer hands it out; null = none.
using t_PlatformRef = void*;

// The program's windows by number: the graphic windows 0-7 (each with a
// view), then the side windows with text views, the preferences and the
// main window.
inline constexpr int t_GraphicWindows = 8;  // 0 to 7
inline constexpr int t_PasteboardWindow = 8;
inline constexpr int t_PrinterWindow = 9;
inline constexpr int t_ConsoleWindow = 10;
inline constexpr int t_PreferencesWindow = 11;
inline constexpr int t_MainWindow = 12;
inline constexpr int t_WindowCount = 13;
// Where a window number is answered: none of them.
inline constexpr int t_NoWindow = 255;
constexpr bool t_IsGraphicWindow(Int n) { return n >= 0 && n < t_GraphicWindows; }
// The side windows with a text view: the pasteboard, the printer, the console.
constexpr bool t_HasTextView(Int n) { return n >= t_PasteboardWindow && n <= t_ConsoleWindow; }

// Alpha first: also the byte order of every 32-bit pixel the terminal makes.
struct t_RGBColor {
  uint8_t Alpha = 255;
  uint8_t Red = 0;
  uint8_t Green = 0;
  uint8_t Blue = 0;
  bool operator==(const t_RGBColor&) const = default;
};

// A frame in points, origin at the bottom left (y grows upwards).
struct PlatformRect {
  double X = 0, Y = 0, Width = 0, Height = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;
  // The alert sound; a platform that is already playing it may skip a call.
  virtual void beep() = 0;
  // Runs the closure on a background thread and returns before it runs.
  virtual void runAsync(std::function<void()> closure) = 0;

  // Runs work on the UI thread and waits for it (directly when already there).
  virtual void runOnUi(const std::function<void()>& work) = 0;
  // Hands work to the UI thread and returns at once.
  virtual void runOnUiLater(std::function<void()> work) = 0;

  // Window 0-12 and the views of the graphic windows 0-7; null when missing.
  virtual t_PlatformRef windowOf(int n) = 0;
  virtual t_PlatformRef viewOf(int n) = 0;
  // The window that holds a view.
  virtual t_PlatformRef windowOfView(t_PlatformRef view) = 0;
  virtual PlatformRect frame(t_PlatformRef window) = 0;
  virtual void setFrame(t_PlatformRef window, PlatformRect frame) = 0;
  virtual void setViewFrame(t_PlatformRef view, PlatformRect frame) = 0;
  // The screen the window is on.
  virtual PlatformRect screenOf(t_PlatformRef window) = 0;
  virtual void setTitle(t_PlatformRef window, const std::string& title) = 0;
  virtual void setTitleBarShown(t_PlatformRef window, bool shown) = 0;
  virtual void setBackground(t_PlatformRef window, t_RGBColor color) = 0;
  // Shows (in front) or hides a window; makeKey also gives it the keyboard.
  virtual void setVisible(t_PlatformRef window, bool visible) = 0;
  virtual void makeKey(t_PlatformRef window) = 0;
  virtual void center(t_PlatformRef window) = 0;

  // The text views of the side windows 8 (pasteboard), 9 (printer) and
  // 10 (console); null when missing.
  virtual t_PlatformRef textViewOf(int n) = 0;
  // Plain text in a fixed-pitch font, no automatic substitutions, empty.
  virtual void prepareTextView(t_PlatformRef textView) = 0;
  virtual void setText(t_PlatformRef textView, const std::string& text) = 0;
  // Adds text at the end of what the text view holds.
  virtual void appendText(t_PlatformRef textView, const std::string& text) = 0;
  // The one-line ruler above the text of side window 9 or 10.
  virtual void setRulerText(int n, const std::string& text) = 0;
  virtual std::string text(t_PlatformRef textView) = 0;
  virtual void textNeedsDisplay(t_PlatformRef textView) = 0;
  // Asks a view to draw itself again, later or at once (before returning).
  virtual void setNeedsDisplay(t_PlatformRef view) = 0;
  virtual void displayNow(t_PlatformRef view) = 0;

  // True once the application quits: its windows and views are gone or
  // going, so a missing one is no fault to report.
  virtual bool closing() { return false; }

  // The application's current main window (null when there is none).
  virtual t_PlatformRef mainWindow() { return nullptr; }
  // Places the scroll view (and, for 9 and 10, the ruler) of side window n
  // inside its window, in window coordinates.
  virtual void setSideWindowLayout(int n, PlatformRect scrollView, PlatformRect ruler) {
    (void)n, (void)scrollView, (void)ruler;
  }
  // Puts a picture on the pasteboard; false where the platform cannot.
  virtual bool setPasteboardImage(const uint8_t* argb, Int width, Int height) {
    (void)argb, (void)width, (void)height;
    return false;
  }

  // The menu bar: the titles of a menu's items in order ("" for a
  // separator), nothing when there is no such menu; and removing an item.
  virtual std::optional<std::vector<std::string>> menuItems(const std::string& menu) = 0;
  virtual void removeMenuItem(const std::string& menu, int index) = 0;

  // The open and save panels, modal, on the UI thread: the chosen path, or ""
  // when cancelled or where the platform has none. fileTypes lists allowed
  // extensions separated by commas (empty: any).
  virtual std::string openPanel(const std::string& title, const std::string& message, const std::string& fileTypes,
                                bool files, bool directories) {
    (void)title, (void)message, (void)fileTypes, (void)files, (void)directories;
    return "";
  }
  virtual std::string savePanel(const std::string& name, const std::string& title, const std::string& message,
                                const std::string& fileTypes) {
    (void)name, (void)title, (void)message, (void)fileTypes;
    return "";
  }

  // The general pasteboard's plain text ("" when it holds none).
  virtual std::string pasteboardText() = 0;
  // Clears the pasteboard and puts plain text on it.
  virtual void setPasteboardText(const std::string& text) = 0;
};

// The platform in use. Calling it before platform_Install is a fault of the
// program's start-up: it says so on standard error and aborts.
Platform& platform_Current();
void platform_Install(Platform* platform);

// The services of the utilities that need the platform.
// Runs the closure on a background thread and returns at once.
void u_RunAsync(std::function<void()> closure);
// The alert sound.
void u_Beep();
