#pragma once
// A global set for a scope: the hooks that one part of the program sets for
// another (where output goes, who answers the file selectors). The value it
// held before comes back when the owner goes, also on an early return.
#include <utility>

template <class T>
class u_Scoped {
 public:
  u_Scoped(T& target, T value) : target_(target), previous_(std::exchange(target, std::move(value))) {}
  u_Scoped(const u_Scoped&) = delete;
  u_Scoped& operator=(const u_Scoped&) = delete;
  ~u_Scoped() { target_ = std::move(previous_); }
  // What the target held before, and holds again when the owner goes.
  const T& previous() const { return previous_; }

 private:
  T& target_;
  T previous_;
};
