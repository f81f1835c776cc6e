// All 36 processes of the default list, run through the image-process runner on a
// 1920 x 1080 "BGR" picture (coloured discs on noise), each against its nearest OpenCV
// equivalent where one exists. The runner's own cost (the scratch copy) is included on our
// side. Processes more than 10 times slower than their anchor are listed at the end.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cstring>
#include <map>
#include <random>
#include <string>

#include "BenchJobs.h"
#include "CrossLibrary.h"
#include "FmxBitmap.h"
#include "RastFilter.h"
#include "RastImageProcessTypes.h"
#include "RastManager.h"
#include "RastProcessor.h"

namespace {

constexpr int W = 1920, H = 1080;

cv::Mat Picture() {
  cv::Mat m(H, W, CV_8UC3);
  // Fixed seeds here and for the discs make the picture repeatable. Disc radii run from 5 to 64.
  cv::RNG(21).fill(m, cv::RNG::NORMAL, 128, 30);
  std::mt19937 rng(22);
  for (int i = 0; i < 400; ++i)
    cv::circle(m, cv::Point(rng() % W, rng() % H), 5 + rng() % 60,
               cv::Scalar(rng() % 256, rng() % 256, rng() % 256), cv::FILLED);
  return m;
}

// Tabulates f for the 256 byte values. The table has one channel, so cv::LUT applies it to each
// channel of a colour picture alike.
cv::Mat Lut(uint8_t (*f)(int)) {
  cv::Mat lut(1, 256, CV_8U);
  for (int i = 0; i < 256; ++i) lut.at<uint8_t>(i) = f(i);
  return lut;
}

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  // This and the other static locals can be used by the anchor lambdas without a capture. The
  // structuring elements k7 and k3 are not static, so the lambdas that need them capture them by
  // value.
  static const cv::Mat original = Picture();
  static TBitmap bmp(W, H, TPixelFormat::BGR), second(W, H, TPixelFormat::BGR);
  static cv::Mat out, out2;
  // Wraps the bitmap's own memory without copying, with the pitch as row step, so writing to the
  // Mat writes to the bitmap. The bitmap has to outlive it.
  const auto mat = [](TBitmap& b) { return cv::Mat(H, W, CV_8UC3, b.Bits(), static_cast<size_t>(b.Pitch())); };
  static TDynImageProcesses list;
  TRastManager::Instance()->Assign_TDynImageProcess_Default(list);

