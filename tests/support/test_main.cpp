#include <gtest/gtest.h>

#include "app/connect.h"
#include "app/headless/headless_platform.h"
#include "files/file_access.h"
#include "tests/support/capture.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  {
    DiagCapture quiet;  // start-up lines are not part of any test
    app_Connect(app_HeadlessPlatform());
    initqxtools();
  }
  return RUN_ALL_TESTS();
}
