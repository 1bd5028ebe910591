/*
 * Turns a graphic window's graphic block in the video memory into a 32-bit t_Image and drives the
 * views that show it. t_WindowImageInto does the work: it checks the record, reads its geometry
 * once, sizes the caller's array and hands the bytes to t_ConvertPixels. The other image calls
 * wrap it, and t_ViewImageInto adds window 0's VerticalBlank hand-shake around it. Calls that
 * touch views go through platform_Current().runOnUi, and their results leave the lambda through
 * captured locals.
 */
#include "terminal/image.h"

#include <bit>
#include <cstring>
#include <new>
#include <string>

#include "platform/platform.h"
#include "terminal/pixels.h"
#include "terminal/windows.h"
#include "util/clock.h"
#include "util/diag.h"

namespace {

// Decides whether t_ConvertImage has to swap bytes at all.
constexpr bool kLittle = std::endian::native == std::endian::little;
constexpr Int kMaxSide = 8192;  // the largest width and height t_InitWindow accepts

// memcpy keeps the four-byte access valid at any alignment of the pixel array.
inline void store(uint8_t* to, uint32_t word) { std::memcpy(to, &word, 4); }
inline uint32_t load(const uint8_t* from) {
  uint32_t word;
  std::memcpy(&word, from, 4);
  return word;
}

// Null before the window table exists or for a number that is not a graphic window, so callers
// need test only one thing.
t_Window* graphicRecord(uint8_t window) {
  if (!t_MemoryInitDone.load() || !t_IsGraphicWindow(window)) return nullptr;
  return &t_Windows[window];
}

t_PlatformRef viewOnUi(uint8_t window) {
  t_PlatformRef view = nullptr;
  platform_Current().runOnUi([&] { view = t_ViewOf(window); });
  return view;
}

}  // namespace

bool t_WindowImageInto(uint8_t window, t_Image& image, t_PixelOrder order) {
  t_Window* record = graphicRecord(window);
  if (!record) return false;
  t_Window& w = *record;
  if (!w.Initialized) {
    u_Diag("t_WindowImage: Graphic window #" + std::to_string(window) + " not initialized.");
    return false;
  }
  if (!w.Visible) return false;
  const Int t0 = u_Micros();
  // One reading of the fields: the program thread may rewrite the record
  // meanwhile, and a picture that does not fit its block is not made.
  const Int width = w.Width, height = w.Height, depth = w.BitDepth;
  const Int start = w.MemoryStart, end = w.MemoryEnd;
  // Also rejects a block whose recorded end lies past the video memory, so the conversion never
  // reads outside it.
  if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || start < 0 || end >= t_VideoMemorySize ||
      start + t_PictureBytes(depth, width, height) - 1 > end)
    return false;

  try {
    // The uninitialised allocator skips a zero pass, and an array that is already large enough is
    // reused; 640 x 480 asks for 1228800 bytes.
    image.Pixels.resize(static_cast<size_t>(width * height * 4));
  } catch (const std::bad_alloc&) {
    u_Diag("t_WindowImage: Data could not be collected, image could not be created.");
    return false;
  }
  image.Width = width;
  image.Height = height;
  image.Order = order;
  const uint8_t* src = t_memory.load() + start;
  uint8_t* dst = image.Pixels.data();
  // t_FastestPixelCode picks the converter; the image fields are already set when it runs.
  if (!t_ConvertPixels(t_FastestPixelCode(), depth, order, src, dst, width, height)) {
    // Said once per picture rather than once per pixel; the skipped pixels stay clear.
    u_Diag("t_WindowImage: Illegal bit depth.");
    std::memset(dst, 0, image.Pixels.size());
  }
  // The timing fields are written only for a picture that was made.
  w.UpdateDuration = u_Micros() - t0;
  w.UpdateFinished = u_AbsoluteMillis();
  return true;
}

std::optional<t_Image> t_WindowImage(uint8_t window, t_PixelOrder order) {
  t_Image image;
  if (!t_WindowImageInto(window, image, order)) return std::nullopt;
  return image;
}

void t_ConvertImage(t_Image& image, t_PixelOrder order) {
  if (image.Order == order) return;
  image.Order = order;
  // On big-endian machines the word 0xAARRGGBB is stored as bytes alpha, red, green, blue, so only
  // the label changes.
  if constexpr (!kLittle) return;  // both orders are the same bytes there
  uint8_t* p = image.Pixels.data();
  const size_t words = image.Pixels.size() / 4;
  // Reverses each pixel's bytes: alpha, red, green, blue becomes blue, green, red, alpha, the
  // little-endian layout of 0xAARRGGBB, and the same swap turns it back.
  for (size_t i = 0; i < words; ++i) store(p + i * 4, __builtin_bswap32(load(p + i * 4)));
}

std::optional<t_Image> t_WindowPicture(uint8_t window) {
  // The view is looked up on the UI thread; a window without one gives nothing even when it is
  // initialised.
  if (!graphicRecord(window) || !viewOnUi(window)) return std::nullopt;
  return t_WindowImage(window);
}

void t_WindowUpdate(uint8_t window, bool later) {
  if (!t_MemoryInitDone.load()) return;
  if (!t_IsGraphicWindow(window)) {
    u_Diag("t_WindowUpdate: Window is not a graphic window.");
    return;
  }
  Platform& platform = platform_Current();
  bool missing = false;
  platform.runOnUi([&] {
    t_PlatformRef view = t_ViewOf(window);
    if (!view) {
      missing = true;
    } else if (later) {
      platform.setNeedsDisplay(view);
    } else {
      platform.displayNow(view);
    }
  });
  // Reported after runOnUi has returned, outside the UI block.
  if (missing) u_Diag("t_WindowUpdate: Window #" + std::to_string(window) + " view is nil, resource undefined.");
}

Int t_WindowNumberOf(t_PlatformRef platformWindow) {
  if (!platformWindow) return t_NoWindow;
  Platform& platform = platform_Current();
  Int number = t_NoWindow;
  platform.runOnUi([&] {
    // The fixed windows are tried first; the return leaves only the lambda, so number keeps the
    // first match.
    for (int n : {t_PrinterWindow, t_ConsoleWindow, t_PasteboardWindow, t_PreferencesWindow, t_MainWindow}) {
      if (platform.windowOf(n) == platformWindow) {
        number = n;
        return;
      }
    }
    // Graphic windows are matched by their platform window, not by their view.
    for (Int n = 0; n < t_GraphicWindows; ++n) {
      if (t_WindowOf(n) == platformWindow) {
        number = n;
        return;
      }
    }
  });
  return number;
}

bool t_ViewWantsUpdateLayer(uint8_t window) {
  const t_Window* w = graphicRecord(window);
  return w && w->Initialized && w->QuickUpdate;
}

bool t_ViewImageInto(uint8_t window, t_Image& image, t_PixelOrder order) {
  t_Window* w = graphicRecord(window);
  if (!w) return false;
  // Only window 0 keeps the hand-shake with the refresh thread.
  if (window == 0) w->VerticalBlank = false;
  const bool made = t_WindowImageInto(window, image, order);
  // Set back even when no picture was made, so the refresh thread is not left held off.
  if (window == 0) w->VerticalBlank = true;
  return made;
}

std::optional<t_Image> t_ViewImage(uint8_t window, t_PixelOrder order) {
  t_Image image;
  if (!t_ViewImageInto(window, image, order)) return std::nullopt;
  return image;
}
