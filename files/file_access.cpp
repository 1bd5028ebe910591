#include "files/file_access.h"

#include <cstdlib>
#include <ctime>

#include "util/diag.h"
#include "util/hex.h"

void initqxtools() {
  u_Diag("initqxtools: Start.");
  u_FillHexTables();
  ::srandom(static_cast<unsigned>(std::time(nullptr) & 0x7FFFFFFF));
  u_Diag("initqxtools: End.");
}
