// Offsetting a pad outline and drawing it: a 1.6 x 0.9 mm pad with one chamfered corner is
// grown by 0.1 mm (a solder-mask opening, its corners exact arcs) and shrunk by 0.1 mm (a
// paste aperture), and the three outlines are written into an SVG picture.
//
//   example_OffsetPad [FILE.svg]        (default offset-pad.svg)
#include <cstdio>

#include "CrossLibrary.h"
#include "M2dManager.h"
#include "M2dPolygonManager.h"
#include "M2dSvgWriter.h"

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "offset-pad.svg";
  TCrossLibraryScope library;  // starts every manager; stops them at the end of main
  TM2dPolygonManager& polygons = *TM2dPolygonManager::Instance();

  TDynFPoints pad{{0, 0}, {1.6, 0}, {1.6, 0.6}, {1.3, 0.9}, {0, 0.9}};

  // Grown: the offset as a path of straight runs and arcs about the pad's corners. The
  // list borrows the pad's points; the path's items are the path's own and freed by its clear.
  TList padPoints;
  for (TFPoint& p : pad) padPoints.Add(&p);
  TFLineArcList mask;
  polygons.PolyXXXBuffer_TFPointList_TFLineArcList(&padPoints, true, 0.1, &mask, false, false, nullptr, nullptr);

  // Shrunk: closed loops (a shrink can fall apart into several); keep the counter-clockwise ones.
  TDynDynFPoints paste;
  polygons.PolygonBuffer01(pad, -0.1, paste, true, {oCCW});

  TM2dSvgWriter svg;
  svg.SetTitle("pad, mask opening and paste aperture (mm)");
  svg.BeginLayer("pad 1.6 x 0.9", {0xFF1F5FBF, 0x401F5FBF, 1.5});
  svg.AddPolygon(pad);
  svg.AddLabel({0.05, 0.95}, "pad");
  svg.BeginLayer("mask opening +0.1", {0xFF2CA02C, 0, 1.5});
  svg.AddLineArcPath(&mask, true);
  svg.BeginLayer("paste aperture -0.1", {0xFFD62728, 0x30D62728, 1.5});
  svg.AddPolygons(paste);

  std::printf("pad area %.4f mm2, paste area %.4f mm2 in %zu loop(s), mask path of %d items\n",
              polygons.GetPolygonArea_TDynFPoints(pad),
              paste.empty() ? 0.0 : polygons.GetPolygonArea_TDynFPoints(paste.front()), paste.size(), mask.Count());
  TM2dManager::Instance()->Clear_TFLineArcList(&mask);

  std::string error;
  if (!svg.WriteFile(path, &error)) {
    std::fprintf(stderr, "example_OffsetPad: %s\n", error.c_str());
    return 1;
  }
  std::printf("picture written to %s\n", path);
  return 0;
}
