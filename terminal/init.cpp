/*
 * Sets up graphic windows in the shared video memory and keeps their blocks packed. Blocks are
 * taken from the top downwards: t_HighMemory marks the highest free byte, placeBlock lowers it,
 * and freeBlocks raises it again after shifting the blocks that sit below the freed ones.
 * t_InitWindow validates size, depth and free space, fills the record, places the graphic block
 * and then the text block directly below it, and finally binds the view found on the UI thread and
 * clears both blocks. The short t_InitWindow derives the pixel size from a named font.
 */
#include "terminal/init.h"

#include <chrono>
#include <cstring>
#include <thread>

#include "files/places.h"
#include "platform/platform.h"
#include "terminal/font.h"
#include "terminal/glyph.h"
#include "terminal/refresh.h"
#include "terminal/windows.h"
#include "util/diag.h"
#include "util/format.h"
#include "util/hex.h"

namespace {

constexpr uint32_t kPlacementMask = 0xFFFFF400;  // clears bits 0-9 and bit 11
constexpr Int kReservedLow = 65536;              // the lowest 64 KiB stay free

// Bytes shown in KiB, used only in diagnostics.
std::string kilobytes(Int bytes) { return u_FormatNumber(U' ', 1, 2, 1, static_cast<double>(bytes) / 1024.0); }

// Inclusive byte range in the video memory.
struct Block {
  Int start, end;
};

// Takes a block of size bytes from the top of the free video memory.
Block placeBlock(Int size) {
  const auto high = static_cast<uint32_t>(t_HighMemory.load());
  // The start is masked down, so a block can span more than size bytes; it always ends at the old
  // high mark. Example: high 0x2FFFF and size 0x10000 give start 0x20000, the block
  // 0x20000..0x2FFFF and t_HighMemory 0x1FFFF.
  const uint32_t start = (high - static_cast<uint32_t>(size) + 1) & kPlacementMask;
  t_HighMemory = static_cast<Int>(start) - 1;
  return {static_cast<Int>(start), static_cast<Int>(high)};
}

// Where a block of size bytes would start, without taking it.
Int blockStartBelow(Int high, Int size) {
  // A negative start is returned as it is: masked as an unsigned word it would become a large
  // positive value and pass the caller's below-zero check.
  const Int unmasked = high - size + 1;
  return unmasked < 0 ? unmasked : static_cast<Int>(static_cast<uint32_t>(unmasked) & kPlacementMask);
}

void moveBlockUp(const std::string& prefix, const char* what, int k, Int start, Int end, Int total) {
  u_Diag(prefix + " moving " + what + " block for win #" + std::to_string(k) + "$" + u_HexLong(start) + "..." +
         u_HexLong(end) + " to" + "$" + u_HexLong(start + total) + "..." + u_HexLong(end + total));
  // Source and destination may overlap, as they do whenever total is smaller than the block.
  t_MoveVideoMemory(start, start + total, end - start + 1);
  // The moved window's pixels now lie elsewhere, so they are marked as changed.
  t_PixelsChanged(static_cast<uint8_t>(k));
}

// Frees a set-up window's blocks and closes the gap: the blocks of every
// window placed below them move up by the freed size.
void freeBlocks(const std::string& prefix, t_Window& window) {
  // Cleared first so that the loop below skips this window's own record.
  window.Initialized = false;
  const Int gStart = window.MemoryStart, gEnd = window.MemoryEnd;
  Int total = gEnd - gStart + 1;
  u_Diag(prefix + " high memory = $" + u_HexLong(gEnd) + ", graphic block size to delete = $" + u_HexLong(total) +
         ".");
  // A negative TextMemoryStart means there is no text block; otherwise its bytes are freed
  // together with the graphic block.
  if (window.TextMemoryStart >= 0) {
    const Int textSize = window.TextMemoryEnd - window.TextMemoryStart + 1;
    u_Diag(prefix + " high memory = $" + u_HexLong(gEnd) + ", text block size to delete = $" + u_HexLong(textSize) +
           ".");
    total += textSize;
  }
  for (int k = 0; k < t_GraphicWindows; ++k) {
    t_Window& other = t_Windows[static_cast<size_t>(k)];
    // Only windows whose graphic block starts below this one's end move; they move up by the whole
    // freed size.
    if (!other.Initialized || other.MemoryStart >= gEnd) continue;
    moveBlockUp(prefix, "graphic", k, other.MemoryStart, other.MemoryEnd, total);
    if (other.TextMemoryStart >= 0) {
      if (other.TextMemoryStart < gEnd) moveBlockUp(prefix, "text", k, other.TextMemoryStart, other.TextMemoryEnd, total);
      other.TextMemoryStart += total;
      other.TextMemoryEnd += total;
    }
    other.MemoryStart += total;
    other.MemoryEnd += total;
  }
  // The freed bytes return to the top of the free area.
  t_HighMemory += total;
}

void clearBlocks(const t_Window& w) {
  uint8_t* video = t_memory.load();
  const Int graphicSize = w.MemoryEnd - w.MemoryStart + 1;
  uint8_t* graphic = video + w.MemoryStart;
  t_FreshVideoMemory(w.MemoryStart, graphicSize);
  // Each four-byte pixel is cleared to a first byte of 255 and three zero bytes; every other depth
  // is cleared to zero bytes.
  if (w.BitDepth == 32) {
    for (Int i = 0; i + 3 < graphicSize; i += 4) {
      graphic[i] = 255;
      graphic[i + 1] = graphic[i + 2] = graphic[i + 3] = 0;
    }
  } else {
    std::memset(graphic, 0, static_cast<size_t>(graphicSize));
  }
  // The window number is the record's position in t_Windows.
  t_PixelsChanged(static_cast<uint8_t>(&w - t_Windows.data()));
  if (w.TextMemoryStart < 0) return;
  const auto cells = static_cast<size_t>(w.TextWidth * w.TextHeight);
  // The character plane gets spaces and the colour plane the current TextColor, one byte per cell
  // in each.
  std::memset(video + w.TextMemoryStart, ' ', cells);
  std::memset(video + t_ColorPlane(w), w.TextColor, cells);
}

std::string windowTitle(bool textBlock) {
  std::string title = f_ProgramName();
  // Only a name ending in ".app", in any case, is shortened, and "-Grafik" is added only then and
  // only for a window without a text block.
  if (title.size() >= 4) {
    std::string ending = title.substr(title.size() - 4);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".app") {
      title.resize(title.size() - 4);
      if (!textBlock) title += "-Grafik";
    }
  }
  return title;
}

}  // namespace

