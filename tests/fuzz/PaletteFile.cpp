// The palette text file: any bytes may be a palette file. Loading never fails on content,
// fills at most the 256 entries, and whatever it read saves and loads back to the same
// colours; a saved file loads and saves again to the same bytes.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "FuzzSupport.h"
#include "RastManager.h"

namespace {

// A private folder for the files of this process, removed at exit.
struct TScratch {
  std::filesystem::path Dir =
      std::filesystem::temp_directory_path() / ("crosslib-fuzz-palette-" + std::to_string(getpid()));
  TScratch() { std::filesystem::create_directories(Dir); }
  ~TScratch() {
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
};

std::string ReadAll(const std::filesystem::path& aPath) {
  std::ifstream in(aPath, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TMaxLogPalette Filled(uint8_t aSeed) {
  TMaxLogPalette p;
  p.palVersion = 0x300;
  p.palNumEntries = 256;
  for (size_t i = 0; i < 256; ++i)
    p.palPalEntry[i] = TPaletteEntry{static_cast<uint8_t>(i ^ aSeed), static_cast<uint8_t>(i + aSeed),
                                     static_cast<uint8_t>(aSeed), static_cast<uint8_t>(i)};
  return p;
}

bool SameColours(const TMaxLogPalette& a, const TMaxLogPalette& b) {
  for (size_t i = 0; i < 256; ++i) {
    const TPaletteEntry &x = a.palPalEntry[i], &y = b.palPalEntry[i];
    if (x.peRed != y.peRed || x.peGreen != y.peGreen || x.peBlue != y.peBlue) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize) {
  StartLibraryOnce();
  static TScratch scratch;
  const TRastManager& rm = *TRastManager::Instance();
  const std::filesystem::path in = scratch.Dir / "in.pal", saved = scratch.Dir / "saved.pal",
                              again = scratch.Dir / "again.pal";
  {
    std::ofstream out(in, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(aData), static_cast<std::streamsize>(aSize));
  }
  TMaxLogPalette loaded = Filled(0x5A);
  const TMaxLogPalette before = loaded;
  FUZZ_CHECK(rm.LoadPaletteFile(in.string(), loaded));  // content never makes it fail
  // Only the colours change.
  FUZZ_CHECK(loaded.palVersion == before.palVersion && loaded.palNumEntries == before.palNumEntries);
  for (size_t i = 0; i < 256; ++i) FUZZ_CHECK(loaded.palPalEntry[i].peFlags == before.palPalEntry[i].peFlags);

  rm.SavePaletteFile(saved.string(), loaded);
  TMaxLogPalette reloaded = Filled(0xA5);
  FUZZ_CHECK(rm.LoadPaletteFile(saved.string(), reloaded));
  FUZZ_CHECK(SameColours(loaded, reloaded));
  rm.SavePaletteFile(again.string(), reloaded);
  FUZZ_CHECK(ReadAll(saved) == ReadAll(again));
  return 0;
}
