/*
 * Parses WKT text into shapes, runs one named operation on them and writes the result as WKT or as
 * lines of numbers, with an SVG picture on request. RunCrossGeom drives this: it sorts the
 * arguments, reads shapes through ReadGeomWkt, passes them to RunGeomOperation and prints only
 * once that has succeeded. Boost serves just to parse; the geometry itself is done by the
 * TM2dPolygonManager and TM2dQueryer instances. The operations take the first ring of a shape
 * without testing for it, so they depend on the checks made while reading. A new operation needs
 * both a row in GeomOperations and a branch in Run.
 */
#include "CrossGeom.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

// Boost 1.74's WKT reader trips GCC's maybe-uninitialized analysis inside its own headers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <boost/geometry/geometries/geometries.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/io/wkt/read.hpp>
#pragma GCC diagnostic pop

#include "M2dPolygonManager.h"
#include "M2dQueryer.h"
#include "M2dSvgWriter.h"
#include "M2dVectorFitter.h"

namespace {

namespace bg = boost::geometry;
using TBgPoint = bg::model::d2::point_xy<double>;
using TBgPolygon = bg::model::polygon<TBgPoint, false, false>;  // rings taken as written
using TBgLine = bg::model::linestring<TBgPoint>;

TM2dPolygonManager& Pm() { return *TM2dPolygonManager::Instance(); }
TM2dQueryer& Qr() { return *TM2dQueryer::Instance(); }

TDynFPoints ToPoints(const std::vector<TBgPoint>& aPts) {
  TDynFPoints out;
  out.reserve(aPts.size());
  for (const TBgPoint& p : aPts) out.push_back({p.x(), p.y()});
  return out;
}

// Ring 0 is the outline and rings 1 and up are the holes; the operations below rely on that order.
TGeomShape FromPolygon(const TBgPolygon& p) {
  TGeomShape s{TGeomShape::TKind::Polygon, {ToPoints(p.outer())}};
  for (const auto& hole : p.inners()) s.Rings.push_back(ToPoints(hole));
  return s;
}

std::string Upper(std::string s) {
  // The cast matters: toupper is undefined for a negative char, which a byte above 127 can be.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// Reads one geometry statement; the shapes are appended.
bool ReadStatement(const std::string& aWkt, TGeomShapes& aShapes, std::string& aError) {
  // The leading letters choose the Boost type to read into. On failure the shapes appended so far
  // stay in aShapes, so a caller must not use the list after false.
  size_t k = 0;
  while (k < aWkt.size() && std::isalpha(static_cast<unsigned char>(aWkt[k]))) ++k;
  const std::string kind = Upper(aWkt.substr(0, k));
  const size_t first = aShapes.size();
  try {
    if (kind == "POLYGON") {
      TBgPolygon p;
      bg::read_wkt(aWkt, p);
      aShapes.push_back(FromPolygon(p));
    } else if (kind == "MULTIPOLYGON") {
      bg::model::multi_polygon<TBgPolygon> mp;
      bg::read_wkt(aWkt, mp);
      // Each member becomes a shape of its own, and later numbering counts these shapes, not the
      // statements: after a MULTIPOLYGON of two polygons, the next POINT is geometry 3. A
      // MULTIPOINT, by contrast, stays one shape.
      for (const TBgPolygon& p : mp) aShapes.push_back(FromPolygon(p));
    } else if (kind == "LINESTRING") {
      TBgLine l;
      bg::read_wkt(aWkt, l);
      aShapes.push_back({TGeomShape::TKind::Polyline, {ToPoints(l)}});
    } else if (kind == "MULTILINESTRING") {
      bg::model::multi_linestring<TBgLine> ml;
      bg::read_wkt(aWkt, ml);
      for (const TBgLine& l : ml) aShapes.push_back({TGeomShape::TKind::Polyline, {ToPoints(l)}});
    } else if (kind == "POINT") {
      TBgPoint p;
      bg::read_wkt(aWkt, p);
      aShapes.push_back({TGeomShape::TKind::Points, {{{p.x(), p.y()}}}});
    } else if (kind == "MULTIPOINT") {
      bg::model::multi_point<TBgPoint> mp;
      bg::read_wkt(aWkt, mp);
      aShapes.push_back({TGeomShape::TKind::Points, {ToPoints(mp)}});
    } else {
      aError = kind.empty() ? "not a WKT geometry" : "unsupported geometry type '" + aWkt.substr(0, k) + "'";
      return false;
    }
  } catch (const std::exception& e) {
    aError = std::string("bad WKT: ") + e.what();
    return false;
  }
  // Checks only the shapes this statement added. The operations, the WKT output and the labels use
  // front() on rings and points without a test, so an empty ring has to be refused here.
  for (size_t i = first; i < aShapes.size(); ++i) {
    const TGeomShape& s = aShapes[i];
    for (const TDynFPoints& ring : s.Rings) {
      for (const TFPoint& p : ring) {
        if (!std::isfinite(p.X) || !std::isfinite(p.Y)) {
          aError = "a coordinate is not a finite number";
          return false;
        }
      }
      if (s.Kind == TGeomShape::TKind::Polygon && ring.size() < 3) {
        aError = "a polygon ring needs at least 3 points";
        return false;
      }
      if (s.Kind == TGeomShape::TKind::Polyline && ring.size() < 2) {
        aError = "a polyline needs at least 2 points";
        return false;
      }
      if (s.Kind == TGeomShape::TKind::Points && ring.empty()) {
        aError = "a point set needs at least 1 point";
        return false;
      }
    }
  }
  return true;
}

void AppendCoords(std::string& s, const TDynFPoints& aPts, bool aClose) {
  s += '(';
  for (size_t i = 0; i < aPts.size(); ++i) {
    if (i > 0) s += ", ";
    s += SvgNumber(aPts[i].X) + ' ' + SvgNumber(aPts[i].Y);
  }
  // WKT wants a polygon ring closed, while rings here may leave the last point out. A triangle
  // held as 3 points is written with 4, the first one repeated; a ring that already ends on its
  // first point is left alone.
  if (aClose && !aPts.empty() && !(aPts.front() == aPts.back()))
    s += ", " + SvgNumber(aPts.front().X) + ' ' + SvgNumber(aPts.front().Y);
  s += ')';
}

const char* KindName(TGeomShape::TKind k) {
  switch (k) {
    case TGeomShape::TKind::Polygon: return "a polygon";
    case TGeomShape::TKind::Polyline: return "a polyline";
    case TGeomShape::TKind::Points: return "a point";
  }
  return "a shape";
}

// Every shape must be a polygon for the polygon operations.
bool RequirePolygons(const char* aOp, const TGeomShapes& aInput, std::string& aError) {
  // An empty input passes. The number in the message counts from 1, like the labels in the
  // picture.
  for (size_t i = 0; i < aInput.size(); ++i) {
    if (aInput[i].Kind != TGeomShape::TKind::Polygon) {
      aError = std::string(aOp) + " takes polygons; geometry " + std::to_string(i + 1) + " is " +
               KindName(aInput[i].Kind);
      return false;
    }
  }
  return true;
}

TGeomShape PolygonOf(TDynFPoints aRing) { return {TGeomShape::TKind::Polygon, {std::move(aRing)}}; }

double RingArea(const TDynFPoints& aRing) { return Pm().GetPolygonArea_TDynFPoints(aRing); }

TRotateOrient Orientation(const TDynFPoints& aRing) {
  double area = 0;
  return Pm().GetPolygonOrientation_TDynFPoints(aRing, area);
}

// The loops of one ring offset by aDist, split at self-crossings, by orientation: loops
// turning like the (counter-clockwise) input are outlines, the others holes.
void OffsetRing(const TDynFPoints& aRing, double aDist, TDynDynFPoints& aSame, TDynDynFPoints& aOpposite) {
  // Works on a copy because OrientatePolygon changes the ring in place. Turning it
  // counter-clockwise first is what lets the test against oCCW below mean "turns like the input",
  // whichever way the ring was written.
  TDynFPoints ring = aRing;
  Pm().OrientatePolygon(ring, oCCW);
  TDynDynFPoints loops;
  Pm().PolygonBuffer01(ring, aDist, loops, true, {});
  for (TDynFPoints& loop : loops) {
    // Drops degenerate loops. Written as !(area > 0), the test also catches a NaN area. Assemble
    // takes the first point of each hole, so no empty loop may get through.
    if (loop.size() < 3 || !(RingArea(loop) > 0)) continue;
    (Orientation(loop) == oCCW ? aSame : aOpposite).push_back(std::move(loop));
  }
}

// Outlines with the holes each contains (the smallest containing outline takes a hole).
TGeomShapes Assemble(TDynDynFPoints& aOutlines, TDynDynFPoints& aHoles) {
  // Both lists are used up: their rings are moved into the result. Only the first point of a hole
  // is tested against an outline.
  TGeomShapes out;
  for (TDynFPoints& o : aOutlines) out.push_back(PolygonOf(std::move(o)));
  for (TDynFPoints& h : aHoles) {
    // out.size() stands for "none found yet". If a hole lies in outlines of area 100 and 25, the
    // first sets bestArea to 100 and the second replaces it, so the hole goes to the inner one.
    size_t best = out.size();
    double bestArea = 0;
    for (size_t i = 0; i < out.size(); ++i) {
      const double a = RingArea(out[i].Rings.front());
      if (Pm().IsPtInPolygon(h.front(), out[i].Rings.front()) && (best == out.size() || a < bestArea))
        best = i, bestArea = a;
    }
    // A hole that no outline contains is dropped, for example when the outline around it has
    // shrunk away.
    if (best == out.size()) continue;
    Pm().OrientatePolygon(h, oCW);
    out[best].Rings.push_back(std::move(h));
  }
  return out;
}

bool Offset(double aDist, const TGeomShapes& aInput, TGeomResult& aResult, std::string& aError) {
  // All kinds are checked before any work, so a refused input leaves no partial result.
  for (const TGeomShape& s : aInput) {
    if (s.Kind == TGeomShape::TKind::Points) {
      aError = "offset takes polygons and polylines";
      return false;
    }
  }
  for (const TGeomShape& s : aInput) {
    if (s.Kind == TGeomShape::TKind::Polyline) {
      TDynFPoints outline;
      // A polyline has no inside to shrink towards, so the sign of the distance is dropped: -3 and
      // 3 give the same buffer.
      Pm().PolyLineBuffer01(s.Rings.front(), std::fabs(aDist), outline);
      if (outline.size() >= 3) aResult.Shapes.push_back(PolygonOf(std::move(outline)));
      continue;
    }
    // The lists are new for each polygon, so a hole can only land in an outline of its own
    // polygon, and two grown polygons that overlap stay separate shapes.
    TDynDynFPoints outlines, holes;
    // With distance 1, an outline 10 wide becomes 12 wide while its hole, offset by -1, goes from
    // 4 wide to 2. The two lists are swapped in the call for holes, since a loop that turns like
    // the hole is itself a hole.
    OffsetRing(s.Rings.front(), aDist, outlines, holes);
    // A hole moves the other way: it shrinks as its polygon grows.
    for (size_t h = 1; h < s.Rings.size(); ++h) OffsetRing(s.Rings[h], -aDist, holes, outlines);
    // A polygon that shrinks to nothing adds no shape, and the operation still counts as done.
    TGeomShapes parts = Assemble(outlines, holes);
    for (TGeomShape& p : parts) aResult.Shapes.push_back(std::move(p));
  }
  return true;
}

// Holes cut into the outline as keyholes, so the ring is one simple boundary.
bool MergedRing(const TGeomShape& s, size_t aIndex, TDynFPoints& aRing, std::string& aError) {
  // Holes are cut in one after another, each into the ring that the previous cut produced. Ring 0
  // is the outline, so h is already the hole's number counted from 1, while the polygon index
  // needs the + 1.
  aRing = s.Rings.front();
  for (size_t h = 1; h < s.Rings.size(); ++h) {
    TDynFPoints hole = s.Rings[h], merged;
    if (!Pm().MergeOutInnPolygon(aRing, hole, merged)) {
      aError = "hole " + std::to_string(h) + " of polygon " + std::to_string(aIndex + 1) + " is not inside its outline";
      return false;
    }
    aRing = std::move(merged);
  }
  return true;
}

TDynFPoints Simplified(const TDynFPoints& aPts, double aTol, size_t aMinPoints) {
  std::vector<int32_t> kept;
  LeastSquareReduceIndices(aPts.data(), static_cast<int32_t>(aPts.size()), aTol, kept);
  // Too coarse a tolerance could leave less than a valid shape. If only 2 points of a polygon ring
  // are kept where 3 are needed, the whole ring comes back unchanged.
  if (kept.size() < aMinPoints) return aPts;
  TDynFPoints out;
  for (int32_t i : kept) out.push_back(aPts[static_cast<size_t>(i)]);
  return out;
}

// Spacing between two shapes (outlines of polygons, zero-width polylines, points), with
// the facing points on each.
double Spacing(const TGeomShape& a, const TGeomShape& b, TFPoint& pa, TFPoint& pb) {
  using K = TGeomShape::TKind;
  // Starts at the "far" value, which is also what comes back when no candidate is nearer; the
  // caller tests for it before using pa and pb.
  double best = TM2dQueryer::cFarPositive;
  auto keep = [&](double d, const TFPoint& xa, const TFPoint& xb) {
    if (d < best) best = d, pa = xa, pb = xb;
  };
  // The code below handles points only as a and a polygon before a polyline. Other orders call
  // again with the shapes swapped, and pa and pb swapped with them, so that pa still lies on the
  // caller's first shape.
  if (b.Kind == K::Points && a.Kind != K::Points) {
    const double d = Spacing(b, a, pb, pa);
    return d;
  }
  if (a.Kind == K::Polyline && b.Kind == K::Polygon) return Spacing(b, a, pb, pa);
  const TDynFPoints& ra = a.Rings.front();
  const TDynFPoints& rb = b.Rings.front();
  TFPoint xa{}, xb{};
  if (a.Kind == K::Points) {
    for (const TFPoint& p : ra) {
      if (b.Kind == K::Points) {
        for (const TFPoint& q : rb) keep(Qr().Space_CircleToCircle(p, 0, q, 0, &xa, &xb), xa, xb);
      } else if (b.Kind == K::Polygon) {
        keep(Qr().Space_CircleToPolygon(p, 0, rb, nullptr, &xa, &xb), xa, xb);
      } else {
        keep(Qr().Space_CircleToPolyLine(p, 0, rb, 0, nullptr, &xa, &xb), xa, xb);
      }
    }
    return best;
  }
  if (a.Kind == K::Polygon && b.Kind == K::Polygon) {
    keep(Qr().Space_PolygonToPolygon(ra, nullptr, rb, nullptr, &xa, &xb), xa, xb);
    return best;
  }
  // b is a polyline; a a polygon or a polyline.
  for (size_t i = 0; i + 1 < rb.size(); ++i) {
    // The segment of b is the first argument here, so its facing point comes out first: xb is
    // passed before xa. Exchanging them would put the points on the wrong shapes.
    const double d = a.Kind == K::Polygon ? Qr().Space_ThickLineToPolygon(rb[i], rb[i + 1], 0, ra, nullptr, &xb, &xa)
                                          : Qr().Space_ThickLineToPolyLine(rb[i], rb[i + 1], 0, ra, 0, nullptr, &xb, &xa);
    keep(d, xa, xb);
  }
  return best;
}

// Appends to r, so it expects r to be empty at the start. A failure on a later polygon can leave
// the results of earlier ones in r. aNumber counts only for offset and simplify.
bool Run(const std::string& op, double aNumber, const TGeomShapes& aInput, TGeomResult& r, std::string& aError) {
  if (op == "area") {
    if (!RequirePolygons("area", aInput, aError)) return false;
    for (const TGeomShape& s : aInput) {
      double area = RingArea(s.Rings.front());
      // A 10 by 10 outline with a 4 by 4 hole gives 100 - 16 = 84. This relies on RingArea being a
      // size without a sign, whichever way a ring turns.
      for (size_t h = 1; h < s.Rings.size(); ++h) area -= RingArea(s.Rings[h]);
      r.Lines.push_back(SvgNumber(area));
    }
    return true;
  }
  if (op == "orientation") {
    if (!RequirePolygons("orientation", aInput, aError)) return false;
    for (const TGeomShape& s : aInput) {
      std::string line;
      for (const TDynFPoints& ring : s.Rings) line += std::string(line.empty() ? "" : " ") + (Orientation(ring) == oCCW ? "CCW" : "CW");
      r.Lines.push_back(line);
    }
    return true;
  }
  if (op == "hull") {
    TDynFPoints all;
    for (const TGeomShape& s : aInput)
      for (const TDynFPoints& ring : s.Rings) all.insert(all.end(), ring.begin(), ring.end());
    // ConvexHull replaces the collected points with their hull in the same list.
    if (!Pm().ConvexHull(all)) {
      aError = "a hull needs at least 3 distinct points";
      return false;
    }
    // Distinct points on one line can get past the first check, so the area is tested as well; the
    // form !(area > 0) refuses NaN too.
    if (!(RingArea(all) > 0)) {
      aError = "the points are collinear: their hull has no area";
      return false;
    }
    r.Shapes.push_back(PolygonOf(std::move(all)));
    return true;
  }
  if (op == "offset") return Offset(aNumber, aInput, r, aError);
  if (op == "merge") {
    if (!RequirePolygons("merge", aInput, aError)) return false;
    TDynDynFPoints rings, merged;
    // Outlines and holes of all polygons go into one flat list, so from here on nothing marks a
    // ring as a hole.
    for (const TGeomShape& s : aInput) rings.insert(rings.end(), s.Rings.begin(), s.Rings.end());
    Pm().MergePolygons(rings, 0, merged);
    for (TDynFPoints& m : merged) r.Shapes.push_back(PolygonOf(std::move(m)));
    return true;
  }
  if (op == "split" || op == "triangulate") {
    if (!RequirePolygons(op.c_str(), aInput, aError)) return false;
    // Allocated at the first polygon to triangulate and reused for the rest; split never needs it.
    std::unique_ptr<TConstFPoints> buffer;
    for (size_t i = 0; i < aInput.size(); ++i) {
      TDynFPoints ring;
      if (!MergedRing(aInput[i], i, ring, aError)) return false;
      TDynDynFPoints pieces;
      bool ok;
      if (op == "split") {
        ok = Pm().Split_TDynFPoints1(ring, pieces, false, 100, 0.001, true);
      } else {
        // Items has a fixed capacity, so the size must be checked before the copy. The ring is the
        // one with holes cut in, which can have more points than the outline as read.
        if (ring.size() > static_cast<size_t>(cConstPointsCapacity)) {
          aError = "polygon " + std::to_string(i + 1) + " has too many points to triangulate";
          return false;
        }
        if (!buffer) buffer = std::make_unique<TConstFPoints>();
        std::copy(ring.begin(), ring.end(), buffer->Items);
        // The last index is inclusive: a ring of 5 points is passed as 0 to 4. Points left in the
        // buffer by a longer ring before it lie beyond that range.
        ok = Pm().PolygonToTriangles(*buffer, 0, static_cast<int32_t>(ring.size()) - 1, pieces);
      }
      if (!ok) {
        aError = "polygon " + std::to_string(i + 1) + " could not be " + (op == "split" ? "split" : "triangulated");
        return false;
      }
      for (TDynFPoints& p : pieces) r.Shapes.push_back(PolygonOf(std::move(p)));
    }
    return true;
  }
  if (op == "simplify") {
    if (aNumber < 0) {
      aError = "the tolerance of simplify cannot be negative";
      return false;
    }
    for (const TGeomShape& s : aInput) {
      // The kind is kept and each ring is reduced by itself, so holes remain holes. Point sets
      // pass through unchanged, as they have no outline to simplify.
      TGeomShape out{s.Kind, {}};
      for (const TDynFPoints& ring : s.Rings)
        out.Rings.push_back(s.Kind == TGeomShape::TKind::Points ? ring
                                                                : Simplified(ring, aNumber, s.Kind == TGeomShape::TKind::Polygon ? 3 : 2));
      r.Shapes.push_back(std::move(out));
    }
    return true;
  }
  if (op == "clearance") {
    if (aInput.size() < 2) {
      aError = "clearance needs at least 2 geometries";
      return false;
    }
    for (size_t i = 0; i < aInput.size(); ++i) {
      for (size_t j = i + 1; j < aInput.size(); ++j) {
        TFPoint pa{}, pb{};
        const double d = Spacing(aInput[i], aInput[j], pa, pb);
        r.Lines.push_back(std::to_string(i + 1) + ' ' + std::to_string(j + 1) + ' ' + SvgNumber(d));
        // Without a real spacing the facing points were never set, so the pair gets its line of
        // text but no mark.
        if (d < TM2dQueryer::cFarPositive) r.Marks.push_back({TGeomShape::TKind::Polyline, {{pa, pb}}});
      }
    }
    return true;
  }
  aError = "unknown operation '" + op + "'";
  return false;
}

void Draw(TM2dSvgWriter& svg, const TGeomShape& s) {
  switch (s.Kind) {
    case TGeomShape::TKind::Polygon: svg.AddPolygons(s.Rings); break;
    case TGeomShape::TKind::Polyline: svg.AddPolyline(s.Rings.front()); break;
    case TGeomShape::TKind::Points:
      for (const TFPoint& p : s.Rings.front()) svg.AddPoint(p);
      break;
  }
}

std::string Usage() {
  std::string s =
      "usage: crossgeom [--svg FILE] OPERATION [NUMBER] [INPUT]\n"
      "Reads polygons, polylines and points as WKT from INPUT (standard input when absent or -),\n"
      "one geometry per line, runs OPERATION and writes the result as WKT (measures as numbers).\n"
      "  --svg FILE   also draw the input and the result into the SVG picture FILE\n"
      "operations:\n";
  for (const TGeomOperation& op : GeomOperations()) {
    // Only offset calls its number DIST; any other operation that takes one shows TOL.
    std::string name = std::string(op.Name) + (op.TakesNumber ? (std::string(op.Name) == "offset" ? " DIST" : " TOL") : "");
    // Pads to 16 columns so that the summaries line up: "offset DIST" has 11 characters and gets 5
    // spaces. A longer name is not cut, but from 16 characters on it would run into its summary.
    name.resize(std::max<size_t>(name.size(), 16), ' ');
    s += "  " + name + op.Summary + "\n";
  }
  s += "exit status: 0 done, 1 no result for this input, 2 usage error, unknown operation or bad WKT\n";
  return s;
}

// The pointer refers into the static table of GeomOperations, so it stays valid after the return.
// Names match exactly, including case.
const TGeomOperation* FindOperation(const std::string& aName) {
  for (const TGeomOperation& op : GeomOperations())
    if (aName == op.Name) return &op;
  return nullptr;
}

// The whole text must be a finite number: "2.5" and "1e2" pass, "3mm" stops before the end and is
// refused, as is a leading '+' or space. from_chars ignores the locale, so the decimal sign is
// always a point. v may have changed even when the result is false.
bool ParseNumber(const std::string& s, double& v) {
  const char* end = s.data() + s.size();
  const auto r = std::from_chars(s.data(), end, v);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

}  // namespace

// Splits the text into statements and passes each to ReadStatement. The old content of aShapes is
// lost even on failure, and shapes read before the error remain in it.
bool ReadGeomWkt(const std::string& aText, TGeomShapes& aShapes, std::string& aError) {
  aShapes.clear();
  std::string statement;
  int depth = 0, line = 1, startLine = 1;
  bool comment = false;
  // Ends the current statement. Blank text is skipped, so empty lines and a doubled ';' do no
  // harm. Errors name the line where the statement began.
  auto flush = [&]() {
    const size_t b = statement.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) {
      statement.clear();
      return true;
    }
    const size_t e = statement.find_last_not_of(" \t\r\n");
    std::string error;
    if (!ReadStatement(statement.substr(b, e - b + 1), aShapes, error)) {
      aError = "line " + std::to_string(startLine) + ": " + error;
      return false;
    }
    statement.clear();
    return true;
  };
  // Runs one step past the end with an added newline, so a last statement without a line end is
  // still flushed.
  for (size_t i = 0; i <= aText.size(); ++i) {
    const char c = i < aText.size() ? aText[i] : '\n';
    if (comment) {
      if (c == '\n') comment = false, ++line;
      continue;
    }
    // A newline or ';' ends a statement only outside parentheses. "POINT(1 2);POINT(3 4)" is two
    // statements, and a coordinate list may run over several lines, but a line break between the
    // keyword and its '(' cuts the statement there.
    if (depth == 0 && (c == '\n' || c == ';')) {
      if (!flush()) return false;
      if (c == '\n') ++line;
      continue;
    }
    // True only until the statement gets its first visible character. So '#' opens a comment at
    // the start of a line or after a ';', and within a statement it is ordinary text for the WKT
    // reader to judge.
    if (statement.find_first_not_of(" \t\r") == std::string::npos) {
      if (c == '#') {
        comment = true;
        statement.clear();
        continue;
      }
      if (c != ' ' && c != '\t' && c != '\r') startLine = line;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth < 0) {
      aError = "line " + std::to_string(line) + ": bad WKT: unbalanced ')'";
      return false;
    }
    if (c == '\n') ++line;
    statement += c;
  }
  // An unclosed '(' keeps the rest of the text from being flushed, so without this check the
  // statement would be lost silently.
  if (depth != 0) {
    aError = "line " + std::to_string(startLine) + ": bad WKT: unbalanced '('";
    return false;
  }
  return true;
}

std::string GeomShapeToWkt(const TGeomShape& aShape) {
  std::string s;
  switch (aShape.Kind) {
    case TGeomShape::TKind::Polygon:
      s = "POLYGON(";
      for (size_t i = 0; i < aShape.Rings.size(); ++i) {
        if (i > 0) s += ", ";
        AppendCoords(s, aShape.Rings[i], true);
      }
      return s + ')';
    case TGeomShape::TKind::Polyline:
      s = "LINESTRING";
      AppendCoords(s, aShape.Rings.front(), false);
      return s;
    // A single point is written as MULTIPOINT as well; ReadGeomWkt reads either form.
    case TGeomShape::TKind::Points:
      s = "MULTIPOINT";
      AppendCoords(s, aShape.Rings.front(), false);
      return s;
  }
  return s;
}

// Built at the first call and never changed, which keeps the pointers of FindOperation valid. The
// names must match the strings compared in Run, and the flag decides whether the command line
// expects a number after the name.
const std::vector<TGeomOperation>& GeomOperations() {
  static const std::vector<TGeomOperation> kOperations = {
      {"area", false, "area of each polygon, holes taken off"},
      {"orientation", false, "CCW or CW for each ring of each polygon"},
      {"hull", false, "convex hull of every point of the input"},
      {"offset", true, "polygons grown (DIST > 0) or shrunk by DIST; polylines buffered by |DIST|"},
      {"merge", false, "every ring merged into the first that contains it, as keyholes"},
      {"split", false, "polygons cut at concave corners into pieces"},
      {"triangulate", false, "polygons (holes cut in as keyholes) into triangles"},
      {"simplify", true, "points within TOL of the kept outline dropped"},
      {"clearance", false, "spacing between each pair of geometries: first second spacing"},
  };
  return kOperations;
}

bool RunGeomOperation(const std::string& aName, double aNumber, const TGeomShapes& aInput, TGeomResult& aResult,
                      std::string& aError) {
  // Run only appends, so the old result has to go first. For the same reason aInput must not be
  // the Shapes of aResult.
  aResult = {};
  return Run(aName, aNumber, aInput, aResult, aError);
}

int RunCrossGeom(const std::vector<std::string>& aArgs, std::istream& aIn, std::ostream& aOut, std::ostream& aErr) {
  auto usageError = [&](const std::string& aWhy) {
    aErr << "crossgeom: " << aWhy << "\n" << Usage();
    return 2;
  };
  std::string svgPath;
  bool haveSvg = false;
  std::vector<std::string> positional;
  // Options may stand anywhere among the arguments. --help ends the run when it is reached, so a
  // bad option before it is reported instead.
  for (size_t i = 0; i < aArgs.size(); ++i) {
    const std::string& a = aArgs[i];
    if (a == "--help" || a == "-h") {
      aOut << Usage();
      return 0;
    }
    if (a == "--svg") {
      if (i + 1 >= aArgs.size() || aArgs[i + 1].empty()) return usageError("--svg needs a file name");
      svgPath = aArgs[++i];
      haveSvg = true;
    } else if (a.size() > 1 && a[0] == '-' && !std::isdigit(static_cast<unsigned char>(a[1])) && a[1] != '.') {
      return usageError("unknown option '" + a + "'");
    } else {
      positional.push_back(a);
    }
  }
  if (positional.empty()) return usageError("no operation given");
  const TGeomOperation* op = FindOperation(positional[0]);
  if (op == nullptr) {
    std::string known;
    for (const TGeomOperation& o : GeomOperations()) known += std::string(known.empty() ? "" : ", ") + o.Name;
    aErr << "crossgeom: unknown operation '" << positional[0] << "' (known: " << known << ")\n";
    return 2;
  }
  // Index of the input name among the positional arguments. For "offset 2 a.wkt" it becomes 2, and
  // for "area a.wkt" it stays 1; anything after that index is a second input and an error.
  size_t next = 1;
  double number = 0;
  if (op->TakesNumber) {
    if (positional.size() < 2) return usageError(std::string(op->Name) + " needs a number");
    if (!ParseNumber(positional[1], number))
      return usageError(std::string(op->Name) + " needs a number: '" + positional[1] + "' is not one");
    next = 2;
  }
  if (positional.size() > next + 1) return usageError("more than one input named");
  const std::string inputName = positional.size() > next ? positional[next] : "-";

  std::string text;
  if (inputName == "-") {
    std::ostringstream buf;
    // Inserting an empty stream sets the fail bit on buf, not on the source. Empty input therefore
    // gives an empty text and ends at the "no geometry" message, not as a read error.
    buf << aIn.rdbuf();
    text = buf.str();
  } else {
    std::ifstream file(inputName, std::ios::binary);
    std::ostringstream buf;
    if (file) buf << file.rdbuf();
    if (!file || file.bad()) {
      aErr << "crossgeom: cannot read " << inputName << "\n";
      return 2;
    }
    text = buf.str();
  }
  TGeomShapes input;
  std::string error;
  if (!ReadGeomWkt(text, input, error)) {
    aErr << "crossgeom: " << (inputName == "-" ? "standard input" : inputName) << ", " << error << "\n";
    return 2;
  }
  if (input.empty()) {
    aErr << "crossgeom: no geometry in the input\n";
    return 2;
  }
  TGeomResult result;
  if (!RunGeomOperation(op->Name, number, input, result, error)) {
    aErr << "crossgeom: " << op->Name << ": " << error << "\n";
    return 1;
  }
  // Nothing is printed before this point, so a failed operation leaves the output empty.
  for (const std::string& line : result.Lines) aOut << line << "\n";
  for (const TGeomShape& s : result.Shapes) aOut << GeomShapeToWkt(s) << "\n";
  // The text result is complete before the picture is begun, so it stands even when writing the
  // picture fails and the status is 1.
  aOut.flush();

  if (haveSvg) {
    TM2dSvgWriter svg;
    svg.SetTitle(std::string("crossgeom ") + op->Name);
    svg.BeginLayer("input", {0xFF1F5FBF, 0x301F5FBF, 1.5});
    for (size_t i = 0; i < input.size(); ++i) {
      Draw(svg, input[i]);
      // The numbers match those in the clearance lines and in the error messages. The first point
      // exists because reading refused empty rings.
      svg.AddLabel(input[i].Rings.front().front(), std::to_string(i + 1));
    }
    if (!result.Shapes.empty()) {
      svg.BeginLayer(std::string("result: ") + op->Name, {0xFFD62728, 0x30D62728, 1.5});
      for (const TGeomShape& s : result.Shapes) Draw(svg, s);
    }
    if (!result.Marks.empty()) {
      svg.BeginLayer("facing points", {0xFFD62728, 0, 1});
      for (const TGeomShape& s : result.Marks) {
        Draw(svg, s);
        // The ends are drawn as points too, because where two shapes touch the line between them
        // may have no length.
        for (const TFPoint& p : s.Rings.front()) svg.AddPoint(p);
      }
    }
    if (!svg.WriteFile(svgPath, &error)) {
      aErr << "crossgeom: " << error << "\n";
      return 1;
    }
  }
  return 0;
}
