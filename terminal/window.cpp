#include "terminal/window.h"

#include <cstring>

std::array<t_Window, 8> t_Windows;
std::atomic<bool> t_MemoryInitStarted{false};
std::atomic<bool> t_MemoryInitDone{false};
std::atomic<uint8_t> t_DefaultWindow{255};
std::atomic<bool> t_AutoUpdateRunning{false};
std::atomic<Int> t_HighMemory{0xFFFFFF};
std::atomic<Int> t_TitleBarHeight{0};
std::atomic<uint8_t*> t_memory{nullptr};

void t_CreateWindowTable() {
  if (t_MemoryInitStarted.exchange(true)) return;
  auto* video = new uint8_t[t_VideoMemorySize];  // lives as long as the process
  std::memset(video, 0xFF, t_VideoMemorySize);
  t_memory.store(video, std::memory_order_release);
  t_HighMemory = 0xFFFFFF;
  for (auto& window : t_Windows) window = t_Window{};
  t_MemoryInitDone.store(true, std::memory_order_release);
}
