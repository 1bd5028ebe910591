#include "terminal/window.h"

#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "memory/mmu.h"
#include "platform/platform.h"
#include "terminal/check.h"
#include "util/diag.h"
#include "util/threads.h"

std::array<t_Window, 8>& t_Windows = *new std::array<t_Window, 8>;
std::atomic<bool> t_MemoryInitStarted{false};
std::atomic<bool> t_MemoryInitDone{false};
std::atomic<uint8_t> t_DefaultWindow{t_NoWindow};
std::atomic<bool> t_AutoUpdateRunning{false};
std::atomic<Int> t_HighMemory{0xFFFFFF};
std::atomic<Int> t_TitleBarHeight{0};
std::atomic<uint8_t*> t_memory{nullptr};

namespace {

// The video memory, every byte 0xFF, without writing 16 MiB at start-up: one
// small block of 0xFF in a memory file, mapped privately over and over, so
// that every page reads 0xFF from the same few pages and gets a page of its
// own only when it is first written. Null when the kernel refuses; then the
// bytes are filled the plain way. The area starts on a large-page boundary,
// so that a window's block can be given large pages (t_FreshVideoMemory).
constexpr size_t kLargePage = 2 * 1024 * 1024;
bool videoIsMapped = false;

uint8_t* mapFilledVideoMemory() {
  constexpr size_t kBlock = 64 * 1024;
  const auto size = static_cast<size_t>(t_VideoMemorySize);
  const size_t mapped = (size + kBlock - 1) / kBlock * kBlock;
  const int fd = memfd_create("quorvel-video", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  std::vector<uint8_t> filled(kBlock, 0xFF);
  bool ready = ::write(fd, filled.data(), kBlock) == static_cast<ssize_t>(kBlock);
  void* reserved = ready ? mmap(nullptr, mapped + kLargePage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                                -1, 0)
                         : MAP_FAILED;
  ready = reserved != MAP_FAILED;
  auto* area = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(reserved) + kLargePage - 1) &
                                          ~static_cast<uintptr_t>(kLargePage - 1));
  for (size_t at = 0; ready && at < mapped; at += kBlock)
    ready = mmap(area + at, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_FIXED, fd, 0) != MAP_FAILED;
  ::close(fd);  // the mappings keep the file
  if (!ready && reserved != MAP_FAILED) munmap(reserved, mapped + kLargePage);
  videoIsMapped = ready;
  return ready ? area : nullptr;
}

std::array<std::atomic<uint64_t>, 8> pixelChanges{};
std::atomic<bool> refreshWaits{false};
bool refreshWoken = false;  // under refreshLock
// Never destroyed, as the window table: the refresh thread may still wait.
std::mutex& refreshLock = *new std::mutex;
std::condition_variable& refreshWake = *new std::condition_variable;

// After a count moved. Only a refresh thread that sleeps for want of changes
// needs waking; it says so before it looks at the counts, so one of the two
// sees the other.
void wakeWaitingRefresh() {
  if (refreshWaits.load()) {
    std::lock_guard<std::mutex> hold(refreshLock);
    refreshWake.notify_all();
  }
}

}  // namespace

void t_CreateWindowTable() {
  static std::once_flag created;
  std::call_once(created, [] {
    uint8_t* video = mapFilledVideoMemory();  // lives as long as the process
    if (!video) {
      video = new uint8_t[t_VideoMemorySize];
      std::memset(video, 0xFF, t_VideoMemorySize);
    }
    t_memory.store(video, std::memory_order_release);
    mmu_ConnectTerminalMemory(video, wakeWaitingRefresh);  // the t_memory pages of the memory map show it from now on
    t_HighMemory = 0xFFFFFF;
    for (auto& window : t_Windows) window = t_Window{};
  });
}

