#include "sidewindows/printer.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "files/file_access.h"
#include "platform/platform.h"
#include "selector/selector.h"
#include "terminal/background.h"
#include "terminal/windows.h"
#include "util/clock.h"
#include "util/diag.h"
#include "util/services.h"
#include "util/text.h"
#include "util/threads.h"

std::mutex p_PrinterLock;
Bytes& p_PrinterBuffer = *new Bytes;
bool p_PrinterChanged = false;
std::atomic<Int> p_PrinterLastUpdate{0};
std::atomic<bool> p_PrinterRunning{false};

namespace {

constexpr Int kRulerColumns = 160;
constexpr const char* kMissing = ": Virtual printer window is nil, resource undefined.";

// What the page shows, under p_PrinterLock: the first shownBytes of the
// buffer, and whether they were UTF-8 (shown as they are); after the oldest
// bytes went (shownIsHead false), the page must be made anew. A clearing
// starts a new generation, so that an update made from the old buffer
// never lands on the cleared page.
size_t shownBytes = 0;
bool shownAsUtf8 = true;
bool shownIsHead = true;
std::atomic<uint64_t> generation{0};

// p_Print and stopping wake the update process that waits for them. Never
// destroyed: nothing stops the update process before the process ends.
std::mutex& wakeLock = *new std::mutex;
std::condition_variable& wake = *new std::condition_variable;
bool printed = false;  // under wakeLock

void wakeUpdates() {
  {
    std::lock_guard<std::mutex> hold(wakeLock);
    printed = true;
  }
  wake.notify_all();
}

// Until the next update is due: printed text waits for the end of the
// interval since the last update, an idle printer for the next p_Print.
void waitForWork() {
  bool changed = false;
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    changed = p_PrinterChanged;
  }
  if (changed) {
    u_SleepMillis(std::max<Int>(1, p_PrinterUpdateInterval - (u_AbsoluteMillis() - p_PrinterLastUpdate.load())));
    return;
  }
  std::unique_lock<std::mutex> hold(wakeLock);
  wake.wait_for(hold, std::chrono::seconds(1), [] { return printed || !p_PrinterRunning.load(); });
  printed = false;
}

t_BackgroundLoop& updateLoop() {
  static t_BackgroundLoop loop(p_PrinterRunning);
  return loop;
}

// The printer's text view, or its "nil" line for the operation.
t_PlatformRef printerView(const char* operation) {
  t_PlatformRef view = t_TextViewOf(t_PrinterWindow);
  if (!view) u_Diag(std::string(operation) + kMissing);
  return view;
}

// Under p_PrinterLock. Beyond the bound the buffer keeps three quarters of
// it, from the start of a line where one starts soon after the cut, else
// from the start of a character. Dropping a quarter at once spreads the cost
// of moving the rest over much printing.
void keepWithinBound() {
  constexpr size_t kLineSearch = 4096;
  Bytes& buffer = p_PrinterBuffer;
  if (buffer.size() <= p_PrinterMaxBytes) return;
  size_t cut = buffer.size() - p_PrinterMaxBytes / 4 * 3;
  // From the byte before the cut: a line end there keeps the cut where it is.
  const auto from = buffer.begin() + static_cast<std::ptrdiff_t>(cut - 1);
  const auto searched = from + static_cast<std::ptrdiff_t>(std::min(kLineSearch, buffer.size() - cut + 1));
  const auto lineEnd = std::find_if(from, searched, [](uint8_t b) { return b == '\n' || b == '\r'; });
  if (lineEnd != searched) {
    cut = static_cast<size_t>(lineEnd - buffer.begin()) + 1;
    if (*lineEnd == '\r' && cut < buffer.size() && buffer[cut] == '\n') ++cut;
  } else {
    while (cut < buffer.size() && (buffer[cut] & 0xC0) == 0x80) ++cut;
  }
  buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(cut));
  shownIsHead = false;
}

void runProcess(const std::function<void()>& started) {
  u_Diag("p_PrinterAutoUpdateProcess: Start as thread #" + std::to_string(t_ThreadNumber()));
  if (t_ThreadNumber() >= 3) t_NameThread("p_PrinterAutoUpdate");
  p_PrinterRunning = true;
  if (started) started();
  while (p_PrinterRunning.load()) {
    p_PrinterUpdateStep();
    waitForWork();
  }
  p_PrinterRunning = false;
  u_Diag("p_PrinterAutoUpdateProcess: End.");
}

}  // namespace

