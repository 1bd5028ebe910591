/*
 * Answers questions about, and changes, the platform windows behind terminal window numbers: their
 * frames, titles, visibility, focus and centring. A graphic window (t_IsGraphicWindow) reaches its
 * platform window through its view. Once t_MemoryInitDone is set, its sizes come from its record,
 * with borders and title height added to the image size; other windows use the platform frame as
 * it is. Platform calls run through runOnUi, with locals captured by reference, except the title,
 * which is queued with runOnUiLater. t_QuitProgram prints a closing line in the window and then
 * ends the calling thread.
 */
#include "terminal/windows.h"

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "platform/platform.h"
#include "terminal/image.h"
#include "terminal/output.h"
#include "terminal/scroll.h"
#include "util/diag.h"
#include "util/services.h"

namespace {

bool graphic(Int n) { return t_IsGraphicWindow(n); }

// Unchecked index: every call in this file comes after a graphic(n) test.
t_Window& recordOf(Int n) { return t_Windows[static_cast<size_t>(n)]; }

// The window or its "Window does not exist." line.
t_PlatformRef existing(const char* name, Int n) {
  t_PlatformRef window = t_WindowOf(n);
  if (!window) u_Diag(std::string(name) + ": Window does not exist.");
  return window;
}

// Rounds toward zero, so 12.7 gives 12 and -0.5 gives 0.
Int truncated(double v) { return static_cast<Int>(std::trunc(v)); }

}  // namespace

t_PlatformRef t_WindowOf(Int n) {
  // Any number outside 0 to t_WindowCount - 1 answers null.
  if (n < 0 || n >= t_WindowCount) return nullptr;
  if (graphic(n)) return platform_Current().windowOfView(t_ViewOf(n));
  return platform_Current().windowOf(static_cast<int>(n));
}

t_PlatformRef t_ViewOf(Int n) { return graphic(n) ? platform_Current().viewOf(static_cast<int>(n)) : nullptr; }

Int t_WindowPos(Int n, Int selector) {
  t_PlatformRef window = existing("t_WindowPos", n);
  if (!window) return 0;
  Int answer = 0;
  platform_Current().runOnUi([&] {
    Platform& platform = platform_Current();
    const PlatformRect frame = platform.frame(window);
    const PlatformRect screen = platform.screenOf(window);
    // Until the table exists, a graphic window falls back to the platform frame and the shared
    // title-bar height, with no borders.
    const bool fromRecord = graphic(n) && t_MemoryInitDone.load();
    double width = frame.Width, height = frame.Height;
    double title = static_cast<double>(t_TitleBarHeight.load()), borderW = 0, borderH = 0;
    if (fromRecord) {
      const t_Window& w = recordOf(n);
      borderW = static_cast<double>(w.BorderWidth);
      borderH = static_cast<double>(w.BorderHeight);
      title = static_cast<double>(w.TitleHeight);
      // For example, a 640 by 400 image with 4-pixel borders and a 20-pixel title gives a frame
      // 648 wide and 428 high.
      width = static_cast<double>(w.Width) + 2 * borderW;
      height = static_cast<double>(w.Height) + 2 * borderH + title;
    }
    // Selectors up to t_PosTextHeight index the eight-entry tables below; a negative selector
    // answers 0.
    if (selector <= t_PosTextHeight) {
      if (graphic(n)) {
        // Before the table exists, a graphic window answers 0 for the text selectors.
        if (!fromRecord) return;
        const t_Window& w = recordOf(n);
        const Int text[8] = {w.TextFirstColumn, w.TextFirstLine, w.TextLastColumn, w.TextLastLine,
                             w.TextLastColumn - w.TextFirstColumn + 1, w.TextLastLine - w.TextFirstLine + 1,
                             w.TextWidth, w.TextHeight};
        answer = selector >= 0 ? text[selector] : 0;
        return;
      }
      const double side[8] = {0, 0, width - 1, height - 1, width, height, width, height};
      answer = selector >= 0 ? truncated(side[selector]) : 0;
      return;
    }
    switch (selector) {
      case t_PosImageWidth: answer = truncated(width - 2 * borderW); break;
      case t_PosImageHeight: answer = truncated(height - title - 2 * borderH); break;
      case t_PosFrameWidth: answer = truncated(width); break;
      case t_PosHeightBelowTitle: answer = truncated(height - title); break;
      case t_PosFrameHeight: answer = truncated(height); break;
      case t_PosFrameX: answer = truncated(frame.X); break;
      // Screen height less the frame's Y and height: for example, 900 - 100 - 428 gives 372.
      case t_PosFromScreenTop: answer = truncated(screen.Height - frame.Y - height); break;
      case t_PosScreenWidth: answer = truncated(screen.Width); break;
      case t_PosScreenHeight: answer = truncated(screen.Height); break;
      case t_PosTitleHeight: answer = truncated(title); break;
      // Only graphic windows have borders; every other window answers 0.
      case t_PosBorderWidth: answer = graphic(n) ? truncated(borderW) : 0; break;
      case t_PosBorderHeight: answer = graphic(n) ? truncated(borderH) : 0; break;
      case t_PosFrameY: answer = truncated(frame.Y); break;
      default: answer = 0;
    }
  });
  return answer;
}

