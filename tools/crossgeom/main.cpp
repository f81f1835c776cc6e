// crossgeom: one geometry operation of the library on WKT input (see CrossGeom.h).
#include <iostream>
#include <string>
#include <vector>

#include "CrossGeom.h"
#include "M2dLibrary.h"
#include "UtyLibrary.h"

int main(int argc, char** argv) {
  InitializeUtilityLib();
  InitializeMath2dLib();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const int status = RunCrossGeom(args, std::cin, std::cout, std::cerr);
  FinalizeMath2dLib();
  FinalizeUtilityLib();
  return status;
}
