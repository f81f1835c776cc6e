// Pictures of geometry: TM2dSvgWriter collects polygons, polylines, line-arc paths, points
// and labels in named layers and writes them as one SVG file, with a view box fitted to
// everything drawn, the layers' stroke and fill colours and a legend of the layer names.
// Leans on the geometry types only; plain C++, no manager, no start-up. A writer is a value
// owned by its caller, used on one thread.
//
// Geometry is y-up and SVG is y-down: every Y is written negated, so the picture shows the
// geometry as it is meant. Stroke widths, point marks and text are sized in pixels of the
// picture's width, whatever the data unit. Coordinates are written in their shortest exact
// form; an item with a coordinate that is not finite, or beyond +-1e300, is left out and
// counted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "M2dTypes.h"
#include "UtyBase.h"  // TAlphaColor

// How a layer draws: 0xAARRGGBB colours, an alpha of 0 draws no stroke or no fill.
struct TSvgLayerStyle {
  TAlphaColor Stroke = 0xFF1F5FBF;  // outlines, polylines, point marks and label text
  TAlphaColor Fill = 0x401F5FBF;    // inside polygons (never polylines)
  double StrokeWidthPx = 1.5;       // in pixels of the picture
};

// A picture being put together: layers of items, written out whole by ToString or WriteFile.
class TM2dSvgWriter {
public:
  // aWidthPx: the picture's width in pixels (at least 16); its height follows the view box.
  explicit TM2dSvgWriter(int32_t aWidthPx = 800);

  // ===== Layers =====
  // Starts a layer: the items added after it are drawn in its style and the legend names
  // it. Items added before any layer go into a layer named "geometry" in the default style.
  void BeginLayer(const std::string& aName, const TSvgLayerStyle& aStyle = {});
  // The picture's title (the SVG title element); empty writes none.
  void SetTitle(const std::string& aTitle) { FTitle = aTitle; }

  // ===== Items (coordinates in data units, y-up) =====
  // A ring, open or closed (a closing point equal to the first is not repeated); fewer than
  // 2 points draw nothing.
  void AddPolygon(const TDynFPoints& aPolygon);
  // Outlines and holes drawn as one filled path with the even-odd rule, so holes stay open.
  void AddPolygons(const TDynDynFPoints& aPolygons);
  // An open run of points, never filled; fewer than 2 points draw nothing.
  void AddPolyline(const TDynFPoints& aPolyline);
  // A path of point runs and circular arcs (TFLineArc items in list order): arcs are drawn
  // as SVG arcs in their orientation, an arc whose start equals its end as a full circle.
  // aClosed closes the path back to its first point. A nil or empty list draws nothing.
  void AddLineArcPath(const TFLineArcList* aPath, bool aClosed);
  // A point as a small filled circle in the layer's stroke colour.
  void AddPoint(const TFPoint& aPoint);
  // Text whose baseline starts at aAt; any bytes are accepted (see EscapeText).
  void AddLabel(const TFPoint& aAt, const std::string& aText);

  // ===== Output =====
  // The data box of every item drawn (empty when nothing was drawn): Top is the largest Y.
  bool Bounds(TFRect& aBounds) const;
  // Items left out for a coordinate that is not finite or beyond +-1e300.
  int32_t SkippedItems() const { return FSkipped; }
  // The whole document.
  std::string ToString() const;
  // Writes the document to a temporary file beside aPath and renames it over aPath, so a
  // reader never sees half a picture. False, with a message in *pError, when the file
  // cannot be written; aPath is then unchanged.
  bool WriteFile(const std::string& aPath, std::string* pError = nullptr) const;

  // Text safe inside an XML element or attribute value: & < > " ' escaped, tabs and line
  // ends as spaces, other control characters and malformed UTF-8 as U+FFFD.
  static std::string EscapeText(const std::string& aText);

private:
  // Paths keep their ready-made path data; point marks and labels are sized when the view
  // box is known, at writing time.
  enum class TItemKind : uint8_t { Outline, FilledRings, Line, Mark, Label };
  struct TItem {
    TItemKind Kind;
    std::string Data;  // path data, or the escaped label text
    TFPoint At{};      // mark or label position
  };
  struct TLayer {
    std::string Name;
    TSvgLayerStyle Style;
    std::vector<TItem> Items;
  };
  TLayer& CurrentLayer();
  bool Include(const TFPoint& p);  // widens the bounds; false for a non-finite point
  bool IncludeAll(const TDynFPoints& aPts);

  int32_t FWidthPx;
  std::string FTitle;
  std::vector<TLayer> FLayers;
  bool FHasBounds = false;
  TFRect FBounds;
  int32_t FSkipped = 0;
};

// A number in its shortest form that reads back to the same double ("0" for both zeros).
std::string SvgNumber(double aValue);
