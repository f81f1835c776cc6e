// Palettes of the raster manager, kept as the bitmap's colour table, and the palette text file.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <locale>

#include "RastManager.h"
#include "RastManagerInternal.h"
#include "UtyStringManager.h"

using RastManagerDetail::QuadTable;
using RastManagerDetail::Queryer;

namespace {

// Packs the bytes as alpha, red, green, blue from the top down with alpha at full, so (1, 2, 3)
// gives 0xFF010203. The table setters that build entries here pass through it, which keeps those
// entries opaque.
inline TAlphaColor OpaqueColor(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | static_cast<TAlphaColor>(r) << 16 | static_cast<TAlphaColor>(g) << 8 | b;
}

// Reads the first three integers of a palette line. A number that is not a plain integer
// spoils the line; values are clamped to a byte.
bool ReadPaletteLine(const std::string& line, uint8_t (&values)[3]) {
  const TStringManager* sm = TStringManager::Instance();
  if (sm == nullptr) return false;
  int32_t found = 0;
  // The position counts from 1 and GetNextNumber moves it on, which is why the loop runs up to and
  // including length.
  int32_t startID = 1;
  const int32_t length = static_cast<int32_t>(line.size());
  while (found < 3 && startID <= length) {
    const int32_t before = startID;
    std::string piece;
    sm->GetNextNumber(line, true, true, startID, piece);
    if (!piece.empty()) {
      int64_t v = 0;
      const char* first = piece.data();
      const char* last = piece.data() + piece.size();
      // from_chars takes a leading minus but no plus, so the plus is stepped over by hand.
      if (*first == '+') ++first;
      const auto [end, ec] = std::from_chars(first, last, v);
      // Requiring the parse to reach the end rejects "1.5", where it stops at the point; a value
      // too large for 64 bits fails through ec.
      if (ec != std::errc() || end != last) return false;
      // Values outside a byte are pulled to the nearest end: 300 is stored as 255 and -5 as 0.
      values[found++] = static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
    }
    if (startID <= before) ++startID;  // a start on a blank or letter: step over it
  }
  return found == 3;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Palettes

bool TRastManager::GetPalette_TBitmap(TBitmap* aBmp, TMaxLogPalette& aPalette) const {
  // On an empty bitmap aPalette is left exactly as the caller passed it.
  if (Queryer().IsEmpty_TBitmap(aBmp)) return false;
  aPalette.palVersion = 0x300;
  aPalette.palNumEntries = 256;
  for (size_t i = 0; i < 256; ++i) {
    const TAlphaColor c = aBmp->ColorTable()[i];
    aPalette.palPalEntry[i] = TPaletteEntry{AlphaColorR(c), AlphaColorG(c), AlphaColorB(c), 0};
  }
  return true;
}

void TRastManager::AssignGrayLevePalette(TBitmap* aBmp) const { AssignPalette_TBitmap(aBmp, gGrayPalette); }

void TRastManager::AssignPalette(TBitmap* frBmp, TBitmap* toBmp) const {
  if (frBmp != nullptr && toBmp != nullptr) toBmp->SetColorTable(frBmp->ColorTable());
}

// Starts from the bitmap's present table, so a short palette replaces only its own entries: with
// palNumEntries 16, entries 16 to 255 keep their colours.
void TRastManager::AssignPalette_TBitmap(TBitmap* aBmp, const TMaxLogPalette& aPalette) const {
  if (aBmp == nullptr) return;
  TBitmapColorTable table = aBmp->ColorTable();
  // The limit of 256 keeps a larger palNumEntries from running past the table.
  const size_t n = std::min<size_t>(aPalette.palNumEntries, 256);
  for (size_t i = 0; i < n; ++i) {
    const TPaletteEntry& e = aPalette.palPalEntry[i];
    table[i] = OpaqueColor(e.peRed, e.peGreen, e.peBlue);
  }
  aBmp->SetColorTable(table);
}

void TRastManager::AssignPalette_TColorTable(TBitmap* aBmp, const TColorTable& aColorTable) const {
  if (aBmp == nullptr) return;
  // All 256 entries are written below, so the bitmap's present table need not be read first.
  TBitmapColorTable table;
  for (size_t i = 0; i < 256; ++i) {
    const tagRGBQUAD& q = aColorTable[i];
    table[i] = OpaqueColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
  }
  aBmp->SetColorTable(table);
}

void TRastManager::AssignPaletteColor(TBitmap* aBmp, int32_t aIndex, TAlphaColor aColor) const {
  if (aBmp == nullptr || aIndex < 0 || aIndex > 255) return;
  tagRGBQUAD q;
  // Going through tagRGBQUAD drops the alpha of aColor; the stored entry is opaque whatever was
  // passed in.
  TColorToTRGBQuad(aColor, q);
  TBitmapColorTable table = aBmp->ColorTable();
  table[static_cast<size_t>(aIndex)] = OpaqueColor(q.rgbRed, q.rgbGreen, q.rgbBlue);
  aBmp->SetColorTable(table);
}

void TRastManager::AssignSystemPalette(TBitmap* aBmp) const {
  if (aBmp != nullptr) aBmp->SetColorTable(GreyColorTable());
}

bool TRastManager::LoadPaletteFile(const std::string& fn, TMaxLogPalette& aPalette) const {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(fn, ec)) return false;
  std::ifstream in(fn, std::ios::binary);
  if (!in) return false;
  std::string line;
  // Skips the three header lines that SavePaletteFile writes. Their content is not checked, and
  // palVersion and palNumEntries of aPalette stay as they were.
  for (int32_t i = 0; i < 3 && std::getline(in, line); ++i) {
  }
  size_t entry = 0;
  // A line that does not parse is passed over without using up an entry. If the file ends early,
  // the remaining entries keep the caller's values and the result is still true.
  while (entry < 256 && std::getline(in, line)) {
    // Lines are saved with CR LF, and getline in binary mode removes only the LF.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    uint8_t bgr[3];
    if (!ReadPaletteLine(line, bgr)) continue;
    TPaletteEntry& e = aPalette.palPalEntry[entry++];
    // The file holds blue, green, red in that order, matching what SavePaletteFile writes.
    e.peBlue = bgr[0], e.peGreen = bgr[1], e.peRed = bgr[2];
  }
  return true;
}

bool TRastManager::SavePaletteFile(const std::string& fn, const TMaxLogPalette& aPalette) const {
  std::ofstream out(fn, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("Cannot create file \"" + fn + "\"");
  // The classic locale keeps a global locale from putting digit grouping into the numbers.
  out.imbue(std::locale::classic());
  out << "Tellimorn-Palette\r\n" << aPalette.palVersion << "\r\n" << aPalette.palNumEntries << "\r\n";
  for (const TPaletteEntry& e : aPalette.palPalEntry)
    out << static_cast<int32_t>(e.peBlue) << ' ' << static_cast<int32_t>(e.peGreen) << ' '
        << static_cast<int32_t>(e.peRed) << "\r\n";
  // Closing flushes the buffer, so a failed write may show only now; the stream has to be tested
  // after this call.
  out.close();
  if (!out) throw EInOutError("Cannot write file \"" + fn + "\"");
  return true;
}

void TRastManager::GetTColorTable(TBitmap* aCanvasHandle, TColorTable& aColorTable, int32_t& aColorCount) const {
  if (aCanvasHandle != nullptr) {
    aColorTable = QuadTable(*aCanvasHandle);
  } else {
    // Without a bitmap the caller gets a grey ramp in which entry i is (i, i, i).
    for (size_t i = 0; i < 256; ++i) {
      const uint8_t v = static_cast<uint8_t>(i);
      aColorTable[i] = tagRGBQUAD{v, v, v, 0};
    }
  }
  aColorCount = 256;
}
