#pragma once
// A field that one thread writes while others read it: every single read and
// write is atomic, without ordering. Copyable, so records holding such fields
// can be copied as a whole (a copy is not atomic as a whole).
#include <atomic>

template <class T>
class u_Relaxed {
 public:
  constexpr u_Relaxed(T v = T()) : value_(v) {}
  u_Relaxed(const u_Relaxed& other) : value_(other.get()) {}
  u_Relaxed& operator=(const u_Relaxed& other) {
    set(other.get());
    return *this;
  }
  u_Relaxed& operator=(T v) {
    set(v);
    return *this;
  }
  operator T() const { return get(); }
  T get() const { return value_.load(std::memory_order_relaxed); }
  void set(T v) { value_.store(v, std::memory_order_relaxed); }
  u_Relaxed& operator+=(T d) {
    set(static_cast<T>(get() + d));
    return *this;
  }
  u_Relaxed& operator-=(T d) {
    set(static_cast<T>(get() - d));
    return *this;
  }

 private:
  std::atomic<T> value_;
};