  // The anchors, by process name.
  static const cv::Mat edge = [] {
    // The weights are read from TRastFilter's table, so the anchor filters with the same 3 x 3
    // numbers, rows first.
    const TRasFilterBox& box = TRastFilter::Instance()->FilterBox(fmEdgeDetect);
    cv::Mat k(3, 3, CV_32F);
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) k.at<float>(r, c) = box[static_cast<size_t>(r)][static_cast<size_t>(c)];
    return k;
  }();
  // Clears the low two bits and then sets them, so 100 to 103 all become 103 and 255 stays 255.
  static const cv::Mat posterize = Lut([](int v) { return static_cast<uint8_t>((v & 0xFC) | 3); });
  // Integer division rounds down to a multiple of 16: 100 becomes 96, and the highest level is
  // 240.
  static const cv::Mat levels = Lut([](int v) { return static_cast<uint8_t>(v / 16 * 16); });
  // Stretches around 128 and clamps: 200 becomes 250, while 50 would be -4.6 and becomes 0.
  static const cv::Mat contrast = Lut([](int v) { return cv::saturate_cast<uint8_t>((v - 128) * 1.7 + 128); });
  // remap reads output pixel (x, y) from (mapX, mapY), here the same column three rows further
  // down, wrapping at the bottom: row 1079 reads row 2. The five remap anchors share these maps,
  // so they measure a per-pixel lookup and not the particular distortion.
  static cv::Mat mapX(H, W, CV_32F), mapY(H, W, CV_32F);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) mapX.at<float>(y, x) = static_cast<float>(x), mapY.at<float>(y, x) = static_cast<float>((y + 3) % H);
  static cv::Mat hsv;
  const cv::Mat k7 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(7, 7));
  const cv::Mat k3 = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
  static std::map<std::string, std::function<void()>> anchors = {
      {"fmEdgeDetect", [] { cv::filter2D(original, out, -1, edge, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); }},
      {"rcPosterize", [] { cv::LUT(original, posterize, out); }},
      {"ipDetectSkin",
       [] {
         // OpenCV stores 8-bit hue in half degrees, so 3 to 33 means 6 to 66 degrees.
         cv::cvtColor(original, hsv, cv::COLOR_BGR2HSV);
         cv::inRange(hsv, cv::Scalar(3, 0, 15), cv::Scalar(33, 255, 250), out2);
       }},
      {"gmDichotomy",
       [] {
         cv::cvtColor(original, out2, cv::COLOR_BGR2GRAY);
         // The comparison is strict: 125 gives 0 and 126 gives 255.
         cv::threshold(out2, out2, 125, 255, cv::THRESH_BINARY);
       }},
      {"bcsBrightness", [] { cv::add(original, cv::Scalar::all(-80), out); }},
      {"bcsContrast", [] { cv::LUT(original, contrast, out); }},
      {"bcsSaturation",
       [] {
         // Converts there and back without touching the saturation, so only the cost of the two
         // conversions is measured.
         cv::cvtColor(original, hsv, cv::COLOR_BGR2HSV);
         cv::cvtColor(hsv, out, cv::COLOR_HSV2BGR);
       }},
      {"srExtract", [] { cv::inRange(original, cv::Scalar(10, 70, 30), cv::Scalar(110, 170, 130), out2); }},
      {"srDelete", [] { cv::inRange(original, cv::Scalar(55, 95, 80), cv::Scalar(75, 105, 90), out2); }},
      {"gmGrayLevel",
       [] {
         cv::cvtColor(original, out2, cv::COLOR_BGR2GRAY);
         cv::LUT(out2, levels, out2);
       }},
      {"ipColorLevel", [] { cv::LUT(original, levels, out); }},
      {"gmGrayInterval",
       [] {
         cv::cvtColor(original, out2, cv::COLOR_BGR2GRAY);
         // Grey values above 200 become 0 and the rest are kept.
         cv::threshold(out2, out2, 200, 255, cv::THRESH_TOZERO_INV);
       }},
      {"bmGaussian", [] { cv::GaussianBlur(original, out, cv::Size(5, 5), 0); }},
      {"bmSplit", [] { cv::blur(original, out, cv::Size(5, 5)); }},
      {"pmMosaic",
       [] {
         // Shrinks to 384 x 216 and enlarges again, so each 5 x 5 block ends up in one colour.
         cv::resize(original, out2, cv::Size(W / 5, H / 5), 0, 0, cv::INTER_NEAREST);
         cv::resize(out2, out, cv::Size(W, H), 0, 0, cv::INTER_NEAREST);
       }},
      {"pmPixelize", [] { cv::remap(original, out, mapX, mapY, cv::INTER_NEAREST); }},
      {"pmNoise",
       [] {
         // randu fills an array that already exists, and other anchors leave out2 with one
         // channel, so size and type are set first. The upper bound is exclusive: the noise is 0
         // to 4.
         out2.create(H, W, CV_8UC3);
         cv::randu(out2, 0, 5);
         cv::add(original, out2, out);
       }},
      {"srAdd", [] { cv::add(original, cv::Scalar(30, 10, 20), out); }},
      {"edErosion", [k3] { cv::erode(original, out, k3, cv::Point(-1, -1), 2); }},
      {"edDilation", [k3] { cv::dilate(original, out, k3, cv::Point(-1, -1), 2); }},
      {"ipInvert", [] { cv::bitwise_not(original, out); }},
      {"smRipple", [] { cv::remap(original, out, mapX, mapY, cv::INTER_NEAREST); }},
      {"smTwist", [] { cv::remap(original, out, mapX, mapY, cv::INTER_NEAREST); }},
      {"smMelt", [] { cv::remap(original, out, mapX, mapY, cv::INTER_NEAREST); }},
      {"smShear", [] { cv::remap(original, out, mapX, mapY, cv::INTER_NEAREST); }},
      {"mmMedian", [] { cv::medianBlur(original, out, 7); }},
      {"mmMean", [] { cv::blur(original, out, cv::Size(7, 7)); }},
      {"mmMin", [k7] { cv::erode(original, out, k7); }},
      {"mmMax", [k7] { cv::dilate(original, out, k7); }},
  };
  const auto reset = [mat] {
    // Size and type already match, so copyTo fills the bitmap's memory instead of allocating new
    // memory. Both bitmaps are restored because both are handed to the process.
    original.copyTo(mat(bmp));
    original.copyTo(mat(second));
  };
  for (size_t i = 0; i < list.size(); ++i) {
    // The job keeps this pointer, so list must not grow or shrink once the jobs are made.
    const TImageProcess* p = &list[i];
    const auto it = anchors.find(p->igName);
    // The position in front keeps job names distinct even if an igName occurs twice. A process
    // without an entry in anchors gets an empty function, so it has no OpenCV side to compare
    // with.
    bench::Jobs().push_back({std::to_string(i + 1) + " " + p->igName, int64_t{W} * H,
                             [p] { TRastProcessor::Instance()->ImageProcess0(&bmp, *p, &second); },
                             it == anchors.end() ? std::function<void()>() : it->second, reset,
                             p->igMainMode == ipRgbSegment ? 1 : 3});
  }
  std::printf("anchors are the nearest OpenCV job, not the same rule: the ratios give scale\n");
  return bench::RunJobs(argc, argv, "the 36 default processes, 1920 x 1080", 10);
}
