// The crossgeom command's parts: reading polygons, polylines and points from WKT text,
// running one geometry operation of the kernel on them by name, and writing the result as
// WKT (and, on request, as an SVG picture of input and result). main.cpp only hands the
// command line and the standard streams to RunCrossGeom. Leans on the geometry kernel and,
// for reading WKT, on Boost.Geometry's header-only reader.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "M2dTypes.h"

// One geometry read from WKT. A polygon holds its outline first, then its holes, each ring
// as written (closed in WKT); a polyline and a point set hold one run of points.
struct TGeomShape {
  // What the rings are: polygon rings, one polyline, one set of points.
  enum class TKind { Polygon, Polyline, Points };
  TKind Kind = TKind::Polygon;  // how Rings is read
  TDynDynFPoints Rings;         // outline then holes; or the one run of points
};
// Geometries in input order.
using TGeomShapes = std::vector<TGeomShape>;

// Reads every geometry of aText into aShapes (cleared first). Geometries are
// separated by line ends or ';' outside parentheses; blank lines and lines starting with
// '#' are skipped. Accepted: POLYGON, MULTIPOLYGON, LINESTRING, MULTILINESTRING, POINT and
// MULTIPOINT (a multi-geometry gives one shape per member). False with a message naming
// the geometry's line in aError for text that is not such WKT, for a coordinate that is
// not finite, and for a polygon ring of fewer than 3 points or a polyline of fewer than 2.
bool ReadGeomWkt(const std::string& aText, TGeomShapes& aShapes, std::string& aError);

// The shape as one WKT geometry: POLYGON rings closed, LINESTRING, or MULTIPOINT.
// Coordinates are written in their shortest exact form.
std::string GeomShapeToWkt(const TGeomShape& aShape);

// What an operation produced: shapes (written as WKT), or text lines (measures).
struct TGeomResult {
  TGeomShapes Shapes;              // written one WKT geometry per line
  std::vector<std::string> Lines;  // written before the shapes, as they are
  // Extra lines drawn in the picture only (the facing points of a clearance).
  TGeomShapes Marks;
};

// The operations by name, with whether each takes a number argument.
struct TGeomOperation {
  const char* Name;     // as given on the command line
  bool TakesNumber;     // offset DIST, simplify TOL
  const char* Summary;  // one line for the usage text
};
// Every operation the command knows, in the order the usage lists them.
const std::vector<TGeomOperation>& GeomOperations();

// Runs the operation aName on aInput with its number argument aNumber (ignored by
// operations that take none). False with a message in aError when the operation is
// unknown or cannot give a result for this input (a hull of fewer than 3 distinct points,
// a clearance of fewer than 2 shapes, ...).
bool RunGeomOperation(const std::string& aName, double aNumber, const TGeomShapes& aInput, TGeomResult& aResult,
                      std::string& aError);

// The whole command: aArgs without the program name. Reads WKT from the input file
// named on the command line, or from aIn when none (or "-") is named; writes the result
// to aOut, messages to aErr. Returns the exit status: 0 done, 1 the operation could
// not give a result, 2 a usage error, an unknown operation, unreadable input or bad WKT.
int RunCrossGeom(const std::vector<std::string>& aArgs, std::istream& aIn, std::ostream& aOut, std::ostream& aErr);
