// Test entry for the plain kernels: the library starts up before any test, as in a program.
#include <gtest/gtest.h>

#include "CrossLibrary.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TCrossLibraryScope library;
  return RUN_ALL_TESTS();
}
