#include "app/program.h"

#include <pthread.h>

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/platform.h"
#include "util/diag.h"

std::atomic<bool> t_ProgramStartPending{false};
std::atomic<Int> t_ProgramStackSize{0};
std::function<void()> t_ProgramEntry = [] {};
std::function<void()> t_TerminateHandler = [] {};

namespace {

// The entry is read before the pending flag is cleared, so the next start
// cannot overwrite it first.
void* startprogramthread(void*) {
  std::function<void()> entry = t_ProgramEntry;
  t_ProgramStartPending = false;
  entry();
  return nullptr;
}

}  // namespace

void startprocess(std::function<void()> program, Int stackSize) {
  while (t_ProgramStartPending.exchange(true)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  t_ProgramStackSize = stackSize;
  t_ProgramEntry = std::move(program);
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  platform_Current().runOnUi([] {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, static_cast<size_t>(t_ProgramStackSize.load()));
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (pthread_create(&thread, &attributes, startprogramthread, nullptr) != 0) {
      // Without a thread of its own (no room for the stack) nothing runs the entry.
      u_Diag("startprocess: Thread could not be started.");
      t_ProgramStartPending = false;
    }
    pthread_attr_destroy(&attributes);
  });
}
