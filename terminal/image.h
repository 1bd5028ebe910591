#pragma once
// A graphic window's picture: its graphic block converted to 32-bit pixels,
// and the platform-neutral behaviour of the views that show it.
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include "terminal/window.h"
#include "util/types.h"

// Leaves new elements uninitialised: a picture's pixels are all written right
// after the array is made, so zero-filling it first would cost a whole pass.
template <class T>
struct t_UninitializedAllocator : std::allocator<T> {
  using value_type = T;
  template <class U>
  struct rebind {
    using other = t_UninitializedAllocator<U>;
  };
  t_UninitializedAllocator() = default;
  template <class U>
  t_UninitializedAllocator(const t_UninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using t_PixelBytes = std::vector<uint8_t, t_UninitializedAllocator<uint8_t>>;

// How the four bytes of a pixel are laid out. Both are opaque (alpha 255).
enum class t_PixelOrder : uint8_t {
  AlphaFirst,  // bytes alpha, red, green, blue: the terminal's window image
  Native32,    // one native-endian word 0xAARRGGBB (Qt's QImage::Format_RGB32)
};

// Width x Height pixels, rows from the top, Width x 4 bytes per row.
struct t_Image {
  Int Width = 0;
  Int Height = 0;
  t_PixelOrder Order = t_PixelOrder::AlphaFirst;
  t_PixelBytes Pixels;
};

// The window's picture in a freshly allocated array, or nothing: before the
// window table exists, for a window that is not initialised (with its
// diagnostic) and, silently, for one that is not visible. Records the
// conversion's UpdateDuration (microseconds) and UpdateFinished (milliseconds).
std::optional<t_Image> t_WindowImage(uint8_t window, t_PixelOrder order = t_PixelOrder::AlphaFirst);
// The same into an image the caller keeps: its array is reused when it is
// large enough. False, with the image untouched, where t_WindowImage gives nothing.
bool t_WindowImageInto(uint8_t window, t_Image& image, t_PixelOrder order = t_PixelOrder::AlphaFirst);
// Rewrites an image's pixels in the other order (a byte swap per pixel on
// little-endian machines).
void t_ConvertImage(t_Image& image, t_PixelOrder order);

// The window image of a graphic window (0 to 7) that has a view; nothing otherwise.
std::optional<t_Image> t_WindowPicture(uint8_t window);

// Asks window's view to draw again: later (marked as needing display) or at
// once. Runs on the UI thread and waits for it.
void t_WindowUpdate(uint8_t window, bool later);

// The window number of a platform window: 9 printer, 10 console, 8
// pasteboard, 11 preferences, 12 main window, n for the window holding view n,
// 255 for anything else.
Int t_WindowNumberOf(t_PlatformRef platformWindow);

// What the views of windows 0 to 7 do, for the platform layers to call on
// the UI thread.
// Whether the view shows its picture as layer contents (QuickUpdate) rather
// than drawing it: false before the window table exists or when not initialised.
bool t_ViewWantsUpdateLayer(uint8_t window);
// The picture a view shows when it redraws. For window 0, VerticalBlank is
// false while the picture is produced, which keeps the refresh thread from
// asking for the next one meanwhile. Nothing before the window table exists.
std::optional<t_Image> t_ViewImage(uint8_t window, t_PixelOrder order = t_PixelOrder::AlphaFirst);
// The same into a picture the view keeps between redraws (no allocation once
// it is large enough). The Qt views use this with Native32 and wrap the
// array without a copy as a QImage of Format_RGB32, Width x 4 bytes per line.
bool t_ViewImageInto(uint8_t window, t_Image& image, t_PixelOrder order = t_PixelOrder::AlphaFirst);
