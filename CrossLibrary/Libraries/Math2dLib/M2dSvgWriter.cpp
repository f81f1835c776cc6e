/*
 * Turns planar geometry into one SVG document held as text and can save it to disk. The Add
 * methods check coordinates, widen a shared bounding box and append finished path data, or a
 * position for marks and labels, to the newest layer. ToString then derives the view box and the
 * size of a pixel in data units from the final box, so sizes given in pixels have to wait until
 * then. It writes the layers in the order they were begun, followed by the legend. WriteFile takes
 * that text through a temporary file to its target.
 */
#include "M2dSvgWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>

namespace {

// These sizes are in picture pixels; ToString multiplies them by px to get data units.
constexpr double cLegendRowPx = 18;
constexpr double cMarkRadiusPx = 3;
constexpr double cFontPx = 12;

// Coordinates beyond this magnitude are not drawn: the view box's width and height, with
// their margins, must stay finite doubles.
constexpr double cMaxDrawableCoordinate = 1e300;

// Infinity fails the comparison too. Two opposite extremes give a width of 2e300, or 2.16e300 with
// margins, far below the double limit of about 1.8e308.
bool Drawable(double v) { return std::fabs(v) <= cMaxDrawableCoordinate; }  // false for NaN
bool DrawablePoint(const TFPoint& p) { return Drawable(p.X) && Drawable(p.Y); }

// "x y" in picture coordinates (Y negated).
void AppendXY(std::string& s, const TFPoint& p) {
  s += SvgNumber(p.X);
  s += ' ';
  // Negating a Y of 0 gives minus zero, which SvgNumber still writes as "0".
  s += SvgNumber(-p.Y);
}

// Path data built point by point: M for the first point, L for the next ones, nothing for
// a point where the pen already is.
struct TPathData {
  std::string Text;
  // While false, the next To begins a new subpath with M even if Text already holds earlier ones.
  // Pen has meaning only while this is true.
  bool Started = false;
  TFPoint Pen{};

  void To(const TFPoint& p) {
    // The comparison is exact, so points that differ by mere rounding still get their own L.
    if (Started && p == Pen) return;
    if (!Text.empty()) Text += ' ';
    Text += Started ? 'L' : 'M';
    AppendXY(Text, p);
    Started = true;
    Pen = p;
  }
  // A ring as one subpath: a closing point equal to the first is dropped, Z closes.
  void Ring(const TDynFPoints& aRing) {
    size_t n = aRing.size();
    // The points (0,0), (1,0), (1,1), (0,0) become "M0 0 L1 0 L1 -1 Z". With just two points both
    // are kept here, and To drops the second if it repeats the first.
    if (n > 2 && aRing.front() == aRing.back()) --n;
    Started = false;
    for (size_t i = 0; i < n; ++i) To(aRing[i]);
    Text += " Z";
    // Z moves the SVG pen back to the ring's first point, so Pen is stale and the next ring has to
    // open with M.
    Started = false;
  }
};

std::string ColourText(TAlphaColor c) {
  // Exactly room for '#', six hex digits and the terminator; the mask removes alpha so that the
  // number cannot grow longer.
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(c & 0xFFFFFFu));
  return buf;
}
double Alpha(TAlphaColor c) { return static_cast<double>(c >> 24) / 255.0; }

// stroke / fill attributes of a colour ("none" for alpha 0).
std::string PaintAttributes(const char* aWhat, TAlphaColor c) {
  // The leading space lets callers append the result straight after another attribute. For "fill"
  // and 0x401F5FBF, alpha 64/255 rounds to 0.251, giving the colour #1F5FBF and a fill-opacity of
  // 0.251. Full alpha writes no opacity because SVG defaults to 1.
  std::string s = std::string(" ") + aWhat + "=\"";
  if ((c >> 24) == 0) return s + "none\"";
  s += ColourText(c) + "\"";
  if ((c >> 24) != 0xFF) s += std::string(" ") + aWhat + "-opacity=\"" + SvgNumber(std::round(Alpha(c) * 1000) / 1000) + "\"";
  return s;
}

