/*
 * Runs the terminal set-up once: the exchange on t_MemoryInitStarted lets only the first caller
 * build the window table and pass tags 200-231 and 110-114 to t_MenuActionAdd. t_MemoryInitDone is
 * stored last, with release order, so a waiter sees the finished table.
 */
#include "input/init_memory.h"

#include <chrono>
#include <thread>

#include "app/threads.h"
#include "input/menus.h"
#include "terminal/window.h"
#include "util/diag.h"

void t_InitMemory() {
  if (t_MemoryInitStarted.exchange(true)) return;
  u_Diag("t_InitMemory: Start.");
  if (t_ThreadNumber() == 2) t_NameThread("Main Program");
  t_CreateWindowTable();
  for (Int tag = 200; tag <= 231; ++tag) t_MenuActionAdd(tag);
  for (Int tag = 110; tag <= 114; ++tag) t_MenuActionAdd(tag);
  t_MemoryInitDone.store(true, std::memory_order_release);
  u_Diag("t_InitMemory: End.");
}

void t_WaitForTerminal() {
  if (!t_MemoryInitStarted.load()) t_InitMemory();
  while (!t_MemoryInitDone.load()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}
