#include "RastLibrary.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;
}

void InitializeRastLib() {
  if (gInitCount++ > 0) return;
}

void FinalizeRastLib() {
  if (gInitCount == 0 || --gInitCount > 0) return;
}