void p_SetRuler(const std::string& text) {
  if (!printerView("p_SetRuler")) return;
  platform_Current().setRulerText(t_PrinterWindow, text);
}

void p_SetPrinter(const std::string& text) {
  t_PlatformRef view = printerView("p_SetPrinter");
  if (!view) return;
  Platform& platform = platform_Current();
  platform.runOnUi([&] {
    platform.setText(view, text);
    platform.textNeedsDisplay(view);
  });
}

void p_InitPrinter() {
  t_PlatformRef view = printerView("p_InitPrinter");
  if (!view) return;
  p_SetRuler(u_Ruler(kRulerColumns, false, true));
  platform_Current().prepareTextView(view);
  p_ClearPrinter();
  p_StartPrinterAutoUpdate();
}

bool p_ClearPrinter() {
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    p_PrinterBuffer.clear();
    shownBytes = 0;
    shownAsUtf8 = true;
    shownIsHead = true;
    generation.fetch_add(1);
  }
  t_PlatformRef view = t_TextViewOf(t_PrinterWindow);
  if (!view) return false;
  Platform& platform = platform_Current();
  platform.runOnUi([&] {
    platform.setText(view, "");
    platform.textNeedsDisplay(view);
  });
  return true;
}

void p_StartPrinterAutoUpdate() { updateLoop().start(runProcess); }

void p_Print(const Bytes& bytes) {
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    p_PrinterBuffer.insert(p_PrinterBuffer.end(), bytes.begin(), bytes.end());
    keepWithinBound();
    p_PrinterChanged = true;
  }
  wakeUpdates();
}

std::string p_PrinterPageText() {
  std::string page;
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    page = u_BytesToText(p_PrinterBuffer);
  }
  std::string text;
  text.reserve(page.size());
  for (size_t i = 0; i < page.size(); ++i) {
    if (page[i] != '\r') {
      text += page[i];
    } else if (i + 1 == page.size() || page[i + 1] != '\n') {
      text += '\n';
    }
  }
  return text;
}

p_PageSave p_SavePrinterPage() {
  p_PageSave saved;
  saved.Path = f_SavePanel("Drucker.txt", "Drucker sichern", "Die Seite des Druckers als Textdatei sichern.", "txt");
  if (!saved.Path.empty()) saved.Code = setstringtofile(saved.Path, p_PrinterPageText());
  return saved;
}

bool p_PrinterUpdateStep() {
  std::string text;
  bool append = false;
  uint64_t made = 0;
  {
    std::lock_guard<std::mutex> hold(p_PrinterLock);
    if (!p_PrinterChanged || u_AbsoluteMillis() - p_PrinterLastUpdate.load() < p_PrinterUpdateInterval) return false;
    p_PrinterChanged = false;
    made = generation.load();
    const size_t total = p_PrinterBuffer.size();
    // The page is the whole buffer as text. Where the buffer only grew and
    // stays UTF-8, that is the page as it is plus the new bytes: only those
    // are handed over, so a long page is not made again on every update.
    append = shownIsHead && shownAsUtf8 && shownBytes <= total &&
             u_IsUtf8(p_PrinterBuffer.data() + shownBytes, total - shownBytes);
    if (append) {
      text.assign(p_PrinterBuffer.begin() + static_cast<std::ptrdiff_t>(shownBytes), p_PrinterBuffer.end());
    } else {
      text = u_BytesToText(p_PrinterBuffer);
      shownAsUtf8 = u_IsUtf8(p_PrinterBuffer.data(), total);
      shownIsHead = true;
    }
    shownBytes = total;
  }
  t_PlatformRef view = printerView("p_SetPrinter");
  if (view) {
    Platform& platform = platform_Current();
    platform.runOnUi([&] {
      if (generation.load() != made) return;  // cleared meanwhile
      append ? platform.appendText(view, text) : platform.setText(view, text);
      platform.textNeedsDisplay(view);
    });
  }
  p_PrinterLastUpdate = u_AbsoluteMillis();
  return true;
}

void p_PrinterAutoUpdateProcess() { runProcess({}); }

bool p_StopPrinter(Int timeoutMillis) {
  p_PrinterRunning = false;
  wakeUpdates();
  return updateLoop().stop(timeoutMillis);
}
