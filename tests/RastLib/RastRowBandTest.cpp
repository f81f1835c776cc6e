// The row-band helper and the raster loops built on it: any thread count gives the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "FmxBitmap.h"
#include "RastManager.h"
#include "RastPainter.h"
#include "RastProcessor.h"
#include "RastRowBand.h"
#include "RastTransformer.h"

namespace {

// Restores the library-wide thread setting when a test ends.
class TThreadSetting {
public:
  // Create this before the first change of the setting. The destructor then restores the saved
  // value even when a failed ASSERT leaves the test early.
  TThreadSetting() : FSaved(GetRastThreadCount()) {}
  ~TThreadSetting() { SetRastThreadCount(FSaved); }

private:
  int32_t FSaved;
};

// Lock guards both containers while bands may run at the same time. They are read without it once
// ForEachRowBand has returned.
struct TBandLog {
  std::mutex Lock;
  std::vector<std::pair<int32_t, int32_t>> Bands;
  std::set<std::thread::id> Threads;
};

// Records each band and the thread that ran it. Bands can finish in any order, so they are sorted
// by first row before the tests walk through them.
void LogBands(int32_t aHeight, int64_t aWorkPerRow, TBandLog& aLog) {
  ForEachRowBand(aHeight, aWorkPerRow, [&](int32_t y0, int32_t y1) {
    std::lock_guard lock(aLog.Lock);
    aLog.Bands.emplace_back(y0, y1);
    aLog.Threads.insert(std::this_thread::get_id());
  });
  std::sort(aLog.Bands.begin(), aLog.Bands.end());
}

}  // namespace

TEST(RowBand, BandsCoverEveryRowOnceAtAnyThreadCount) {
  TThreadSetting keep;
  for (const int32_t threads : {0, 1, 2, 3, 7}) {
    SetRastThreadCount(threads);
    for (const int32_t height : {1, 2, 17, 1000, 4099}) {
      TBandLog log;
      LogBands(height, 4096, log);
      // Each band must start where the one before ended, which rules out gaps and overlaps at
      // once. Bands are half-open: for height 17, [0, 9) and [9, 17) would pass, and the walk must
      // end at 17.
      int32_t next = 0;
      for (const auto& [y0, y1] : log.Bands) {
        EXPECT_EQ(y0, next) << "threads " << threads << " height " << height;
        EXPECT_LT(y0, y1);
        next = y1;
      }
      EXPECT_EQ(next, height) << "threads " << threads;
    }
  }
}

TEST(RowBand, SmallWorkAndOneThreadRunInlineOnTheCaller) {
  TThreadSetting keep;
  SetRastThreadCount(0);
  TBandLog small;
  LogBands(64, 16, small);  // 1 KiB in all
  ASSERT_EQ(small.Bands.size(), 1u);
  // A single band alone does not prove that no worker was started, so the thread id is compared
  // too.
  EXPECT_EQ(*small.Threads.begin(), std::this_thread::get_id());

  SetRastThreadCount(1);
  EXPECT_EQ(RastThreadsInUse(), 1);
  TBandLog serial;
  // The declared work is about 4.2 billion units, far from small, so it is the setting of 1 that
  // keeps this on the caller. The figure is only a hint to the helper; the callback does no such
  // work.
  LogBands(4000, 1 << 20, serial);
  ASSERT_EQ(serial.Bands.size(), 1u);
  EXPECT_EQ(*serial.Threads.begin(), std::this_thread::get_id());

  ForEachRowBand(0, 1 << 20, [](int32_t, int32_t) { FAIL() << "no rows, no band"; });
}

TEST(RowBand, ThreadSetting) {
  TThreadSetting keep;
  // Negative settings are stored as 0, and 0 still has to resolve to at least one thread.
  SetRastThreadCount(-5);
  EXPECT_EQ(GetRastThreadCount(), 0);
  EXPECT_GE(RastThreadsInUse(), 1);
  SetRastThreadCount(3);
  EXPECT_EQ(GetRastThreadCount(), 3);
  EXPECT_EQ(RastThreadsInUse(), 3);
}

TEST(RowBand, AnExceptionInABandReachesTheCaller) {
  TThreadSetting keep;
  SetRastThreadCount(4);
  EXPECT_THROW(ForEachRowBand(1000, 1 << 16,
                              [](int32_t y0, int32_t y1) {
                                // Exactly one band holds row 500, however the rows are split, so
                                // one band throws. The helper has to carry the exception over to
                                // the caller, because one that escapes a std::thread function ends
                                // the program.
                                if (y0 <= 500 && 500 < y1) throw std::runtime_error("band");
                              }),
               std::runtime_error);
}

