#include "M2dLibrary.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;
}

void InitializeMath2dLib() {
  if (gInitCount++ > 0) return;
}

void FinalizeMath2dLib() {
  if (gInitCount == 0 || --gInitCount > 0) return;
}
