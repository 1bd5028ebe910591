#pragma once
// One catalog entry: a file, directory or volume as the catalog shows it.
#include <chrono>
#include <string>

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

  // Both dates are now, from one clock reading so that they are equal.
  f_CatItem() : Created(nowSince2001()), Modified(Created) {}

 private:
  static Int nowSince2001() {
    using namespace std::chrono;
    constexpr sys_days epoch2001{year{2001} / January / 1};
    return duration_cast<milliseconds>(system_clock::now() - epoch2001).count();
  }
};
