// The crossgeom command end to end: the real program on WKT from a file and from standard
// input, every operation on a small case with a known answer, the SVG of input and result,
// and the refusals (bad WKT, unknown operation or option, missing number) with status 2.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A status of -1 stands for a run that did not end with an ordinary exit, so it matches none of
// the expected codes 0, 1 and 2.
struct TRun {
  int status = -1;
  std::string out, err;
};

// The folder is made on the first call and the same path is returned afterwards. The process id in
// its name keeps test programs running side by side apart. Files written by one test are still
// there for the next.
fs::path Scratch() {
  static const fs::path dir = [] {
    fs::path d = fs::path(::testing::TempDir()) / ("crossgeom-test-" + std::to_string(::getpid()));
    fs::create_directories(d);
    return d;
  }();
  return dir;
}

// A file that cannot be opened reads as an empty string, so a missing output shows up as a failed
// comparison in the test.
std::string ReadAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is flushed and closed on return, so a command started afterwards sees the whole text.
void WriteAll(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// Runs crossgeom with aArgs (quoted by the caller where needed) and aStdin on its input.
TRun CrossGeom(const std::string& aArgs, const std::string& aStdin = "") {
  // Each call reuses these three names and overwrites the previous run's output. A test that feeds
  // one result to a second run therefore saves it under a name of its own first.
  const fs::path in = Scratch() / "stdin.wkt", out = Scratch() / "stdout.txt", err = Scratch() / "stderr.txt";
  WriteAll(in, aStdin);
  // The paths are in single quotes so that spaces in them survive the shell, while aArgs is left
  // bare to be split into words. Input is redirected even when aArgs names a file; the command
  // then finds it empty by default.
  const std::string cmd = std::string("'") + CROSSGEOM_PATH + "' " + aArgs + " < '" + in.string() + "' > '" +
                          out.string() + "' 2> '" + err.string() + "'";
  const int raw = std::system(cmd.c_str());
  TRun r;
  // std::system returns a wait status, not the exit code, which has to be unpacked. A program the
  // shell cannot find gives the shell's own code, 127, rather than -1.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = ReadAll(out);
  r.err = ReadAll(err);
  return r;
}

const std::string kSquare = "POLYGON((0 0, 4 0, 4 4, 0 4, 0 0))\n";
// The hole runs clockwise, against the outer ring. The area is 10 * 10 - 2 * 2 = 96.
const std::string kSquareWithHole = "POLYGON((0 0, 10 0, 10 10, 0 10, 0 0), (4 4, 4 6, 6 6, 6 4, 4 4))\n";

TEST(CrossGeom, Measures) {
  struct Case {
    const char* name;
    std::string args, input, out;
  };
  // Orientation prints one line per polygon and one word per ring. Clearance prints each pair of
  // geometries, counted from 1, with its distance: the second square's corner (7 4) and the line's
  // end (4 10) are sqrt(9 + 36) = 6.708... apart. Text is compared, so every printed digit counts.
  const Case kCases[] = {
      {"area", "area", kSquare + kSquareWithHole, "16\n96\n"},
      {"orientation", "orientation", kSquareWithHole + "POLYGON((0 0, 0 1, 1 1, 0 0))", "CCW CW\nCW\n"},
      {"clearance", "clearance",
       kSquare + "POLYGON((7 0, 9 0, 9 4, 7 4, 7 0))\nLINESTRING(0 10, 4 10)\nPOINT(2 -1)\n",
       "1 2 3\n1 3 6\n1 4 1\n2 3 6.708203932499369\n2 4 5.0990195135927845\n3 4 11\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRun r = CrossGeom(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

TEST(CrossGeom, ShapeOperations) {
  struct Case {
    const char* name;
    std::string args, input, out;
  };
  // The hull is taken over all geometries together, and the inner point (1 1) drops out. Shrinking
  // by 1 turns the span 0..4 into 1..3. Merge joins the hole to the outer ring by a bridge between
  // (0 6) and (4 6), walked once each way, so both points appear twice. Its input rings are left
  // open, without the closing point.
  const Case kCases[] = {
      {"hull", "hull", "MULTIPOINT((0 0), (2 0), (1 1), (2 2), (0 2))\nLINESTRING(1 3, 1 -1)",
       "POLYGON((2 0, 2 2, 1 3, 0 2, 0 0, 1 -1, 2 0))\n"},
      {"shrink", "offset -1", kSquare, "POLYGON((3 1, 3 3, 1 3, 1 1, 3 1))\n"},
      {"merge", "merge", "POLYGON((0 0, 10 0, 10 10, 0 10))\nPOLYGON((4 4, 6 4, 6 6, 4 6))",
       "POLYGON((0 10, 0 6, 4 6, 6 6, 6 4, 4 4, 4 6, 0 6, 0 0, 10 0, 10 10, 0 10))\n"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRun r = CrossGeom(c.args, c.input);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// Searching backwards from position 0 can match only at the start of the line, so a prefix further
// along is not counted.
int Lines(const std::string& s, const std::string& prefix) {
  int n = 0;
  std::istringstream in(s);
  for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0;
  return n;
}

// Reading stops at the first text that is not a number, and empty output sums to 0, so a failed
// area run cannot pass for the expected total.
double SumOfLines(const std::string& s) {
  std::istringstream in(s);
  double sum = 0;
  for (double v; in >> v;) sum += v;
  return sum;
}

TEST(CrossGeom, PiecesCoverTheInput) {
  // A square with a hole: triangles once the hole is cut in, covering 100 - 4; an L: split
  // at its notch into two pieces.
  TRun r = CrossGeom("triangulate", kSquareWithHole);
  ASSERT_EQ(r.status, 0) << r.err;
  // Cutting in the hole gives a ring of 4 + 4 + 2 = 10 points, the bridge ends counting twice, and
  // a ring of n points makes n - 2 triangles: 8.
  EXPECT_GE(Lines(r.out, "POLYGON(("), 8) << r.out;
  const fs::path tris = Scratch() / "tris.wkt";
  WriteAll(tris, r.out);
  EXPECT_NEAR(SumOfLines(CrossGeom("area '" + tris.string() + "'").out), 96, 1e-12);

  r = CrossGeom("split", "POLYGON((0 0, 2 0, 2 1, 1 1, 1 2, 0 2))");
  ASSERT_EQ(r.status, 0) << r.err;
  // The count alone would accept wrong pieces, so the areas are summed below as well: the L is a 2
  // by 2 square less a 1 by 1 corner, 3.
  EXPECT_EQ(Lines(r.out, "POLYGON(("), 2) << r.out;
  const fs::path pieces = Scratch() / "pieces.wkt";
  WriteAll(pieces, r.out);
  r = CrossGeom("area '" + pieces.string() + "'");
  EXPECT_NEAR(SumOfLines(r.out), 3, 1e-12);

  // A grown square: area 16 + 4 * 4 * 1 + pi, within the flattening of its corners.
  r = CrossGeom("offset 1", kSquare);
  ASSERT_EQ(r.status, 0) << r.err;
  const fs::path grown = Scratch() / "grown.wkt";
  WriteAll(grown, r.out);
  EXPECT_NEAR(std::stod(CrossGeom("area '" + grown.string() + "'").out), 32 + 3.14159265, 1e-2);
  // Its hole shrinks as the polygon grows.
  r = CrossGeom("offset 0.5", kSquareWithHole);
  WriteAll(grown, r.out);
  // The 2 by 2 hole loses 0.5 on each side and stays as a 1 by 1 hole, so two rings must remain,
  // still wound in opposite directions.
  EXPECT_EQ(CrossGeom("orientation '" + grown.string() + "'").out, "CCW CW\n");
}

TEST(CrossGeom, SimplifyKeepsEndsAndInputPoints) {
  std::string line = "LINESTRING(";
  // Builds a zigzag of eleven points, 0 0, 1 0.1, 2 0 and so on to 10 0. The closing bracket is
  // left off here and added at each use.
  for (int i = 0; i <= 10; ++i) line += (i ? ", " : "") + std::to_string(i) + " " + (i % 2 ? "0.1" : "0");
  const TRun r = CrossGeom("simplify 5", line + ")");
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.out.rfind("LINESTRING(0 0, ", 0), 0u) << r.out;
  EXPECT_NE(r.out.find(", 10 0)\n"), std::string::npos) << r.out;
  // Eleven points have ten commas between them, so fewer than ten means that at least one point
  // was dropped.
  EXPECT_LT(std::count(r.out.begin(), r.out.end(), ','), 10) << r.out;
  EXPECT_EQ(CrossGeom("simplify 0", line + ")").out, line + ")\n") << "tolerance 0 keeps every point";
}

TEST(CrossGeom, InputFromAFileAndThePicture) {
  const fs::path in = Scratch() / "pad.wkt", svg = Scratch() / "pad.svg";
  // The input mixes a comment line, blank lines, and two geometries on one line parted by a
  // semicolon.
  WriteAll(in, "# a pad and its neighbour\n" + kSquare + "\n\nPOLYGON((7 0, 9 0, 9 4, 7 4, 7 0)); LINESTRING(0 6, 9 6)\n");
  // A picture left from an earlier run would satisfy the checks below even if this run wrote none.
  fs::remove(svg);
  const TRun r = CrossGeom("--svg '" + svg.string() + "' offset 0.5 '" + in.string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // The line grows into a polygon too. The gap of 3 between the squares shrinks to 2, and the
  // line's outline starts at y 5.5, above the square's new top at 4.5, so all three stay separate.
  EXPECT_EQ(Lines(r.out, "POLYGON(("), 3);
  const std::string picture = ReadAll(svg);
  EXPECT_EQ(picture.rfind("<?xml", 0), 0u);
  EXPECT_NE(picture.find(">input</text>"), std::string::npos);
  EXPECT_NE(picture.find(">result: offset</text>"), std::string::npos);
  // SVG counts y downwards, so the corner (4 4) is written as 4 -4, and Z takes the place of the
  // repeated first point.
  EXPECT_NE(picture.find("<path fill-rule=\"evenodd\" d=\"M0 0 L4 0 L4 -4 L0 -4 Z\"/>"), std::string::npos)
      << "the input is drawn, y flipped";
  EXPECT_EQ(picture.find("<path", picture.find(">result: offset<")), std::string::npos) << "legend after the layers";

  // Clearance draws the facing points.
  const TRun c = CrossGeom("--svg '" + svg.string() + "' clearance '" + in.string() + "'");
  ASSERT_EQ(c.status, 0) << c.err;
  EXPECT_NE(ReadAll(svg).find(">facing points</text>"), std::string::npos);
}

TEST(CrossGeom, RefusalsAndTheirStatus) {
  struct Case {
    const char* name;
    std::string args, input;
    int status;
    std::string message;
  };
  // Status 2 is for a command line or input text that is refused, 1 for a well-formed request that
  // cannot be carried out. Each message is a fragment to be found anywhere in standard error.
  const Case kCases[] = {
      {"bad WKT", "area", "POLYGON((0 0, 1 0, 1 1, 0 0)", 2, "line 1: bad WKT"},
      {"garbage after a polygon", "area", kSquare + "POLYGON((0 0, 1 0, 1 1, 0 0)) x", 2, "line 2: bad WKT"},
      {"not WKT at all", "area", "hello", 2, "unsupported geometry type 'hello'"},
      {"non-finite", "area", "POLYGON((0 0, nan 0, 1 1, 0 0))", 2, "line 1: "},
      {"short ring", "area", "POLYGON((0 0, 1 1))", 2, "at least 3 points"},
      {"no geometry", "area", "# nothing\n\n", 2, "no geometry"},
      {"unknown operation", "buffer 1", kSquare, 2, "unknown operation 'buffer' (known: area, orientation, hull"},
      {"unknown option", "--frobnicate area", kSquare, 2, "unknown option '--frobnicate'"},
      {"missing number", "offset", kSquare, 2, "offset needs a number"},
      {"not a number", "simplify abc", kSquare, 2, "'abc' is not one"},
      {"infinite number", "offset inf", kSquare, 2, "'inf' is not one"},
      {"missing file", "area /nonexistent/in.wkt", "", 2, "cannot read /nonexistent/in.wkt"},
      {"two inputs", "area a.wkt b.wkt", "", 2, "more than one input"},
      {"svg without a name", "area --svg", kSquare, 2, "--svg needs a file name"},
      {"hull of two points", "hull", "LINESTRING(0 0, 1 1)", 1, "at least 3 distinct points"},
      {"hull of collinear points", "hull", "LINESTRING(0 0, 1 1, 2 2)", 1, "no area"},
      {"area of a line", "area", "LINESTRING(0 0, 1 1)", 1, "geometry 1 is a polyline"},
      {"clearance of one", "clearance", kSquare, 1, "at least 2 geometries"},
      {"picture into a missing folder", "--svg /nonexistent/x.svg area", kSquare, 1, "cannot create a file beside"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    const TRun r = CrossGeom(c.args, c.input);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // A refusal with status 2 must come before anything is printed; for status 1 standard output
    // is not checked.
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
    }
  }
  // Help that was asked for is no error: it goes to standard output with status 0.
  const TRun help = CrossGeom("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("usage: crossgeom"), std::string::npos);
}

}  // namespace
