#pragma once
// Answers the monitor's file selectors from a list for one test.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "selector/selector.h"
#include "util/scoped.h"

// Answers the file selectors from a list while it lives, then "" (Cancel);
// the answerer before it comes back even when a test ends early.
class ScriptedSelector {
 public:
  explicit ScriptedSelector(std::vector<std::string> answers, std::function<void()> onAsk = {})
      : answers_(std::move(answers)), onAsk_(std::move(onAsk)) {}
  ScriptedSelector(const ScriptedSelector&) = delete;
  ScriptedSelector& operator=(const ScriptedSelector&) = delete;

  size_t asked() const { return asked_; }

 private:
  std::string next() {
    if (onAsk_) onAsk_();
    const size_t at = asked_++;
    return at < answers_.size() ? answers_[at] : "";
  }

  std::vector<std::string> answers_;
  std::function<void()> onAsk_;
  size_t asked_ = 0;
  const u_Scoped<std::function<std::string()>> answering_{f_SelectorScript, [this] { return next(); }};
};
