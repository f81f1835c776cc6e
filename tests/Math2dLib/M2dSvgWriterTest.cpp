// The SVG writer: document structure, the fitted view box and flipped coordinates, arcs in
// both orientations and as full circles, escaping of label and layer text, non-finite items
// left out, and the write through a temporary file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <regex>
#include <sstream>
#include <string>

#include "M2dSvgWriter.h"

namespace {

// Counts matches that do not overlap, because each search resumes behind the previous match. The
// text in what must not be empty, or the search would find the same place forever.
int Count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
  return n;
}

// Returns the value from the first tag that matches. The pattern [^>]* keeps the search inside one
// tag, and the space before the name stops "width" from matching inside "stroke-width". Both names
// go into the regex unescaped, so they must be free of regex characters.
std::string Attribute(const std::string& s, const std::string& element, const std::string& name) {
  const std::regex re("<" + element + "[^>]* " + name + "=\"([^\"]*)\"");
  std::smatch m;
  return std::regex_search(s, m, re) ? m[1].str() : std::string("<missing>");
}

// Builds an arc record on the heap; adding it to a TPath list hands it over to be freed there. A
// type of 1 marks an arc, while a run of points keeps the zeroed type.
TFLineArc* Arc(const TFPoint& s, const TFPoint& e, const TFPoint& c, TRotateOrient o) {
  auto* a = NewZeroedHeapRecord<TFLineArc>();
  a->laType = 1;
  a->laArcSXY = s, a->laArcEXY = e, a->laArcCXY = c, a->laArcOrnt = o;
  return a;
}

// Owns the records put into its list and frees them at the end of the scope, so a test may stop
// early at an ASSERT without leaking them.
struct TPath {
  TFLineArcList list;
  ~TPath() {
    for (int32_t i = 0; i < list.Count(); ++i) FreeHeapRecord(list.Get(i));
  }
};

