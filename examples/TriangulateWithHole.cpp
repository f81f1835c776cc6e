// Triangulating a polygon with a hole: the hole is first cut into its outline as a keyhole
// (a zero-width bridge), then the one simple ring is cut into triangles by ear clipping.
// The triangles' areas add up to the outline's area less the hole's.
//
//   example_TriangulateWithHole [FILE.svg]    (also draws the triangles when a file is named)
#include <cmath>
#include <cstdio>
#include <memory>

#include "CrossLibrary.h"
#include "M2dPolygonManager.h"
#include "M2dSvgWriter.h"

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  TM2dPolygonManager& polygons = *TM2dPolygonManager::Instance();

  TDynFPoints outline{{0, 0}, {8, 0}, {8, 6}, {0, 6}};
  TDynFPoints hole{{3, 2}, {5, 2}, {5, 4}, {3, 4}};
  TDynFPoints keyhole;
  if (!polygons.MergeOutInnPolygon(outline, hole, keyhole)) {
    std::fprintf(stderr, "the hole is not inside the outline\n");
    return 1;
  }

  // The triangulation reads a range of the kernel's fixed point buffer (heap-allocated here:
  // it holds two million points).
  auto buffer = std::make_unique<TConstFPoints>();
  for (size_t i = 0; i < keyhole.size(); ++i) (*buffer)[static_cast<int32_t>(i)] = keyhole[i];
  TDynDynFPoints triangles;
  if (!polygons.PolygonToTriangles(*buffer, 0, static_cast<int32_t>(keyhole.size()) - 1, triangles)) {
    std::fprintf(stderr, "nothing to triangulate\n");
    return 1;
  }

  double sum = 0;
  for (const TDynFPoints& t : triangles) {
    const double area = polygons.GetPolygonArea_TDynFPoints(t);
    sum += area;
    std::printf("triangle (%g %g) (%g %g) (%g %g)  area %g\n", t[0].X, t[0].Y, t[1].X, t[1].Y, t[2].X, t[2].Y, area);
  }
  const double expected = polygons.GetPolygonArea_TDynFPoints(outline) - polygons.GetPolygonArea_TDynFPoints(hole);
  std::printf("%zu triangles, area %g (outline less hole: %g)\n", triangles.size(), sum, expected);

  if (argc > 1) {
    TM2dSvgWriter svg;
    svg.BeginLayer("triangles", {0xFFD62728, 0x20D62728, 1});
    for (const TDynFPoints& t : triangles) svg.AddPolygon(t);
    svg.BeginLayer("outline with hole", {0xFF1F5FBF, 0, 2});
    svg.AddPolygons({outline, hole});
    std::string error;
    if (!svg.WriteFile(argv[1], &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
  }
  return std::fabs(sum - expected) < 1e-9 ? 0 : 1;
}
