// Test entry for the kernels-only build (no Qt, no raster kernel): the utility and geometry
// kernels start up before any test, in the order the whole library uses.
#include <gtest/gtest.h>

#include "M2dLibrary.h"
#include "UtyLibrary.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  InitializeUtilityLib();
  InitializeMath2dLib();
  const int result = RUN_ALL_TESTS();
  FinalizeMath2dLib();
  FinalizeUtilityLib();
  return result;
}