TEST(SvgWriter, DocumentLayersAndLegend) {
  TM2dSvgWriter svg(400);
  svg.SetTitle("pads");
  // Colours carry alpha in the top byte: 0x80405060 splits into the fill #405060 and the opacity
  // 128 / 255 = 0.502.
  svg.BeginLayer("input", {0xFF102030, 0x80405060, 2});
  svg.AddPolygon({{0, 0}, {10, 0}, {10, 5}, {0, 5}, {0, 0}});
  // A fill of 0 is fully transparent and comes out as fill="none".
  svg.BeginLayer("result", {0xFFFF0000, 0, 1});
  svg.AddPolyline({{1, 1}, {9, 4}});
  svg.AddPoint({5, 2.5});
  const std::string s = svg.ToString();

  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test.
  EXPECT_EQ(s.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
  EXPECT_EQ(s.substr(s.size() - 7), "</svg>\n");
  EXPECT_EQ(Count(s, "<title>pads</title>"), 1);
  EXPECT_EQ(Count(s, "<g "), 3);  // two layers and the legend
  EXPECT_EQ(Count(s, "</g>"), 3);
  EXPECT_NE(s.find("<g id=\"layer-1\" stroke=\"#102030\" fill=\"#405060\" fill-opacity=\"0.502\" stroke-width="),
            std::string::npos)
      << s;
  EXPECT_NE(s.find("<g id=\"layer-2\" stroke=\"#FF0000\" fill=\"none\""), std::string::npos);
  // The closing point is not repeated; Y is negated.
  EXPECT_NE(s.find("<path d=\"M0 0 L10 0 L10 -5 L0 -5 Z\"/>"), std::string::npos);
  // An open line carries its own fill="none", since SVG would otherwise fill it with the layer's
  // colour as if it were closed.
  EXPECT_NE(s.find("<path fill=\"none\" d=\"M1 -1 L9 -4\"/>"), std::string::npos);
  EXPECT_NE(s.find("<circle cx=\"5\" cy=\"-2.5\""), std::string::npos);
  // The legend names the layers in order.
  const size_t legend = s.find("<g id=\"legend\"");
  ASSERT_NE(legend, std::string::npos);
  // Both searches start at the legend, so a match earlier in the document cannot satisfy them.
  const size_t first = s.find(">input</text>", legend), second = s.find(">result</text>", legend);
  EXPECT_TRUE(first != std::string::npos && second != std::string::npos && first < second);
}

TEST(SvgWriter, ViewBoxFitsTheDataWithMarginAndLegend) {
  TM2dSvgWriter svg(500);
  svg.BeginLayer("only");
  svg.AddPolygon({{-20, 10}, {30, 10}, {30, 35}, {-20, 35}});
  TFRect b;
  ASSERT_TRUE(svg.Bounds(b));
  // The rectangle is left, top, right, bottom in data coordinates with Y upwards, so top holds the
  // larger Y, 35.
  EXPECT_EQ(b, (TFRect{-20, 35, 30, 10}));
  const std::string s = svg.ToString();
  // Margin 4 % of 50 = 2 on each side; the view starts at (-22, -37) and is 54 wide; the
  // legend adds (18 + 6) px at 54/500 units per pixel below 25 + 4.
  std::istringstream box(Attribute(s, "svg", "viewBox"));
  double x, y, w, h;
  box >> x >> y >> w >> h;
  EXPECT_DOUBLE_EQ(x, -22);
  EXPECT_DOUBLE_EQ(y, -37);
  EXPECT_DOUBLE_EQ(w, 54);
  // Here h = 29 + 2.592 = 31.592, and 500 * 31.592 / 54 = 292.52 pixels are rounded up to a height
  // of 293.
  EXPECT_DOUBLE_EQ(h, 29 + 24 * 54.0 / 500);
  EXPECT_EQ(Attribute(s, "svg", "width"), "500");
  EXPECT_EQ(Attribute(s, "svg", "height"), std::to_string(static_cast<int>(std::ceil(500 * h / w))));

  // With nothing added there are no bounds, and the view falls back to a unit square centred on
  // the origin.
  TM2dSvgWriter empty;
  EXPECT_FALSE(empty.Bounds(b));
  EXPECT_NE(empty.ToString().find("viewBox=\"-0.5 -0.5 1 1\""), std::string::npos);
}

TEST(SvgWriter, NumbersAreShortestExact) {
  struct Case { double v; const char* text; };
  const Case kCases[] = {{0.0, "0"}, {-0.0, "0"}, {0.1, "0.1"}, {-2.5, "-2.5"}, {1e-7, "1e-07"},
                         {1.0 / 3, "0.3333333333333333"}, {123456789012.0, "123456789012"}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(SvgNumber(c.v), c.text);
    // The text must read back as the same double. Negative zero passes although its sign is
    // dropped, because 0.0 == -0.0.
    EXPECT_EQ(std::stod(SvgNumber(c.v)), c.v);
  }
}

TEST(SvgWriter, ArcsKeepTheirTurnAndSize) {
  TPath path;
  // A quarter turn counter-clockwise about the origin, a quarter clockwise back, then a full
  // circle (start equals end) about (5, 0) and a run of points.
  path.list.Add(Arc({1, 0}, {0, 1}, {0, 0}, oCCW));
  path.list.Add(Arc({0, 1}, {1, 0}, {0, 0}, oCW));
  path.list.Add(Arc({6, 0}, {6, 0}, {5, 0}, oCCW));
  // For a run of points the type stays 0, and laPtNum tells how many entries of laPts are used.
  auto* run = NewZeroedHeapRecord<TFLineArc>();
  run->laPtNum = 2;
  run->laPts[0] = {7, 0}, run->laPts[1] = {7, -2};
  path.list.Add(run);
  TM2dSvgWriter svg;
  svg.AddLineArcPath(&path.list, false);
  const std::string s = svg.ToString();
  // Negating Y mirrors the picture, so a counter-clockwise arc gets sweep flag 0 and a clockwise
  // one 1. SVG draws nothing for an arc whose ends coincide, hence the full circle is split into
  // two halves, by way of (4, 0). The gap between two records is bridged by a line, as in L6 0.
  EXPECT_NE(s.find("<path fill=\"none\" d=\"M1 0 A1 1 0 0 0 0 -1 A1 1 0 0 1 1 0 L6 0 A1 1 0 0 0 4 0 "
                   "A1 1 0 0 0 6 0 L7 0 L7 2\"/>"),
            std::string::npos)
      << s;
  TFRect b;
  ASSERT_TRUE(svg.Bounds(b));
  // The left edge of -1 comes from the whole circle about the origin; the two quarter turns
  // themselves stay at X >= 0.
  EXPECT_EQ(b, (TFRect{-1, 1, 7, -2}));  // the arcs' circles are inside the view

  // Three quarters counter-clockwise is a large arc; closed paths end with Z.
  TPath big;
  // The turn runs from 0 to 270 degrees. That is more than 180, so the large-arc flag must be 1,
  // or the short way round would be drawn.
  big.list.Add(Arc({1, 0}, {0, -1}, {0, 0}, oCCW));
  TM2dSvgWriter closed;
  closed.AddLineArcPath(&big.list, true);
  EXPECT_NE(closed.ToString().find("<path d=\"M1 0 A1 1 0 1 0 0 1 Z\"/>"), std::string::npos);
}

TEST(SvgWriter, HolesUseTheEvenOddRule) {
  TM2dSvgWriter svg;
  // Both rings must share one path element for the hole to appear: the point (2, 2) lies inside
  // two rings, an even number, and stays unfilled.
  svg.AddPolygons({{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {1, 3}, {3, 3}, {3, 1}}});
  EXPECT_NE(svg.ToString().find("<path fill-rule=\"evenodd\" d=\"M0 0 L4 0 L4 -4 L0 -4 Z M1 -1 L1 -3 L3 -3 L3 -1 Z\"/>"),
            std::string::npos);
}

TEST(SvgWriter, TextIsEscaped) {
  // The texts are std::string, not plain pointers, so that the NUL case can carry its length.
  struct Case { const char* name; std::string in, out; };
  const Case kCases[] = {
      {"markup", "<a href=\"x\">&'", "&lt;a href=&quot;x&quot;&gt;&amp;&apos;"},
      {"line ends", "a\tb\nc\r", "a b c "},
      {"controls", std::string("a\x01" "b\x7f", 4), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
      {"utf-8 kept", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"stray continuation", "\x80z", "\xEF\xBF\xBDz"},
      {"truncated", "\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong slash", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"nul", std::string("\0", 1), "\xEF\xBF\xBD"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Malformed UTF-8 is replaced byte by byte: the truncated sequence of two bytes gives two
    // replacements, the surrogate of three gives three. Tabs and line ends become spaces.
    EXPECT_EQ(TM2dSvgWriter::EscapeText(c.in), c.out);
  }
  TM2dSvgWriter svg;
  svg.BeginLayer("</g><script>");
  svg.AddLabel({1, 2}, "R&D <pad>");
  svg.SetTitle("a\"b");
  const std::string s = svg.ToString();
  EXPECT_NE(s.find(">R&amp;D &lt;pad&gt;</text>"), std::string::npos);
  EXPECT_NE(s.find("<text x=\"1\" y=\"-2\""), std::string::npos);
  EXPECT_NE(s.find(">&lt;/g&gt;&lt;script&gt;</text>"), std::string::npos);
  // Covers the whole document, so the layer name may not appear unescaped in an attribute either.
  EXPECT_EQ(s.find("<script"), std::string::npos);
  EXPECT_NE(s.find("<title>a&quot;b</title>"), std::string::npos);
}

TEST(SvgWriter, NonFiniteItemsAreLeftOut) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  TM2dSvgWriter svg;
  svg.AddPolygon({{0, 0}, {1, 0}, {1, 1}});
  svg.AddPolygon({{0, 0}, {nan, 0}, {1, 1}});
  svg.AddPolyline({{0, 0}, {inf, 5}});
  // One bad ring drops the whole item, including its good ring; drawing the rest could lose a hole
  // or an outline.
  svg.AddPolygons({{{0, 0}, {1, 0}, {1, 1}}, {{0, -inf}, {1, 0}, {1, 1}}});
  svg.AddPoint({nan, nan});
  svg.AddLabel({0, inf}, "x");
  TPath path;
  // Only the centre is bad here; the end points are finite, so checking those alone would let the
  // arc through.
  path.list.Add(Arc({1, 0}, {0, 1}, {0, nan}, oCCW));
  svg.AddLineArcPath(&path.list, true);
  svg.AddPolyline({{-1e308, 0}, {1e308, 0}});  // a view box this wide is no finite double
  EXPECT_EQ(svg.SkippedItems(), 7);
  TFRect b;
  ASSERT_TRUE(svg.Bounds(b));
  // Only the first polygon counts. A refused item must not widen the bounds, not even by its
  // finite points.
  EXPECT_EQ(b, (TFRect{0, 1, 1, 0}));
  const std::string s = svg.ToString();
  EXPECT_EQ(Count(s, "<path"), 1);
  EXPECT_EQ(s.find("nan"), std::string::npos);
  EXPECT_EQ(s.find("inf"), std::string::npos);
}

TEST(SvgWriter, WritesThroughATemporaryFile) {
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "svg-writer-test";
  // Leftovers of an aborted run would upset the file count below.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "pad.svg").string();
  {
    // The target already exists, so the write has to replace it. The inner scope closes the stream
    // first.
    std::ofstream old(path);
    old << "old picture";
  }
  TM2dSvgWriter svg;
  svg.AddPolygon({{0, 0}, {1, 0}, {1, 1}});
  std::string error;
  ASSERT_TRUE(svg.WriteFile(path, &error)) << error;
  std::stringstream text;
  {
    std::ifstream in(path, std::ios::binary);  // closed before the folder goes (Windows)
    text << in.rdbuf();
  }
  // Binary reading keeps the line ends as written, so the file can be compared byte for byte.
  EXPECT_EQ(text.str(), svg.ToString());
  int files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1) << "no temporary file is left behind";

  // A missing folder is an error and is not created; the message must contain the path.
  EXPECT_FALSE(svg.WriteFile((dir / "missing" / "pad.svg").string(), &error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_FALSE(svg.WriteFile("", &error));
  std::filesystem::remove_all(dir);
}

}  // namespace
