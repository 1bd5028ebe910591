#pragma once
// The start-up every benchmark program shares: the headless platform, the
// program's tables, and no diagnostics in the measurements.
#include <string_view>

#include "app/connect.h"
#include "app/headless/headless_platform.h"
#include "files/file_access.h"
#include "util/diag.h"

inline void benchStartUp() {
  u_SetDiagSink([](std::string_view) {});
  app_Connect(app_HeadlessPlatform());
  initqxtools();
}
