// Shared pieces of the fuzz targets: a property check that stops the run with a message
// (libFuzzer then keeps the input as a crash), and the library's start-up, made once per
// process and ended at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "CrossLibrary.h"
#include "FmxApplication.h"

#define FUZZ_CHECK(cond)                                                                   \
  do {                                                                                     \
    if (!(cond)) {                                                                         \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond);    \
      std::abort();                                                                        \
    }                                                                                      \
  } while (0)

inline void StartLibraryOnce() {
  static TCrossLibraryScope library;
  // Messages the conversions show go nowhere: there is no user to read them.
  static const bool quiet = [] {
    SetMessageHook([](const std::string&) {});
    return true;
  }();
  (void)quiet;
}

// Reads the input from the front: fixed-size values first, the rest as bytes.
class TFuzzInput {
public:
  TFuzzInput(const uint8_t* aData, size_t aSize) : FData(aData), FSize(aSize) {}
  size_t Left() const { return FSize - FPos; }
  uint8_t Byte() { return FPos < FSize ? FData[FPos++] : 0; }
  uint32_t U32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | Byte();
    return v;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  // The next aCount bytes (fewer at the end) as text.
  std::string Text(size_t aCount) {
    const size_t n = aCount < Left() ? aCount : Left();
    std::string s(reinterpret_cast<const char*>(FData + FPos), n);
    FPos += n;
    return s;
  }
  std::string Rest() { return Text(Left()); }
  const uint8_t* Here() const { return FData + FPos; }

private:
  const uint8_t* FData;
  size_t FSize;
  size_t FPos = 0;
};
