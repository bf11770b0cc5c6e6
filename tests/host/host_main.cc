/*
 * Runs the host tests, first recording whether /formdebuglog was given, for the log checks.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/host_support.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "/formdebuglog") zvxpp_host_test::SetDebugSwitchGiven();
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
