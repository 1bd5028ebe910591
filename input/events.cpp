#include "input/events.h"

std::atomic<bool> t_KeyAvailable{false};
t_Queue<t_Event> t_KeyQueue{t_KeyAvailable};
t_Event t_LastKeyEvent;
std::atomic<bool> t_MouseAvailable{false};
t_Queue<t_Event> t_MouseQueue{t_MouseAvailable};
t_Event t_LastMouseEvent;
std::atomic<bool> t_MenuAvailable{false};
t_Queue<t_MenuEvent> t_MenuQueue{t_MenuAvailable};

Int t_TakeKey() {
  if (!t_KeyAvailable.load()) return -1;
  if (!t_KeyQueue.takeOldest(t_LastKeyEvent)) return -1;
  return t_LastKeyEvent.Value;
}