void t_FreshVideoMemory(Int offset, Int size) {
  uint8_t* video = t_memory.load();
  if (!videoIsMapped || !video || offset < 0 || size <= 0 || offset + size > t_VideoMemorySize) return;
  const auto pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto first = (reinterpret_cast<uintptr_t>(video + offset) + pageSize - 1) & ~(pageSize - 1);
  const auto last = reinterpret_cast<uintptr_t>(video + offset + size) & ~(pageSize - 1);
  if (last <= first) return;
  void* fresh = reinterpret_cast<void*>(first);
  if (mmap(fresh, last - first, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
    return;
  madvise(fresh, last - first, MADV_HUGEPAGE);
}

void t_PixelsChanged(uint8_t window) {
  if (!t_IsGraphicWindow(window)) return;
  pixelChanges[window].fetch_add(1);
  wakeWaitingRefresh();
}

uint64_t t_PixelChanges(uint8_t window) {
  return t_IsGraphicWindow(window) ? pixelChanges[window].load() + mmu_TerminalWrites() : 0;
}

uint64_t t_AllPixelChanges() {
  uint64_t sum = mmu_TerminalWrites();
  for (const auto& count : pixelChanges) sum += count.load();
  return sum;
}

void t_WaitForPixelChanges(uint64_t seen, Int timeoutMillis) {
  std::unique_lock<std::mutex> hold(refreshLock);
  refreshWaits = true;
  refreshWake.wait_for(hold, std::chrono::milliseconds(timeoutMillis),
                       [&] { return refreshWoken || t_AllPixelChanges() != seen; });
  refreshWaits = false;
  refreshWoken = false;
}

void t_WakeRefresh() {
  std::lock_guard<std::mutex> hold(refreshLock);
  refreshWoken = true;
  refreshWake.notify_all();
}

std::function<void()> t_MenuSetUp;

void t_InitMemory() {
  if (t_MemoryInitStarted.exchange(true)) return;
  u_Diag("t_InitMemory: Start.");
  if (t_ThreadNumber() == 2) t_NameThread("Main Program");
  t_CreateWindowTable();
  if (t_MenuSetUp) t_MenuSetUp();
  t_MemoryInitDone.store(true, std::memory_order_release);
  u_Diag("t_InitMemory: End.");
}

void t_WaitForTerminal() {
  if (!t_MemoryInitStarted.load()) t_InitMemory();
  while (!t_MemoryInitDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

const uint8_t t_PaletteRed[16] = {0x00, 0xFF, 0x00, 0xFF, 0x00, 0x54, 0x00, 0x00,
                                  0x80, 0xFF, 0xA8, 0xFF, 0x00, 0xFF, 0x00, 0xFF};
const uint8_t t_PaletteGreen[16] = {0x00, 0x00, 0x00, 0x00, 0x80, 0x54, 0x00, 0x80,
                                    0x40, 0x80, 0xA8, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
const uint8_t t_PaletteBlue[16] = {0x00, 0x00, 0x80, 0xFF, 0x00, 0x54, 0xFF, 0xFF,
                                   0x00, 0x00, 0xA8, 0x80, 0x00, 0x00, 0xFF, 0xFF};

t_RGBColor t_PaletteColor(Int index) {
  if (index < 0 || index >= 16) return {255, 0, 0, 0};
  const auto i = static_cast<size_t>(index);
  return {255, t_PaletteRed[i], t_PaletteGreen[i], t_PaletteBlue[i]};
}

void t_Inverse(uint8_t window) {
  if (t_Window* w = t_Check("t_Inverse", window, t_Need::Initialized)) w->TextInverse = true;
}

void t_Normal(uint8_t window) {
  if (t_Window* w = t_Check("t_Normal", window, t_Need::Initialized)) w->TextInverse = false;
}

void t_Reverse(uint8_t window) {
  if (t_Window* w = t_Check("t_Reverse", window, t_Need::Initialized)) w->TextInverse = !w->TextInverse;
}

void t_Color(uint8_t window, Int index) {
  t_Window* w = t_Check("t_Color", window, t_Need::Initialized);
  if (!w) return;
  w->TextColor = static_cast<uint8_t>(((index * 16) & 0xF0) | (w->TextColor & 0x0F));
  w->RGBColor = t_PaletteColor(index & 15);
}

void t_ColorBorder(uint8_t window, Int index) {
  t_Window* w = t_Check("t_ColorBorder", window, t_Need::Initialized);
  if (!w) return;
  const t_RGBColor color = t_PaletteColor(index & 15);
  w->RGBColorBorder = color;
  t_PlatformRef platformWindow = w->Window;
  platform_Current().runOnUi([&] { platform_Current().setBackground(platformWindow, color); });
}

void t_DisplayMode(uint8_t window, Int mode) {
  if (t_Window* w = t_Check("t_DisplayMode", window, t_Need::Initialized)) w->TextDisplayMode = mode;
}

void t_RedirectOutput(uint8_t window, Int target) {
  if (t_Window* w = t_Check("t_RedirectOutput", window, t_Need::Initialized)) w->TextRedirectOutput = target;
}