Int t_GraphicBlockSize(Int width, Int height, Int bitDepth) {
  switch (bitDepth) {
    // Example: 640 x 480 is 38400 bytes at 1 bit, 153600 at 4 bits and 1228800 at 32 bits.
    case 1: return width * height / 8;
    case 4: return width * height / 2;
    case 8: case 16: case 24: case 32: return height * bitDepth * width / 8;
    // Zero is the unsupported-depth answer that t_InitWindow tests for.
    default: return 0;
  }
}

void t_MoveVideoMemory(Int source, Int destination, Int count) {
  if (count < 1) return;
  uint8_t* video = t_memory.load();
  std::memmove(video + destination, video + source, static_cast<size_t>(count));
}

void t_InitWindow(uint8_t window, Int bitDepth, Int columns, Int lines, Int border, const std::string& fontName) {
  t_WaitForTerminal();
  const t_Font font = t_LoadFontResource(fontName);
  if (font.Data.empty()) {
    u_Diag("t_InitWindow: Font '" + fontName + "' not found.");
    return;
  }
  // The pixel size is cells times glyph size, e.g. 80 columns of an 8-pixel-wide font give 640;
  // border serves as both border width and border height.
  t_InitWindow(window, bitDepth, true, font.Width * columns, font.Height * lines, border, border, font, true);
}

