#pragma once
// One catalog entry: a file, directory or volume as the catalog shows it.
#include <string>

#include "util/clock.h"
#include "util/types.h"

struct f_CatItem {
  std::string Name;         // last path component
  std::string Path;         // directory part, ending with "/"
  std::string Kind;         // file-type name, e.g. "NSFileTypeRegular"
  Int KindNum = 0;
  Int Size = 0;             // bytes
  std::string FileType;     // four-character type code
  std::string FileCreator;  // four-character creator code
  bool ExtHidden = false;
  Int Created;              // milliseconds since 2001-01-01 00:00:00 UTC
  std::string CreatedStr;   // "dd.MM.yyyy HH:mm:ss"
  Int Modified;             // milliseconds since 2001-01-01 00:00:00 UTC
  std::string ModifiedStr;  // "dd.MM.yyyy HH:mm:ss"
  bool ReadOnly = false;    // immutable attribute set
  bool Invisible = false;
  bool Alias = false;

  // Both dates are now, from one reading of the program's clock so that
  // they are equal.
  f_CatItem() : Created(u_AbsoluteMillis()), Modified(Created) {}
};
