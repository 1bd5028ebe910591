/*
 * Turns an opened file into a file event carrying its path. Every request to read or write a
 * document's data is refused.
 */
#include "app/document.h"

#include "terminal/events.h"
#include "util/diag.h"

Int Document::readFromURL(const std::string& path, const std::string&) {
  if (path.empty()) return kRefused;
  t_PostFileEvent(path, 0);
  return 0;
}

Int Document::dataOfType(const std::string& type) {
  u_Diag("dataOfType: Type = '" + type + "'");
  return kRefused;
}

Int Document::readFromData(const Bytes& data, const std::string& type) {
  u_Diag("readFromData: Type = '" + type + "', Length = " + std::to_string(data.size()));
  return kRefused;
}
