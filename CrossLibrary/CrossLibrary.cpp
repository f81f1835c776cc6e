/*
 * Starts the utility kernel first and stops it last, so it outlives the others.
 */
#include "CrossLibrary.h"

#include "M2dLibrary.h"
#include "RastLibrary.h"
#include "UtyLibrary.h"

void InitializeCrossLibrary() {
  InitializeUtilityLib();
  InitializeMath2dLib();
  InitializeRastLib();
}

void FinalizeCrossLibrary() {
  FinalizeRastLib();
  FinalizeMath2dLib();
  FinalizeUtilityLib();
}