namespace {

// Copies whole rows including any padding, so stray writes past the last pixel also count as a
// difference. The product is taken in ptrdiff_t to keep it out of 32-bit arithmetic.
std::vector<uint8_t> Bytes(const TBitmap& aBmp) {
  return std::vector<uint8_t>(aBmp.Bits(), aBmp.Bits() + static_cast<ptrdiff_t>(aBmp.Pitch()) * aBmp.Height());
}

// A deterministic picture with every byte value.
TBitmap Pattern(int32_t w, int32_t h, TPixelFormat f) {
  TBitmap bmp(w, h, f);
  uint32_t x = 12345;
  for (uint8_t* p = bmp.Bits(); p != bmp.Bits() + static_cast<ptrdiff_t>(bmp.Pitch()) * h; ++p) {
    // Unsigned overflow wraps by definition, so the sequence is the same on each platform. The
    // stored byte comes from bits 16 to 23, since the low bits of such a generator repeat after a
    // short cycle.
    x = x * 1103515245u + 12345u;
    *p = static_cast<uint8_t>(x >> 16);
  }
  return bmp;
}

// Each operation's bytes, run at one thread, then compared at other settings.
using TOperation = std::function<std::vector<uint8_t>()>;

// The result at one thread is the reference. The operation runs four times, so it must build its
// bitmaps afresh on each call and depend on nothing left by an earlier run.
void ExpectSameBytesAtEveryThreadCount(const char* aName, const TOperation& aOp) {
  TThreadSetting keep;
  SetRastThreadCount(1);
  const std::vector<uint8_t> serial = aOp();
  ASSERT_FALSE(serial.empty()) << aName;
  for (const int32_t threads : {2, 3, 0}) {
    SetRastThreadCount(threads);
    // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of both byte
    // vectors.
    EXPECT_TRUE(aOp() == serial) << aName << " differs at " << threads << " threads";
  }
}

}  // namespace

TEST(RowBand, PictureOperationsGiveTheSameBytesAtAnyThreadCount) {
  TRastPainter& painter = *TRastPainter::Instance();
  const std::vector<std::pair<const char*, TOperation>> ops = {
      {"wheel BGRA",
       [&] {
         TBitmap b(301, 300, TPixelFormat::BGRA);
         painter.Paint_HueSaturationCircle(&b, 200, 0x102030);
         return Bytes(b);
       }},
      {"wheel RGB",
       [&] {
         TBitmap b(300, 301, TPixelFormat::RGB);
         painter.Paint_HueSaturationCircle(&b, 77, 0x102030);
         return Bytes(b);
       }},
      {"HSV gradient",
       [&] {
         TBitmap b(256, 700, TPixelFormat::BGR);
         painter.Paint_HSVGradient(&b, cHue, 0, 200, 180, 0);
         return Bytes(b);
       }},
      {"RGB gradient",
       [&] {
         TBitmap b(640, 480, TPixelFormat::RGBA);
         painter.Paint_RGBGradient(&b, 0.7, 1.3, 2.9, 0);
         return Bytes(b);
       }},
      {"fill rectangle",
       [&] {
         // Starting from a pattern instead of a blank bitmap makes changes outside the rectangle
         // visible in the comparison.
         TBitmap b = Pattern(700, 500, TPixelFormat::BGRA);
         const TRect r{5, 3, 690, 497};
         painter.FillTBitmap(&b, 0x80FF4020u, &r);
         return Bytes(b);
       }},
      {"fill 1 bit",
       [&] {
         TBitmap b = Pattern(1504, 800, TPixelFormat::L);
         const TRect r{3, 1, 1490, 797};
         painter.FillTBitmap(&b, 0xFF000000u, &r);
         painter.FillTBitmap(&b, 0xFFFFFFFFu, nullptr);
         return Bytes(b);
       }},
      {"grey scale",
       [] {
         TBitmap b = Pattern(500, 400, TPixelFormat::BGR);
         TRastProcessor::Instance()->GrayScale_TBitmap(&b, gsRGB);
         return Bytes(b);
       }},
      {"resize bytes",
       [] {
         TBitmap src = Pattern(333, 250, TPixelFormat::BGRA), dst(700, 555, TPixelFormat::BGRA);
         TRastTransformer::Instance()->BmpResizeEX(&src, &dst);
         return Bytes(dst);
       }},
      {"resize colours",
       [] {
         // The target format differs from the source here, so pixels need converting as well as
         // scaling, while the case above keeps BGRA throughout.
         TBitmap src = Pattern(333, 250, TPixelFormat::BGRA), dst(640, 480, TPixelFormat::BGR);
         TRastTransformer::Instance()->BmpResizeEX(&src, &dst);
         return Bytes(dst);
       }},
      {"HSV array",
       [] {
         // 100003 divides by neither 2 nor 3, so an even split is impossible at those thread
         // counts.
         std::vector<THSVColor> hsv(100003);
         uint32_t x = 7;
         for (THSVColor& c : hsv) {
           x = x * 1103515245u + 12345u;
           // The first field reaches 399, so values past a full turn of 360 are compared too.
           c = THSVColor{static_cast<uint16_t>((x >> 8) % 400), static_cast<uint8_t>(x >> 3),
                         static_cast<uint8_t>(x >> 24)};
         }
         std::vector<TBGR24> out(hsv.size());
         TRastManager::Instance()->ColorHSV2RGB_Array(hsv, out);
         // Viewing the colours as uint8_t is allowed by the aliasing rules, and the size is taken
         // in bytes, not in pixels.
         const auto* p = reinterpret_cast<const uint8_t*>(out.data());
         return std::vector<uint8_t>(p, p + out.size() * sizeof(TBGR24));
       }},
  };
  for (const auto& [name, op] : ops) ExpectSameBytesAtEveryThreadCount(name, op);
}
