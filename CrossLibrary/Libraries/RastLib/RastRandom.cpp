#include "RastRandom.h"

namespace {

// xorshift64* : fast, well spread, and the same sequence on every platform (the standard
// library's distributions are not specified bit for bit).
uint64_t gState = 0x9E3779B97F4A7C15ull;

uint32_t Next32() {
  gState ^= gState >> 12;
  gState ^= gState << 25;
  gState ^= gState >> 27;
  return static_cast<uint32_t>((gState * 0x2545F4914F6CDD1Dull) >> 32);
}

}  // namespace

void RandSeed(uint32_t aSeed) {
  // splitmix64 of the seed, so that neighbouring seeds start far apart; never zero.
  uint64_t z = aSeed + 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  gState = z != 0 ? z : 0x9E3779B97F4A7C15ull;
}

int32_t Random(int32_t aRange) {
  if (aRange <= 0) return 0;
  // Multiply-high maps the 32-bit draw onto 0 .. aRange - 1 without a division.
  return static_cast<int32_t>((static_cast<uint64_t>(Next32()) * static_cast<uint32_t>(aRange)) >> 32);
}