void t_WindowSize(Int n, Int x, Int y, Int width, Int height) {
  t_PlatformRef window = existing("t_WindowSize", n);
  if (!window) return;
  // A value of -1 keeps the present one. Each is read through its own t_WindowPos call, so width
  // and height are image sizes without borders or title.
  if (x == -1) x = t_WindowPos(n, t_PosFrameX);
  if (y == -1) y = t_WindowPos(n, t_PosFrameY);
  if (width == -1) width = t_WindowPos(n, t_PosImageWidth);
  if (height == -1) height = t_WindowPos(n, t_PosImageHeight);
  if (graphic(n)) {
    // A graphic window whose record is not yet initialized is left unchanged, with a diagnostic
    // line.
    if (!t_MemoryInitDone.load() || !recordOf(n).Initialized) {
      u_Diag("t_WindowSize: Window #" + std::to_string(n) + " not initialized.");
      return;
    }
    const t_Window& w = recordOf(n);
    const auto bw = static_cast<double>(w.BorderWidth), bh = static_cast<double>(w.BorderHeight);
    platform_Current().runOnUi([&] {
      platform_Current().setFrame(window, {static_cast<double>(x), static_cast<double>(y),
                                       static_cast<double>(width) + 2 * bw,
                                       static_cast<double>(height) + 2 * bh + static_cast<double>(w.TitleHeight)});
      // The view sits inside the borders at (bw, bh) and has the image size.
      platform_Current().setViewFrame(t_ViewOf(n), {bw, bh, static_cast<double>(width), static_cast<double>(height)});
    });
    return;
  }
  // Other windows: the width is used as given, and the shared title-bar height is added to the
  // height.
  platform_Current().runOnUi([&] {
    platform_Current().setFrame(window, {static_cast<double>(x), static_cast<double>(y), static_cast<double>(width),
                                     static_cast<double>(height + t_TitleBarHeight.load())});
  });
}

void t_WindowTitle(Int n, const std::string& title) {
  t_PlatformRef window = existing("t_WindowTitle", n);
  if (!window) return;
  // Queued rather than waited for, so window and title are captured by value.
  platform_Current().runOnUiLater([window, title] { platform_Current().setTitle(window, title); });
}

void t_WindowTitleVisible(Int n, bool visible) {
  t_PlatformRef window = existing("t_WindowTitleVisible", n);
  if (!window) return;
  // The record's title height follows the title bar, so t_WindowPos and t_WindowSize count the
  // title only while it is shown.
  if (graphic(n) && t_MemoryInitDone.load()) recordOf(n).TitleHeight = visible ? t_TitleBarHeight.load() : 0;
  platform_Current().runOnUi([&] { platform_Current().setTitleBarShown(window, visible); });
}

t_PlatformRef t_TextViewOf(Int n) { return platform_Current().textViewOf(static_cast<int>(n)); }

void t_WindowVisible(Int n, bool visible) {
  t_PlatformRef window = existing("t_WindowVisible", n);
  if (!window) return;
  Platform& platform = platform_Current();
  if (t_HasTextView(n)) {
    static constexpr const char* kMissing[3] = {
        "t_WindowVisible: Pasteboard window is nil, resource undefined.",
        "t_WindowVisible: Virtual printer window is nil, resource undefined.",
        "t_WindowVisible: System console window is nil, resource undefined."};
    t_PlatformRef textView = t_TextViewOf(n);
    if (!textView) {
      // The message is picked by n - t_PasteboardWindow, so the text-view windows must be
      // t_PasteboardWindow and the two numbers after it.
      u_Diag(kMissing[n - t_PasteboardWindow]);
      u_Beep();
      return;
    }
    platform.runOnUi([&] {
      if (!visible) {
        platform.setVisible(window, false);
        return;
      }
      // The pasteboard window reloads the pasteboard text each time it is shown.
      if (n == t_PasteboardWindow) platform.setText(textView, platform.pasteboardText());
      platform.setVisible(window, true);
      platform.textNeedsDisplay(textView);
    });
    return;
  }
  platform.runOnUi([&] { platform.setVisible(window, visible); });
  // The record follows the platform window. Hiding the window resets UpdateDuration, and the count
  // is moved so that the refresh side makes a new picture.
  if (graphic(n) && t_MemoryInitDone.load()) {
    t_Window& w = recordOf(n);
    w.Visible = visible;
    if (!visible) w.UpdateDuration = 0;
    t_PixelsChanged(static_cast<uint8_t>(n));
  }
}

void t_WindowFront(Int n) {
  t_PlatformRef window = existing("t_WindowFront", n);
  if (!window) return;
  // Goes through t_WindowVisible, so a graphic window's record is marked visible before the window
  // becomes key.
  t_WindowVisible(n, true);
  platform_Current().runOnUi([&] { platform_Current().makeKey(window); });
}

void t_WindowCenter(Int n) {
  t_PlatformRef window = existing("t_WindowCenter", n);
  if (!window) return;
  platform_Current().runOnUi([&] { platform_Current().center(window); });
}

void t_QuitProgram(uint8_t window) {
  u_Diag("t_QuitProgram: Quitting current thread", false);
  if (t_WindowOf(window)) {
    // Resets the window's text state (whole area, cursor at the end in column 1, display mode 0,
    // normal text, colour 1) before the closing line is printed.
    t_FullArea(window);
    t_CursorEnd(window);
    t_Htab(window, 1);
    t_DisplayMode(window, 0);
    t_Normal(window);
    t_Color(window, 1);
    t_Print(window, std::string("(Programm Ende)"));
    t_WindowUpdate(window, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    u_Diag(" with message in window #" + std::to_string(window), false);
  }
  u_Diag(".");
  // Ends only the calling thread and never returns.
  pthread_exit(nullptr);
}
