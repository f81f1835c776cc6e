// Test pictures held as plain pixel vectors with their scan-line arrays, and seeded random
// fillers, for the raster processor, filter and queryer tests.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "RastTypes.h"

// Holds test pictures as one vector of pixels, row after row, with an array of row pointers into
// it for the scan-line operations. Each constructor ends in Bind, which aims the pointers at the
// object's own vector, so a copy can be changed while its source stays as the reference. Anything
// that reallocates Px needs another Bind. The random fillers give equal pictures for equal size,
// seed and levels.
struct TPicture24 {
  int32_t W = 0, H = 0;
  std::vector<TBGR24> Px;
  TPConstBGR24sArray Lines;
  TPicture24(int32_t w, int32_t h, TBGR24 c = {}) : W(w), H(h), Px(static_cast<size_t>(w) * h, c) { Bind(); }
  TPicture24(const TPicture24& o) : W(o.W), H(o.H), Px(o.Px) { Bind(); }
  TPicture24& operator=(const TPicture24& o) {
    W = o.W, H = o.H, Px = o.Px;
    Bind();
    return *this;
  }
  TBGR24& At(int32_t x, int32_t y) { return Px[static_cast<size_t>(y) * W + x]; }
  const TBGR24& At(int32_t x, int32_t y) const { return Px[static_cast<size_t>(y) * W + x]; }
  void Bind() {
    Lines.assign(static_cast<size_t>(H > 0 ? H : 1), nullptr);
    for (int32_t y = 0; y < H; ++y) Lines[static_cast<size_t>(y)] = Px.data() + static_cast<size_t>(y) * W;
    if (H == 0) Lines[0] = Px.data();
  }
  bool operator==(const TPicture24& o) const { return W == o.W && H == o.H && Px == o.Px; }
};

struct TPicture8 {
  int32_t W = 0, H = 0;
  std::vector<uint8_t> Px;
  TPConstRGB8sArray Lines;
  TPicture8(int32_t w, int32_t h, uint8_t v = 0) : W(w), H(h), Px(static_cast<size_t>(w) * h, v) { Bind(); }
  TPicture8(const TPicture8& o) : W(o.W), H(o.H), Px(o.Px) { Bind(); }
  uint8_t& At(int32_t x, int32_t y) { return Px[static_cast<size_t>(y) * W + x]; }
  void Bind() {
    // Height 0 still gets one entry, which stays null here.
    Lines.assign(static_cast<size_t>(H > 0 ? H : 1), nullptr);
    for (int32_t y = 0; y < H; ++y) Lines[static_cast<size_t>(y)] = Px.data() + static_cast<size_t>(y) * W;
  }
};

inline TPicture24 RandomPicture24(int32_t w, int32_t h, uint32_t seed, int32_t levels = 256) {
  TPicture24 p(w, h);
  std::mt19937 rng(seed);
  for (TBGR24& c : p.Px) {
    // Levels must lie in 1 to 256, since 0 divides by zero and a larger value makes the factor 0.
    // With 8 the channels are multiples of 32 from 0 to 224.
    c.B = static_cast<uint8_t>(rng() % levels * (256 / levels));
    c.G = static_cast<uint8_t>(rng() % levels * (256 / levels));
    c.R = static_cast<uint8_t>(rng() % levels * (256 / levels));
  }
  return p;
}

inline TPicture8 RandomPicture8(int32_t w, int32_t h, uint32_t seed, int32_t levels = 256) {
  TPicture8 p(w, h);
  std::mt19937 rng(seed);
  for (uint8_t& c : p.Px) c = static_cast<uint8_t>(rng() % levels * (256 / levels));
  return p;
}
