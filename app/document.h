#pragma once
// A file handed in from outside (named on the command line, opened from a
// file manager, dropped on a window) is a document only as far as its path:
// it becomes a file event. A document's data is never read or written.
#include <string>

#include "util/types.h"

class Document {
 public:
  // The refusal of every request for a document's data.
  static constexpr Int kRefused = -4;

  // Posts the path as a file event (index 0); 0, or kRefused for an empty path.
  static Int readFromURL(const std::string& path, const std::string& type);
  // Both print what was asked and refuse.
  static Int dataOfType(const std::string& type);
  static Int readFromData(const Bytes& data, const std::string& type);
};