void t_InitWindow(uint8_t window, Int bitDepth, bool autoUpdate, Int width, Int height, Int borderWidth,
                  Int borderHeight, const t_Font& font, bool titleVisible) {
  if (!t_IsGraphicWindow(window)) {
    u_Diag("t_InitWindow: Window is not a graphic window.");
    return;
  }
  t_ReleasePixels(window);  // what was held is drawn in the old layout
  const std::string prefix = "t_InitWindow: GraphicWindow #" + std::to_string(window);
  u_Diag(prefix + " Start.");
  t_WaitForTerminal();
  // The first window set up becomes the default window.
  if (t_DefaultWindow.load() == t_NoWindow) t_DefaultWindow = window;
  if (!t_AutoUpdateRunning.load()) t_StartWindowAutoUpdate();
  t_Window& w = t_Windows[window];
  // A window set up again gives up its old blocks here, before any of the checks below can return.
  if (w.Initialized) freeBlocks(prefix, w);

  // Sizes out of range are replaced rather than rejected: 1280 wide, 800 high.
  if (width < 32 || width > 8192) {
    u_Diag(prefix + " cannot display " + std::to_string(width) + " horizontal pixel.");
    width = 1280;
  }
  if (height < 32 || height > 8192) {
    u_Diag(prefix + " cannot display " + std::to_string(height) + " vertical pixel.");
    height = 800;
  }
  // Probes the depth with an 8 x 8 block, which has a non-zero size for each supported depth.
  if (t_GraphicBlockSize(8, 8, bitDepth) == 0) {
    u_Diag(prefix + " unsupported " + std::to_string(bitDepth) + " bit depth.");
    return;
  }
  if (bitDepth == 1 && width % 8 != 0) {
    u_Diag(prefix + " width with 1 bit depth must be a multiple of 8.");
    width = (width + 7) / 8 * 8;
  }
  if (bitDepth == 4 && width % 4 != 0) {
    u_Diag(prefix + " width with 4 bit depth must be a multiple of 4.");
    width = (width + 1) / 4 * 4;
  }
  const Int graphicSize = t_GraphicBlockSize(width, height, bitDepth);
  // Free means the bytes between the reserved low 64 KiB and the high mark.
  const Int free = t_HighMemory.load() - kReservedLow;
  if (graphicSize > free) {
    u_Diag(prefix + " has not enough graphic-video-memory (" + std::to_string(free / 1024) + "K available).");
    u_Diag("t_InitWindow: Displaying " + std::to_string(width) + " x " + std::to_string(height) + " pixel x " +
           std::to_string(bitDepth) + " bit needs " + kilobytes(graphicSize) + "K video-memory.");
    return;
  }
  if (!titleVisible) {
    t_WindowTitleVisible(window, false);
    u_Diag(prefix + " title will be invisible.");
  }
  // A negative border takes what the screen leaves beside the picture.
  if (borderWidth < 0) borderWidth = t_WindowPos(window, t_PosScreenWidth) - width;
  if (borderHeight < 0) borderHeight = t_WindowPos(window, t_PosScreenHeight) - height;

  Int columns = -1, lines = -1, textSize = 0;
  if (!font.Data.empty()) {
    // Only whole cells count; a zero glyph size gives zero cells and so no text block.
    columns = font.Width ? width / font.Width : 0;
    lines = font.Height ? height / font.Height : 0;
    // Two bytes per cell: one in the character plane, one in the colour plane.
    textSize = columns * lines * 2;
  }
  // Each block is checked against the space free before either is placed;
  // the text block must also fit below the graphic block, never below 0.
  const Int graphicStart = blockStartBelow(t_HighMemory.load(), graphicSize);
  // The text block's start is worked out below graphicStart - 1, where placeBlock will put it once
  // the graphic block is taken.
  if (textSize > free || (textSize > 0 && blockStartBelow(graphicStart - 1, textSize) < 0)) {
    // The space reported is that of whichever limit was exceeded.
    const Int left = textSize > free ? free : std::max<Int>(graphicStart - 1 - kReservedLow, 0);
    u_Diag(prefix + " has not enough text-video-memory (" + std::to_string(left / 1024) + "K available).");
    u_Diag("t_InitWindow: Displaying " + std::to_string(columns) + " x " + std::to_string(lines) +
           " characters needs " + kilobytes(textSize) + "K text-video-memory.");
    return;
  }

  w.UpdateStarted = 0;
  w.UpdateFinished = 0;
  w.VerticalBlank = true;
  w.IgnoreEvents = false;
  w.RefreshRate = 30;
  w.AutoUpdate = autoUpdate;
  w.QuickUpdate = true;
  w.ScrollLock = false;
  w.BitDepth = bitDepth;
  w.Width = width;
  w.Height = height;
  w.BorderWidth = borderWidth;
  w.BorderHeight = borderHeight;
  w.TitleHeight = titleVisible ? t_TitleBarHeight.load() : 0;
  w.RGBColor = t_PaletteColor(0);
  w.RGBColorBorder = t_PaletteColor(5);
  w.DrawingMode = 0;
  w.PositionX = 0;
  w.PositionY = 0;

  // The graphic block is placed first, so the text block lands directly below it.
  const Block graphic = placeBlock(graphicSize);
  w.MemoryStart = graphic.start;
  w.MemoryEnd = graphic.end;
  u_Diag(prefix + " = " + std::to_string(width) + " x " + std::to_string(height) + " pixel x " +
         std::to_string(bitDepth) + " bit = " + kilobytes(graphicSize) + "K video-memory = $" +
         u_HexLong(graphic.start) + ".");

  w.TextWidth = columns;
  w.TextHeight = lines;
  w.TextFirstColumn = 1;
  w.TextLastColumn = columns;
  w.TextFirstLine = 1;
  w.TextLastLine = lines;
  w.TextHpos = 1;
  w.TextVpos = 1;
  // Ink nibble 0xC and paper nibble 0, the split that the escape Ink and Paper commands use.
  w.TextColor = 0xC0;
  w.LoResOffsetX = 0;
  w.LoResOffsetY = 0;
  w.LoResMode = 0;
  if (textSize == 0) {
    // -1 in both text bounds marks a window without text block, which freeBlocks and clearBlocks
    // test.
    w.TextMemoryStart = -1;
    w.TextMemoryEnd = -1;
  } else {
    const Block text = placeBlock(textSize);
    w.TextMemoryStart = text.start;
    w.TextMemoryEnd = text.end;
  }

  t_PlatformRef view = nullptr;
  t_PlatformRef platformWindow = nullptr;
  // Both handles are fetched on the UI thread; runOnUi returns once the lambda has run.
  platform_Current().runOnUi([&] {
    view = t_ViewOf(window);
    platformWindow = view ? platform_Current().windowOfView(view) : nullptr;
  });
  if (!view) {
    w.Initialized = false;
    w.Font = t_Font{};
    u_Diag(prefix + " could not be initialized, resource undefined.");
  } else {
    w.View = view;
    w.Window = platformWindow;
    w.Font = font;
    w.Initialized = true;
    // Cleared only after Initialized is set and the record holds the new bounds.
    clearBlocks(w);
    t_WindowTitle(window, windowTitle(w.TextMemoryStart >= 0));
    t_WindowSize(window, -1, -1, width, height);
    t_ColorBorder(window, 5);
  }
  u_Diag(prefix + " End.");
}