// Counter-clockwise angle from a to b about c, in (0, 2 pi].
double CcwSweep(const TFPoint& c, const TFPoint& a, const TFPoint& b) {
  // The raw difference lies between -2 pi and 2 pi. With a at 170 degrees and b at -170 it is
  // -340, and one added turn makes it 20. Equal directions yield a full turn, not 0.
  double d = std::atan2(b.Y - c.Y, b.X - c.X) - std::atan2(a.Y - c.Y, a.X - c.X);
  while (d <= 0) d += 2 * std::numbers::pi;
  while (d > 2 * std::numbers::pi) d -= 2 * std::numbers::pi;
  return d;
}

// One SVG arc command to aTo. Y is negated in the picture, so a counter-clockwise arc of the
// data turns the negative way there: sweep flag 0.
void AppendArc(TPathData& d, double aRad, bool aLarge, TRotateOrient aOrient, const TFPoint& aTo) {
  // The arc starts wherever the path currently ends, so the caller must have placed the start
  // point with To first.
  std::string& s = d.Text;
  s += " A";
  s += SvgNumber(aRad) + ' ' + SvgNumber(aRad) + " 0 " + (aLarge ? '1' : '0') + ' ' + (aOrient == oCCW ? '0' : '1') + ' ';
  AppendXY(s, aTo);
  // Keeps Pen in step, so a following item that starts at the arc's end adds no needless L.
  d.Pen = aTo;
}

