// Start-up and shutdown of the whole library: the utility, geometry and raster kernels in
// that order (and the reverse at shutdown). A program calls InitializeCrossLibrary before
// it uses any manager, or holds a TCrossLibraryScope for its lifetime. Bitmaps may be made
// during start-up: no GUI application object is needed.
#pragma once

void InitializeCrossLibrary();
void FinalizeCrossLibrary();

class TCrossLibraryScope {
public:
  TCrossLibraryScope() { InitializeCrossLibrary(); }
  ~TCrossLibraryScope() { FinalizeCrossLibrary(); }
  TCrossLibraryScope(const TCrossLibraryScope&) = delete;
  TCrossLibraryScope& operator=(const TCrossLibraryScope&) = delete;
};
