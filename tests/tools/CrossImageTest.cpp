// The picture command end to end: the real program on real files, its output against the
// library's own run, and its refusals (exit status, message, no output file left).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "FmxBitmap.h"
#include "FmxImageFile.h"
#include "RastImageProcessTypes.h"
#include "RastManager.h"
#include "RastProcessor.h"

namespace {

namespace fs = std::filesystem;

// The output holds standard output and standard error together, in the order they reached the
// pipe.
struct TRun {
  int status;
  std::string output;
};

// The arguments go to the shell unquoted, so a space in a path would split it in two. If the pipe
// cannot be opened, the status stays -1.
TRun RunCommand(const std::string& args) {
  const std::string command = std::string(CROSS_CROSSIMAGE_PATH) + " " + args + " 2>&1";
  TRun run{-1, {}};
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, n);
  // The pipe is read to its end before pclose, since closing it earlier would lose output and
  // could break the command's writing. The result is a wait status and needs unpacking.
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Each test starts with a fresh folder holding just the input picture, so OtherFiles counts
// exactly what the test and the commands it ran have left there.
class CrossImage : public testing::Test {
protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("crossimage-test-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    In = (Dir / "in.png").string();
    TBitmap picture(24, 17, TPixelFormat::BGR);
    // The fixed seed gives the same noise on every run. Rows are addressed through Pitch because
    // they may be longer than the 24 * 3 = 72 bytes of pixels.
    std::mt19937 rng(3);
    for (int32_t y = 0; y < picture.Height(); ++y)
      for (int32_t x = 0; x < picture.Width() * 3; ++x) picture.Bits()[y * picture.Pitch() + x] = static_cast<uint8_t>(rng());
    std::string error;
    // PNG is lossless, so every later load of this file yields the same pixels.
    ASSERT_TRUE(SaveBitmapToFile(picture, In, "png", error)) << error;
  }
  void TearDown() override { fs::remove_all(Dir); }
  // Files in the folder other than the input.
  int32_t OtherFiles() const {
    int32_t n = 0;
    for (const auto& entry : fs::directory_iterator(Dir)) n += entry.path() != fs::path(In);
    return n;
  }
  fs::path Dir;
  std::string In;
};

// Sizes and formats are compared first, so that the row loop stays inside both pictures. Only
// Width * 3 bytes of each row count, leaving padding out; this needs pictures with three bytes a
// pixel.
bool SamePixels(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Bits() + y * a.Pitch(), b.Bits() + y * b.Pitch(), static_cast<size_t>(a.Width()) * 3) != 0)
      return false;
  return true;
}

}  // namespace

TEST_F(CrossImage, TwoProcessesGiveTheLibrarysPixels) {
  const std::string out = (Dir / "out.png").string();
  // The processes are applied in the order given, and the library calls below must follow the same
  // order.
  const TRun run = RunCommand(In + " " + out + " --process bcsContrast --process smRipple");
  ASSERT_EQ(run.status, 0) << run.output;
  TBitmap viaCommand, viaLibrary;
  std::string error;
  ASSERT_TRUE(LoadBitmapFromFile(out, viaCommand, error)) << error;
  // The library's run starts from the saved file, as the command's does, so both pass through the
  // same loading.
  ASSERT_TRUE(LoadBitmapFromFile(In, viaLibrary, error)) << error;
  TDynImageProcesses defaults;
  // The command line sets no variables, so the comparison uses the default entries, picked by
  // their position in this list.
  TRastManager::Instance()->Assign_TDynImageProcess_Default(defaults);
  TRastProcessor::Instance()->ImageProcess0(&viaLibrary, defaults[9], nullptr);   // bcsContrast
  TRastProcessor::Instance()->ImageProcess0(&viaLibrary, defaults[26], nullptr);  // smRipple
  EXPECT_TRUE(SamePixels(viaCommand, viaLibrary));
  EXPECT_EQ(OtherFiles(), 1);  // the output, no temporary file left
  // Other formats by the extension.
  ASSERT_EQ(RunCommand(In + " " + (Dir / "out.bmp").string() + " --process ipInvert").status, 0);
  // This run reads the BMP that the previous one wrote, so the order matters and reading that
  // format is tried as well.
  ASSERT_EQ(RunCommand((Dir / "out.bmp").string() + " " + (Dir / "out.jpg").string() + " --process ipInvert").status, 0);
  TBitmap jpeg;
  EXPECT_TRUE(LoadBitmapFromFile((Dir / "out.jpg").string(), jpeg, error)) << error;
  // JPEG is lossy, so the width is compared and not the pixels.
  EXPECT_EQ(jpeg.Width(), 24);
}

TEST_F(CrossImage, ListShowsTheDefaultProcessesWithTheirVariables) {
  const TRun run = RunCommand("--list");
  ASSERT_EQ(run.status, 0);
  int32_t lines = 0;
  for (char c : run.output) lines += c == '\n';
  // Error output is counted too, so a stray warning line would also break this number.
  EXPECT_EQ(lines, 36);
  // The newline right after 125 shows that this process has a single variable.
  EXPECT_NE(run.output.find(" 8  gmDichotomy     V0=125\n"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("srDelete        V0=85 V1=100 V2=65 V3=5 V4=5 V5=10"), std::string::npos);
  EXPECT_NE(run.output.find("fmEdgeDetect    V0=box["), std::string::npos);
}

TEST_F(CrossImage, RefusalsLeaveNoOutput) {
  struct Case {
    const char* name;
    std::string args;
    int status;
    const char* message;
  };
  const std::string out = (Dir / "out.png").string();
  // Status 2 is for a command line that is refused, 1 for a file that cannot be read or written.
  const Case cases[] = {
      {"unknown process", In + " " + out + " --process noSuchThing", 2, "unknown process \"noSuchThing\""},
      {"missing input", (Dir / "missing.png").string() + " " + out + " --process ipInvert", 1, "cannot read"},
      {"not a picture", (Dir / "in.png").string() + ".txt " + out + " --process ipInvert", 1, "cannot read"},
      {"unwritable output", In + " " + (Dir / "no" / "such" / "dir.png").string() + " --process ipInvert", 1,
       "cannot write"},
      {"unknown output format", In + " " + (Dir / "out.xyz").string() + " --process ipInvert", 1, "cannot write"},
      {"overwriting the input", In + " " + In + " --process ipInvert", 2, "--in-place"},
      {"no process", In + " " + out, 2, "usage"},
      {"unknown option", "--fast " + In + " " + out, 2, "unknown option --fast"},
  };
  { std::FILE* f = std::fopen((In + ".txt").c_str(), "w"); std::fputs("not a picture", f); std::fclose(f); }
  // The text file has to exist before the loop: without it the "not a picture" row would merely
  // repeat the missing input.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TRun run = RunCommand(c.args);
    EXPECT_EQ(run.status, c.status) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    // Checked after every row, so a partial or temporary output is pinned to the case that left
    // it.
    EXPECT_EQ(OtherFiles(), 1);  // the text file only
  }
  // With the text file gone, the last count in this test can expect 0.
  fs::remove(In + ".txt");
  // With --in-place the input is replaced.
  TBitmap before, after;
  std::string error;
  ASSERT_TRUE(LoadBitmapFromFile(In, before, error));
  // The option stands in for the output name, so a single path is given.
  ASSERT_EQ(RunCommand(In + " --in-place --process ipInvert").status, 0);
  ASSERT_TRUE(LoadBitmapFromFile(In, after, error));
  EXPECT_FALSE(SamePixels(before, after));
  EXPECT_EQ(OtherFiles(), 0);
}