void AppendUtf8(std::string& s, uint32_t cp) {
  // The value's size picks one to four bytes: 0xE9 needs two and becomes C3 A9. There is no check
  // for surrogates or values above 0x10FFFF, since EscapeText passes on only what DecodeUtf8
  // accepted, or 0xFFFD.
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (cp >> 18));
    s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Decodes one UTF-8 sequence at i (advanced past it); 0xFFFD for a malformed one (then i
// moves by one byte).
uint32_t DecodeUtf8(const std::string& t, size_t& i) {
  // The caller must ensure i is below t.size().
  const auto b0 = static_cast<unsigned char>(t[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int len = 0;
  uint32_t cp = 0, minCp = 0;
  // The lead byte gives the length, and minCp is the smallest value that needs that length. C0 80
  // decodes to 0, below 0x80, and is later refused as overlong.
  if ((b0 & 0xE0) == 0xC0) len = 2, cp = b0 & 0x1F, minCp = 0x80;
  else if ((b0 & 0xF0) == 0xE0) len = 3, cp = b0 & 0x0F, minCp = 0x800;
  else if ((b0 & 0xF8) == 0xF0) len = 4, cp = b0 & 0x07, minCp = 0x10000;
  // Testing the length here keeps the loop below from reading past the end of the string.
  if (len == 0 || i + static_cast<size_t>(len) > t.size()) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(t[i + static_cast<size_t>(k)]);
    if ((b & 0xC0) != 0x80) {
      // Skipping just the lead byte lets the next one be decoded afresh: C3 41 gives U+FFFD and
      // then 'A', so no readable character is swallowed.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms, values above the Unicode range and the surrogate halves, which are not
  // valid in UTF-8.
  if (cp < minCp || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += static_cast<size_t>(len);
  return cp;
}

}  // namespace

std::string SvgNumber(double aValue) {
  if (aValue == 0) return "0";  // both zeros
  char buf[32];
  // to_chars ignores the locale, so the decimal separator stays a point. The shortest form of a
  // double takes at most 24 characters, which fits buf; no terminator is written, hence the length
  // from r.ptr.
  const auto r = std::to_chars(buf, buf + sizeof buf, aValue);
  return std::string(buf, r.ptr);
}

std::string TM2dSvgWriter::EscapeText(const std::string& aText) {
  std::string s;
  s.reserve(aText.size());
  for (size_t i = 0; i < aText.size();) {
    // DecodeUtf8 moves i forward by at least one byte, which is what ends this loop.
    const uint32_t cp = DecodeUtf8(aText, i);
    switch (cp) {
      case '&': s += "&amp;"; break;
      case '<': s += "&lt;"; break;
      case '>': s += "&gt;"; break;
      case '"': s += "&quot;"; break;
      case '\'': s += "&apos;"; break;
      case '\t': case '\n': case '\r': s += ' '; break;
      default:
        // Characters XML 1.0 cannot hold: C0 controls, DEL, U+FFFE and U+FFFF.
        if (cp < 0x20 || cp == 0x7F || cp == 0xFFFE || cp == 0xFFFF)
          AppendUtf8(s, 0xFFFD);
        else
          AppendUtf8(s, cp);
    }
  }
  return s;
}

// The lower limit also keeps the divisor in ToString's pixel scale above zero.
TM2dSvgWriter::TM2dSvgWriter(int32_t aWidthPx) : FWidthPx(std::max<int32_t>(aWidthPx, 16)) {}

void TM2dSvgWriter::BeginLayer(const std::string& aName, const TSvgLayerStyle& aStyle) {
  FLayers.push_back({aName, aStyle, {}});
}

// The reference holds until the next BeginLayer, which may reallocate FLayers. The Add methods
// call this after an item is accepted, so a skipped item does not create the default layer.
TM2dSvgWriter::TLayer& TM2dSvgWriter::CurrentLayer() {
  if (FLayers.empty()) BeginLayer("geometry");
  return FLayers.back();
}

bool TM2dSvgWriter::Include(const TFPoint& p) {
  if (!DrawablePoint(p)) return false;
  if (!FHasBounds) {
    // The first point sets all four edges, so the box never includes an origin that nothing was
    // drawn at.
    FBounds = {p.X, p.Y, p.X, p.Y};
    FHasBounds = true;
  } else {
    FBounds.Left = std::min(FBounds.Left, p.X);
    FBounds.Right = std::max(FBounds.Right, p.X);
    FBounds.Top = std::max(FBounds.Top, p.Y);
    FBounds.Bottom = std::min(FBounds.Bottom, p.Y);
  }
  return true;
}

bool TM2dSvgWriter::IncludeAll(const TDynFPoints& aPts) {
  // All points are checked before the first Include, so a refused item cannot leave the bounds
  // partly widened.
  if (!std::all_of(aPts.begin(), aPts.end(), DrawablePoint)) return false;
  for (const TFPoint& p : aPts) Include(p);
  return true;
}

void TM2dSvgWriter::AddPolygon(const TDynFPoints& aPolygon) {
  // Too few points is not an error and does not count as skipped.
  if (aPolygon.size() < 2) return;
  if (!IncludeAll(aPolygon)) {
    ++FSkipped;
    return;
  }
  TPathData d;
  d.Ring(aPolygon);
  CurrentLayer().Items.push_back({TItemKind::Outline, std::move(d.Text), {}});
}

// The rings form one item, because the even-odd rule can cut holes only within a single path. One
// undrawable point in any ring therefore drops the whole set and counts once.
void TM2dSvgWriter::AddPolygons(const TDynDynFPoints& aPolygons) {
  for (const TDynFPoints& ring : aPolygons) {
    for (const TFPoint& p : ring) {
      if (!DrawablePoint(p)) {
        ++FSkipped;
        return;
      }
    }
  }
  TPathData d;
  for (const TDynFPoints& ring : aPolygons) {
    if (ring.size() < 2) continue;
    // The result can be ignored, as the loop above has already passed every point.
    IncludeAll(ring);
    d.Ring(ring);
  }
  if (!d.Text.empty()) CurrentLayer().Items.push_back({TItemKind::FilledRings, std::move(d.Text), {}});
}

void TM2dSvgWriter::AddPolyline(const TDynFPoints& aPolyline) {
  if (aPolyline.size() < 2) return;
  if (!IncludeAll(aPolyline)) {
    ++FSkipped;
    return;
  }
  TPathData d;
  for (const TFPoint& p : aPolyline) d.To(p);
  CurrentLayer().Items.push_back({TItemKind::Line, std::move(d.Text), {}});
}

void TM2dSvgWriter::AddLineArcPath(const TFLineArcList* aPath, bool aClosed) {
  // Checked before any list access; neither case counts as skipped.
  if (aPath == nullptr || aPath->Count() == 0) return;
  // Check every coordinate first, so a skipped path leaves the bounds as they were.
  for (int32_t i = 0; i < aPath->Count(); ++i) {
    const auto* a = static_cast<const TFLineArc*>(aPath->Get(i));
    // Empty slots pass here and are stepped over later. The point count is capped at 3, the size
    // of laPts, so a larger stored count cannot read beyond the array.
    const bool ok = a == nullptr ||
                    (a->laType == 1 ? DrawablePoint(a->laArcSXY) && DrawablePoint(a->laArcEXY) && DrawablePoint(a->laArcCXY)
                                    : std::all_of(a->laPts, a->laPts + std::min<int>(a->laPtNum, 3), DrawablePoint));
    if (!ok) {
      ++FSkipped;
      return;
    }
  }
  TPathData d;
  for (int32_t i = 0; i < aPath->Count(); ++i) {
    const auto* a = static_cast<const TFLineArc*>(aPath->Get(i));
    if (a == nullptr) continue;
    if (a->laType != 1) {
      for (int k = 0; k < std::min<int>(a->laPtNum, 3); ++k) {
        Include(a->laPts[k]);
        // If this point differs from where the previous item ended, To joins the two with a
        // straight line, keeping the path one subpath.
        d.To(a->laPts[k]);
      }
      continue;
    }
    const TFPoint c = a->laArcCXY, s = a->laArcSXY, e = a->laArcEXY;
    // The radius comes from the start point alone; the end point is taken to lie on the same
    // circle.
    const double rad = std::hypot(s.X - c.X, s.Y - c.Y);
    d.To(s);
    Include(s);
    Include(e);
    // An arc without a radius degenerates to a straight line to its end.
    if (!(rad > 0)) {
      d.To(e);
      continue;
    }
    Include({c.X - rad, c.Y - rad});  // the whole circle's box: enough for a view box
    Include({c.X + rad, c.Y + rad});
    // SVG omits an arc whose ends coincide, so a circle needs a point between them. From (1,0)
    // about (0,0) that point is (-1,0). Ends within 1e-10 of each other count as the same.
    if (IsEqual(s.X, e.X) && IsEqual(s.Y, e.Y)) {
      // A full circle: two half turns through the opposite point.
      const TFPoint opposite{2 * c.X - s.X, 2 * c.Y - s.Y};
      AppendArc(d, rad, false, a->laArcOrnt, opposite);
      AppendArc(d, rad, false, a->laArcOrnt, e);
    } else {
      // A clockwise run from s to e covers the same angle as a counter-clockwise one from e to s.
      // About the origin from (1,0) to (0,1), counter-clockwise sweeps 90 degrees and clockwise
      // 270, so only the latter sets the large-arc flag.
      const double sweep = a->laArcOrnt == oCCW ? CcwSweep(c, s, e) : CcwSweep(c, e, s);
      AppendArc(d, rad, sweep > std::numbers::pi, a->laArcOrnt, e);
    }
  }
  // Happens when the list holds nothing but empty slots and runs without points.
  if (d.Text.empty()) return;
  if (aClosed) d.Text += " Z";
  CurrentLayer().Items.push_back({aClosed ? TItemKind::Outline : TItemKind::Line, std::move(d.Text), {}});
}

void TM2dSvgWriter::AddPoint(const TFPoint& aPoint) {
  if (!Include(aPoint)) {
    ++FSkipped;
    return;
  }
  CurrentLayer().Items.push_back({TItemKind::Mark, {}, aPoint});
}

void TM2dSvgWriter::AddLabel(const TFPoint& aAt, const std::string& aText) {
  if (!Include(aAt)) {
    ++FSkipped;
    return;
  }
  // The text is escaped once, here, and ToString inserts it as it stands. Only the anchor widens
  // the bounds, not the extent of the text.
  CurrentLayer().Items.push_back({TItemKind::Label, EscapeText(aText), aAt});
}

bool TM2dSvgWriter::Bounds(TFRect& aBounds) const {
  // Leaves aBounds untouched when there is nothing to report.
  if (!FHasBounds) return false;
  aBounds = FBounds;
  return true;
}

std::string TM2dSvgWriter::ToString() const {
  // The view box: the data box with a margin of 4 % of its larger side (a unit square for
  // a single point or nothing at all), then a band below for the legend.
  TFRect b = FHasBounds ? FBounds : TFRect{0, 0, 0, 0};
  // For a box of 100 by 50, 800 pixels and one layer: margin 4, viewW 108, px 0.135, legendH 24 *
  // 0.135 = 3.24 and viewH 61.24, so the picture is 454 pixels high.
  double w = b.Right - b.Left, h = b.Top - b.Bottom;
  double margin = 0.04 * std::max(w, h);
  // Without this a box of no size would make viewW zero, and the divisions by it would fail.
  if (!(margin > 0)) margin = 0.5;
  const double viewW = w + 2 * margin;
  const double px = viewW / FWidthPx;  // data units per pixel
  const double legendH = FLayers.empty() ? 0 : (cLegendRowPx * static_cast<double>(FLayers.size()) + 6) * px;
  const double viewH = h + 2 * margin + legendH;
  // The largest Y becomes the smallest once negated, so the picture's top edge comes from Top.
  const double x0 = b.Left - margin, y0 = -b.Top - margin;
  // Uses the width's scale, so pixels stay square. The margin follows the larger side, so even a
  // vertical line gives a height of at most 13.5 times the width, plus the legend.
  const auto heightPx = static_cast<int64_t>(std::ceil(FWidthPx * viewH / viewW));

  std::string s;
  s += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  s += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(FWidthPx) + "\" height=\"" +
       std::to_string(heightPx) + "\" viewBox=\"" + SvgNumber(x0) + ' ' + SvgNumber(y0) + ' ' + SvgNumber(viewW) +
       ' ' + SvgNumber(viewH) + "\">\n";
  if (!FTitle.empty()) s += "<title>" + EscapeText(FTitle) + "</title>\n";
  s += "<rect x=\"" + SvgNumber(x0) + "\" y=\"" + SvgNumber(y0) + "\" width=\"" + SvgNumber(viewW) + "\" height=\"" +
       SvgNumber(viewH) + "\" fill=\"#FFFFFF\"/>\n";

  const std::string fontSize = SvgNumber(cFontPx * px);
  for (size_t li = 0; li < FLayers.size(); ++li) {
    const TLayer& layer = FLayers[li];
    const TSvgLayerStyle& st = layer.Style;
    // Colours and stroke width sit on the group and its items inherit them, except where an item
    // overrides them. Later layers paint over earlier ones.
    s += "<g id=\"layer-" + std::to_string(li + 1) + "\"" + PaintAttributes("stroke", st.Stroke) +
         PaintAttributes("fill", st.Fill) + " stroke-width=\"" + SvgNumber(std::max(st.StrokeWidthPx, 0.0) * px) +
         "\" stroke-linejoin=\"round\" stroke-linecap=\"round\">\n";
    // Alpha is forced to full, so marks and labels stay visible in a layer whose stroke is
    // transparent. Turning the stroke off stops the group's outline from thickening them.
    const std::string markPaint = PaintAttributes("fill", st.Stroke | 0xFF000000u) + " stroke=\"none\"";
    for (const TItem& item : layer.Items) {
      switch (item.Kind) {
        case TItemKind::Outline: s += "<path d=\"" + item.Data + "\"/>\n"; break;
        case TItemKind::FilledRings: s += "<path fill-rule=\"evenodd\" d=\"" + item.Data + "\"/>\n"; break;
        // Overrides the group's fill, since SVG would otherwise fill an open path as if it were
        // closed.
        case TItemKind::Line: s += "<path fill=\"none\" d=\"" + item.Data + "\"/>\n"; break;
        case TItemKind::Mark:
          s += "<circle cx=\"" + SvgNumber(item.At.X) + "\" cy=\"" + SvgNumber(-item.At.Y) + "\" r=\"" +
               SvgNumber(cMarkRadiusPx * px) + "\"" + markPaint + "/>\n";
          break;
        case TItemKind::Label:
          s += "<text x=\"" + SvgNumber(item.At.X) + "\" y=\"" + SvgNumber(-item.At.Y) + "\" font-size=\"" + fontSize +
               "\" font-family=\"sans-serif\"" + markPaint + ">" + item.Data + "</text>\n";
          break;
      }
    }
    s += "</g>\n";
  }

  if (!FLayers.empty()) {
    s += "<g id=\"legend\" font-family=\"sans-serif\" font-size=\"" + fontSize + "\">\n";
    // The bottom edge of the data area including its margin, where the band reserved by legendH
    // begins.
    const double legendTop = y0 + h + 2 * margin;
    for (size_t li = 0; li < FLayers.size(); ++li) {
      const TLayer& layer = FLayers[li];
      // Each row is 18 pixels high, with the swatch 3 to 13 pixels down and the text baseline at
      // 12. The 6 extra pixels in legendH leave 3 above the first row and 3 below the last.
      const double rowY = legendTop + (3 + cLegendRowPx * static_cast<double>(li)) * px;
      s += "<rect x=\"" + SvgNumber(x0 + 6 * px) + "\" y=\"" + SvgNumber(rowY + 3 * px) + "\" width=\"" +
           SvgNumber(18 * px) + "\" height=\"" + SvgNumber(10 * px) + "\"" + PaintAttributes("stroke", layer.Style.Stroke) +
           PaintAttributes("fill", layer.Style.Fill) + " stroke-width=\"" + SvgNumber(px) + "\"/>\n";
      s += "<text x=\"" + SvgNumber(x0 + 30 * px) + "\" y=\"" + SvgNumber(rowY + 12 * px) + "\" fill=\"#000000\">" +
           EscapeText(layer.Name) + "</text>\n";
    }
    s += "</g>\n";
  }
  s += "</svg>\n";
  return s;
}

bool TM2dSvgWriter::WriteFile(const std::string& aPath, std::string* pError) const {
  auto fail = [&](const std::string& aWhy) {
    if (pError != nullptr) *pError = aWhy;
    return false;
  };
  if (aPath.empty()) return fail("no file name given");
  const std::string text = ToString();
  // A fresh temporary name beside the target, created exclusively where the C library can,
  // so the write never goes through a file or link that was already there.
  std::random_device rd;
  std::string tmp;
  std::FILE* f = nullptr;
  // A name that is taken leaves f null, and the next round draws another number. A missing or
  // read-only directory fails all eight rounds and is reported below.
  for (int attempt = 0; attempt < 8 && f == nullptr; ++attempt) {
    tmp = aPath + ".tmp" + std::to_string(rd() % 1000000u);
#ifdef _WIN32
    std::error_code ec;
    if (std::filesystem::exists(tmp, ec)) continue;
    f = std::fopen(tmp.c_str(), "wb");
#else
    f = std::fopen(tmp.c_str(), "wbx");
#endif
  }
  if (f == nullptr) return fail("cannot create a file beside " + aPath);
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Buffered data may reach the disk only on closing, so a failed close counts as a failed write.
  // The file is closed even after a short write, before it is removed.
  const bool closed = std::fclose(f) == 0;
  std::error_code ec;
  if (!written || !closed) {
    std::filesystem::remove(tmp, ec);
    return fail("cannot write " + tmp);
  }
  // The temporary file lies in the target's own directory, so this is a rename rather than a copy
  // between volumes.
  std::filesystem::rename(tmp, aPath, ec);
  if (ec) {
    // A separate code keeps the cleanup from overwriting the rename error that the message
    // reports.
    std::error_code ignored;
    std::filesystem::remove(tmp, ignored);
    return fail("cannot replace " + aPath + ": " + ec.message());
  }
  return true;
}
