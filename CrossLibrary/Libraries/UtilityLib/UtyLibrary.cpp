#include "UtyLibrary.h"

#include "UtyDataManager.h"
#include "UtyStringManager.h"

// Module start-up and shutdown, in order. Add a module's calls here, shutdown in reverse.
namespace {
int gInitCount = 0;
}

void InitializeUtilityLib() {
  if (gInitCount++ > 0) return;
  TStringManager::Create();
  TUtyDataManager::Create();
}

void FinalizeUtilityLib() {
  if (gInitCount == 0 || --gInitCount > 0) return;
  TUtyDataManager::Free();
  TStringManager::Free();
}
