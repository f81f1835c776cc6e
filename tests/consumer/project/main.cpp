// Starts the installed library, uses a manager base and a bitmap, and reports success.
#include <CrossLibrary.h>
#include <FmxBitmap.h>
#include <UtyBase.h>

#include <cstdio>

int main() {
  TCrossLibraryScope library;
  TBitmap bmp(4, 3);
  TBitmapData data;
  if (!bmp.Map(TMapAccess::ReadWrite, data)) return 1;
  data.SetPixel(1, 1, 0xFF102030);
  const bool ok = data.GetPixel(1, 1) == 0xFF102030 && Round(2.5) == 2;
  bmp.Unmap(data);
  std::printf("consumer %s\n", ok ? "ok" : "failed");
  return ok ? 0 : 1;
}
