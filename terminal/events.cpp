#include "terminal/events.h"

#include <chrono>
#include <condition_variable>

#include "memory/mmu.h"
#include "terminal/glyph.h"
#include "platform/platform.h"
#include "util/clock.h"
#include "util/diag.h"
#include "util/hex.h"
#include "util/services.h"
#include "util/threads.h"

std::atomic<bool> t_KeyAvailable{false};
t_Queue<t_Event>& t_KeyQueue = *new t_Queue<t_Event>(t_KeyAvailable);
t_Event& t_LastKeyEvent = *new t_Event;
std::atomic<bool> t_MouseAvailable{false};
t_Queue<t_Event>& t_MouseQueue = *new t_Queue<t_Event>(t_MouseAvailable);
t_Event& t_LastMouseEvent = *new t_Event;
std::atomic<bool> t_MenuAvailable{false};
t_Queue<t_MenuEvent>& t_MenuQueue = *new t_Queue<t_MenuEvent>(t_MenuAvailable);

std::atomic<bool> t_FileEventAvailable{false};
t_Queue<t_Event>& t_FileEventQueue = *new t_Queue<t_Event>(t_FileEventAvailable);
t_Event& t_LastFileEvent = *new t_Event;
std::function<void()> t_FileEventHandler = [] {};

namespace {

// Never destroyed, as the queues: a program thread may sleep in
// t_WaitForEvent while the process ends.
std::mutex& eventLock = *new std::mutex;
std::condition_variable& eventWake = *new std::condition_variable;
Int eventWaiters = 0;  // under eventLock

}  // namespace

// The waiter asks ready() under eventLock and the signal takes it after the
// event is queued, so a signal never falls between the asking and the wait.
void t_SignalEvent() {
  std::lock_guard<std::mutex> hold(eventLock);
  eventWake.notify_all();
}

bool t_WaitForEvent(const std::function<bool()>& ready, Int timeoutMillis) {
  // Whoever waits here waits for the user, who must see everything drawn so
  // far: pixels held back while output went by are drawn first, and drawing
  // them wakes the refresh, which shows them.
  t_DrawAllHeldPixels();
  std::unique_lock<std::mutex> hold(eventLock);
  ++eventWaiters;
  const bool answer = eventWake.wait_for(hold, std::chrono::milliseconds(timeoutMillis), ready);
  --eventWaiters;
  return answer;
}

Int t_EventWaiters() {
  std::lock_guard<std::mutex> hold(eventLock);
  return eventWaiters;
}

void t_PostFileEvent(const std::string& path, Int index) {
  t_Event event;
  event.Kind = t_KindFile;
  event.Index = index;
  event.Description = path;
  event.Value = u_FileExists(path);
  event.Time = u_AbsoluteMillis();
  t_FileEventQueue.append(std::move(event));
  // The handler of the moment the file came, taken on this thread (as the
  // mouse handler is).
  u_RunAsync([handler = t_FileEventHandler] {
    if (t_ThreadNumber() >= 3) t_NameThread("t_StartEventFile");
    handler();
  });
}

Int t_TakeKey() {
  if (!t_KeyAvailable.load()) return -1;
  if (!t_KeyQueue.takeOldest(t_LastKeyEvent)) return -1;
  return t_LastKeyEvent.Value;
}

void io_EventPort() {
  const Int address = mmu_IoAddress;
  Int result;
  switch (address) {
    case 0:
      result = t_KeyAvailable.load() ? 255 : 0;
      break;
    case 1: {
      const Int value = t_TakeKey();
      result = value < 0 ? 255 : value;
      break;
    }
    case 2:
      result = t_LastKeyEvent.Value;
      break;
    case 3:
      result = t_LastKeyEvent.Mods;
      break;
    default:
      result = address < 256 ? 0 : u_Random(255);
      break;
  }
  mmu_IoData = result;
  if (address >= 2) u_Diag("Slot #0: Get $" + u_HexMin(address) + " = " + std::to_string(result));
}
