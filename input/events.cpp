/*
 * Defines the key, mouse, menu and file event queues, each built on its own availability flag, and
 * the last event taken from each. Posting a file event queues it, then runs the program's file
 * handler on a background thread.
 */
#include "input/events.h"

#include "app/threads.h"
#include "util/clock.h"
#include "util/services.h"

std::atomic<bool> t_KeyAvailable{false};
t_Queue<t_Event> t_KeyQueue{t_KeyAvailable};
t_Event t_LastKeyEvent;
std::atomic<bool> t_MouseAvailable{false};
t_Queue<t_Event> t_MouseQueue{t_MouseAvailable};
t_Event t_LastMouseEvent;
std::atomic<bool> t_MenuAvailable{false};
t_Queue<t_MenuEvent> t_MenuQueue{t_MenuAvailable};

std::atomic<bool> t_FileEventAvailable{false};
t_Queue<t_Event> t_FileEventQueue{t_FileEventAvailable};
t_Event t_LastFileEvent;
std::function<void()> t_FileEventHandler = [] {};

void t_PostFileEvent(const std::string& path, Int index) {
  t_Event event;
  event.Kind = 4;
  event.Index = index;
  event.Description = path;
  event.Value = u_FileExists(path);
  event.Time = u_AbsoluteMillis();
  t_FileEventQueue.append(std::move(event));
  u_RunAsync([] {
    if (t_ThreadNumber() >= 3) t_NameThread("t_StartEventFile");
    t_FileEventHandler();
  });
}

Int t_TakeKey() {
  if (!t_KeyAvailable.load()) return -1;
  // Answers -1 both when the flag is clear and when the take fails; on success the taken event
  // stays in t_LastKeyEvent.
  if (!t_KeyQueue.takeOldest(t_LastKeyEvent)) return -1;
  return t_LastKeyEvent.Value;
}
