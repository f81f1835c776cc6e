// Test entry for code that needs a GUI application: the library starts first (as in the
// program), then a QApplication on the offscreen platform unless a display is asked for.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "CrossLibrary.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  TCrossLibraryScope library;
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
