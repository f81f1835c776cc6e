// The geometry command's WKT reader and writers: any bytes may be input. Reading never
// crashes; a failed read says why. What was read has finite coordinates and rings of their
// least sizes, writes as WKT that reads back to the same text, and draws (with the input
// itself as a label) into a picture whose label text holds no markup or control character.
#include <cmath>
#include <string>

#include "CrossGeom.h"
#include "FuzzSupport.h"
#include "M2dSvgWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  StartLibraryOnce();
  const std::string text(reinterpret_cast<const char*>(aData), aSize);
  TGeomShapes shapes;
  std::string error;
  if (!ReadGeomWkt(text, shapes, error)) {
    FUZZ_CHECK(!error.empty());
  } else {
    std::string written;
    for (const TGeomShape& s : shapes) {
      FUZZ_CHECK(!s.Rings.empty());
      for (const TDynFPoints& ring : s.Rings) {
        FUZZ_CHECK(ring.size() >= (s.Kind == TGeomShape::TKind::Polygon ? 3u : s.Kind == TGeomShape::TKind::Polyline ? 2u : 1u));
        for (const TFPoint& p : ring) FUZZ_CHECK(std::isfinite(p.X) && std::isfinite(p.Y));
      }
      written += GeomShapeToWkt(s) + "\n";
    }
    TGeomShapes again;
    FUZZ_CHECK(ReadGeomWkt(written, again, error));
    FUZZ_CHECK(again.size() == shapes.size());
    std::string rewritten;
    for (const TGeomShape& s : again) rewritten += GeomShapeToWkt(s) + "\n";
    FUZZ_CHECK(rewritten == written);

    TGeomResult result;
    RunGeomOperation("orientation", 0, shapes, result, error);
    RunGeomOperation("hull", 0, shapes, result, error);
  }

  TM2dSvgWriter svg;
  svg.BeginLayer(text);
  for (const TGeomShape& s : shapes) {
    if (s.Kind == TGeomShape::TKind::Polygon) svg.AddPolygons(s.Rings);
    if (s.Kind == TGeomShape::TKind::Polyline) svg.AddPolyline(s.Rings.front());
    if (s.Kind == TGeomShape::TKind::Points) svg.AddPoint(s.Rings.front().front());
  }
  svg.AddLabel({0, 0}, text);
  const std::string label = TM2dSvgWriter::EscapeText(text);
  for (char c : label) FUZZ_CHECK(c != '<' && c != '>' && c != '"' && c != '\'' && static_cast<unsigned char>(c) >= 0x20);
  const std::string doc = svg.ToString();
  FUZZ_CHECK(doc.size() > 7 && doc.compare(doc.size() - 7, 7, "</svg>\n") == 0);
  return 0;
}
