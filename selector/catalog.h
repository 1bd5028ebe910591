#pragma once
// The catalog: a directory as a list of f_CatItem records, each with its
// kind, four-character type, size, dates and flags, and one text line per
// entry for the terminal. The file selector is its only user.
#include <string>
#include <vector>

#include "files/catalog_item.h"
#include "util/types.h"

// Catalog state, shared with the file selector.
extern std::vector<f_CatItem> f_Catalog;  // entries in the order they were added
extern Int f_CatStatus;  // 0 nothing loaded, 1 loaded, -1 listing failed, -2 not a directory
extern Int f_CatCount;   // entries after the last load
extern std::string f_CatPath;    // directory of the last load
extern std::string f_CatFilter;  // type filter of the last load

// The record of one path (the link itself for a symbolic link); failures
// leave the default fields and print one "f_FileAttributes: Error #" line.
f_CatItem f_FileAttributes(const std::string& path);
// Appends the readable entries of a directory (path ending with "/"), sorted
// by their lower-case names, filtered by visibility, alias and type; with
// recursive, each subdirectory follows its own entry (a directory reached
// again through a link is not entered twice).
void f_CatLoad(const std::string& path, bool recursive, bool showInvisible, bool showAliases,
               const std::string& filter);
// The entry as one line of 77 (width 80), 37 (40) or 57 (any other) columns;
// not plain: the lock, folder and volume glyphs of the terminal's font.
std::string f_CatStr(const f_CatItem& item, Int width, bool plain);
// An empty filter matches everything; otherwise any comma-separated item
// found in the type, case ignored.
bool f_TypeMatches(const std::string& fileType, const std::string& filter);
// The four-character type of a name's extension, "????" when unknown.
std::string f_TypeFromExtension(const std::string& name);
std::string f_Extension(const std::string& name);
std::string f_NameWithoutExtension(const std::string& name);
bool f_IsInvisibleName(const std::string& name);
// "1023 B ", "1 KB", "5 MB": the size in its largest whole unit.
std::string f_SizeText(Int size);

