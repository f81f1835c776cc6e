#include "UtyLibrary.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;
}

void InitializeUtilityLib() {
  if (gInitCount++ > 0) return;
}

void FinalizeUtilityLib() {
  if (gInitCount == 0 || --gInitCount > 0) return;
}
