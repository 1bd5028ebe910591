/*
 * Refuses terminal operations on unusable windows, in a fixed order: not a graphic window, then
 * memory or window not set up (or no text block when needed), then no glyph data for TextFont;
 * each refusal prints its diagnostic and answers nullptr.
 */
#include "terminal/check.h"

#include <string>

#include "util/diag.h"

bool t_UsableForText(const t_Window& w) { return w.Initialized && w.TextMemoryStart >= 0; }

t_Window* t_Check(const char* name, uint8_t window, t_Need need) {
  if (!t_IsGraphicWindow(window)) {
    u_Diag(std::string(name) + ": Window is not a graphic window.");
    return nullptr;
  }
  t_Window& w = t_Windows[window];
  // Only t_Need::Initialized skips the text-block test; Text and TextFont both need
  // TextMemoryStart >= 0, and every need waits for the memory set-up flag, read with acquire
  // order.
  const bool ready = t_MemoryInitDone.load(std::memory_order_acquire) && w.Initialized &&
                     (need == t_Need::Initialized || w.TextMemoryStart >= 0);
  if (!ready) {
    u_Diag(std::string(name) + ": Window #" + std::to_string(window) + " not initialized.");
    return nullptr;
  }
  if (need == t_Need::TextFont && w.Font.Data.empty()) {
    u_Diag(std::string(name) + ": Window #" + std::to_string(window) + " has no text font.");
    return nullptr;
  }
  return &w;
}
