#pragma once
// Input events and the queues that carry them from the UI thread to the
// program thread.
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include "util/types.h"

// What an event is: t_Event's Kind (key, mouse, file), t_MenuEvent's (menu).
inline constexpr Int t_KindKey = 1;
inline constexpr Int t_KindMouse = 2;
inline constexpr Int t_KindMenu = 3;
inline constexpr Int t_KindFile = 4;

// The Value of a key event for the keys the program acts on by number. The
// platform maps its special keys to these; a control key is its ASCII code,
// so some share a value (Page Down is Ctrl-C, Left is Ctrl-H).
inline constexpr Int t_KeyCtrlA = 1;
inline constexpr Int t_KeyHome = 2;
inline constexpr Int t_KeyCtrlC = 3;
inline constexpr Int t_KeyPageDown = 3;
inline constexpr Int t_KeyCtrlD = 4;
inline constexpr Int t_KeyEnd = 5;
inline constexpr Int t_KeyCtrlF = 6;
inline constexpr Int t_KeyForwardDelete = 7;
inline constexpr Int t_KeyLeft = 8;
inline constexpr Int t_KeyTab = 9;
inline constexpr Int t_KeyDown = 10;
inline constexpr Int t_KeyUp = 11;
inline constexpr Int t_KeyCtrlL = 12;
inline constexpr Int t_KeyReturn = 13;
inline constexpr Int t_KeyCtrlN = 14;
inline constexpr Int t_KeyCtrlP = 16;
inline constexpr Int t_KeyPageUp = 18;
inline constexpr Int t_KeyCtrlS = 19;
inline constexpr Int t_KeyRight = 21;
inline constexpr Int t_KeyCtrlU = 21;
inline constexpr Int t_KeyCtrlV = 22;
inline constexpr Int t_KeyCtrlX = 24;
inline constexpr Int t_KeyEscape = 27;
inline constexpr Int t_KeyDelete = 127;  // the backspace key
inline constexpr Int t_KeyF1 = 129;
inline constexpr Int t_KeyHelp = 195;

struct t_Event {
  Int Kind = 0;  // t_KindKey, t_KindMouse or t_KindFile
  Int Index = 0;
  std::string Description;
  Int Value = 0;
  Int WindowX = 0;
  Int WindowY = 0;
  Int ClickX = 0;
  Int ClickY = 0;
  Int Mods = 0;
  uint8_t Window = 0;
  Int Time = 0;
  bool CloseBox = false;
  bool CapsLockPressed = false;
  bool ShiftPressed = false;
  bool ControlPressed = false;
  bool OptionPressed = false;
  bool CommandPressed = false;
  bool NumericPadPressed = false;
  bool HelpPressed = false;
  bool FnPressed = false;
  bool CursorKeyPressed = false;
  bool FunctionKeyPressed = false;
};

// Wakes every thread in t_WaitForEvent; each queue calls it after an append.
void t_SignalEvent();
// Blocks until ready() is true or timeoutMillis pass, without polling: ready
// is asked again after every t_SignalEvent. Answers ready(). Only the thread
// that draws (the program thread) waits here: held-back pixels of every
// window are drawn before the wait begins.
bool t_WaitForEvent(const std::function<bool()>& ready, Int timeoutMillis);
// How many threads are inside t_WaitForEvent. Asked under the lock a waiter
// gives up while it sleeps, so whoever sees a waiter also sees everything
// that thread did before it began to wait (what a waiting editor or pause
// has drawn).
Int t_EventWaiters();

// A first-in first-out queue with its availability flag. The flag is
// recomputed under the queue's own lock after every append and removal, so a
// producer and a consumer on different threads always agree on it.
template <class E>
class t_Queue {
 public:
  explicit t_Queue(std::atomic<bool>& available) : available_(available) {}

  void append(E event) {
    {
      std::lock_guard<std::mutex> hold(lock_);
      events_.push_back(std::move(event));
      available_.store(true);
    }
    t_SignalEvent();
  }

  // Moves the oldest event into out; false (and the flag cleared) when empty.
  bool takeOldest(E& out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (events_.empty()) {
      available_.store(false);
      return false;
    }
    out = std::move(events_.front());
    events_.pop_front();
    available_.store(!events_.empty());
    return true;
  }

  // Moves the oldest event for which accept is true into out.
  bool takeFirst(const std::function<bool(const E&)>& accept, E& out) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto it = events_.begin(); it != events_.end(); ++it) {
      if (!accept(*it)) continue;
      out = std::move(*it);
      events_.erase(it);
      available_.store(!events_.empty());
      return true;
    }
    return false;
  }

  // A copy of the newest event; false when the queue is empty.
  bool newest(E& out) {
    std::lock_guard<std::mutex> hold(lock_);
    if (events_.empty()) return false;
    out = events_.back();
    return true;
  }

  // Whether the newest event passes test (false when the queue is empty);
  // nothing is copied, so printing can ask before every byte.
  template <class Test>
  bool newestIs(Test test) {
    std::lock_guard<std::mutex> hold(lock_);
    return !events_.empty() && test(events_.back());
  }

  size_t size() {
    std::lock_guard<std::mutex> hold(lock_);
    return events_.size();
  }

  void clear() {
    std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
    available_.store(false);
  }

 private:
  std::mutex lock_;
  std::deque<E> events_;
  std::atomic<bool>& available_;
};

struct t_MenuEvent {
  Int Kind = 0;  // t_KindMenu
  std::string MenuTitle;
  std::string ItemTitle;
  std::string ItemKeyChar;
  uint64_t ItemKeyMods = 0;
  Int ItemKeyAsc = 0;
  Int ItemAction = 0;
  Int Time = 0;
};

// The queues and last events are never destroyed: the program thread, which
// nothing joins, may still use them while the process ends.
extern std::atomic<bool> t_KeyAvailable;
extern t_Queue<t_Event>& t_KeyQueue;
extern t_Event& t_LastKeyEvent;  // program thread only
extern std::atomic<bool> t_MouseAvailable;
extern t_Queue<t_Event>& t_MouseQueue;
extern t_Event& t_LastMouseEvent;  // program thread only
extern std::atomic<bool> t_MenuAvailable;
extern t_Queue<t_MenuEvent>& t_MenuQueue;

extern std::atomic<bool> t_FileEventAvailable;
extern t_Queue<t_Event>& t_FileEventQueue;
extern t_Event& t_LastFileEvent;  // program thread only
// The user program's file handler; runs on a background thread.
extern std::function<void()> t_FileEventHandler;
// Queues a file event (Kind 4) for a path handed in from outside and starts
// the program's file handler.
void t_PostFileEvent(const std::string& path, Int index);

// -1 when no key waits; otherwise the oldest key event moves into
// t_LastKeyEvent and its Value is returned.
Int t_TakeKey();

// The key port of device slot 0 (the read handler the monitor connects with
// mmu_ConnectDevice): 0 tells whether a key waits (255/0), 1 takes the oldest
// key, 2 and 3 are the Value and Mods of the key taken last.
void io_EventPort();
