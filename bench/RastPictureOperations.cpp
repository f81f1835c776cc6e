// Picture statistics, point operations and neighbourhood filters of the raster kernel
// against OpenCV on the same pictures (4096 x 4096 "BGR" unless a job says otherwise).
// Each job runs ours at one thread and at the default (every core) and OpenCV at one
// thread and at its default; before timing, the answers are compared and the number of
// differing values printed (jobs whose rules differ from OpenCV's say so and are timed for
// scale). At the end: ns per pixel of each run and the ratios ours / OpenCV.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CrossLibrary.h"
#include "RastFilter.h"
#include "RastManager.h"
#include "RastProcessor.h"
#include "RastQueryer.h"
#include "RastRowBand.h"

namespace {

TRastProcessor& P() { return *TRastProcessor::Instance(); }

// A picture as an OpenCV matrix (continuous BGR bytes, the layout of TBGR24 rows) and the
// scan-line array over the same memory.
struct TPicture {
  cv::Mat Mat;
  TPConstBGR24sArray Lines;
  explicit TPicture(cv::Mat m) : Mat(std::move(m)) { Bind(); }
  TPicture(const TPicture& o) : Mat(o.Mat.clone()) { Bind(); }
  void CopyFrom(const TPicture& o) { o.Mat.copyTo(Mat); }
  void Bind() {
    Lines.resize(static_cast<size_t>(Mat.rows));
    for (int y = 0; y < Mat.rows; ++y) Lines[static_cast<size_t>(y)] = Mat.ptr<TBGR24>(y);
  }
  int W() const { return Mat.cols; }
  int H() const { return Mat.rows; }
};

cv::Mat Noise(int w, int h, uint32_t seed) {
  cv::Mat m(h, w, CV_8UC3);
  cv::RNG rng(seed);
  rng.fill(m, cv::RNG::UNIFORM, 0, 256);
  return m;
}

// Black background, filled discs of a few colours, and rings with holes.
cv::Mat Blobs(int w, int h, uint32_t seed, bool rings) {
  cv::Mat m(h, w, CV_8UC3, cv::Scalar::all(0));
  std::mt19937 rng(seed);
  for (int i = 0; i < w * h / 4000; ++i) {
    const cv::Point c(static_cast<int>(rng() % w), static_cast<int>(rng() % h));
    const int r = 5 + static_cast<int>(rng() % 30);
    const cv::Scalar colour(60 + rng() % 4 * 60, 60 + rng() % 4 * 60, 60 + rng() % 4 * 60);
    cv::circle(m, c, r, colour, rings ? 3 : cv::FILLED);
  }
  cv::rectangle(m, cv::Rect(0, 0, w, h), cv::Scalar::all(0), 1);
  return m;
}

int64_t CountDiff(const cv::Mat& a, const cv::Mat& b) {
  cv::Mat d = a.reshape(1) != b.reshape(1);
  return cv::countNonZero(d);
}

struct TJob {
  std::string Name;
  int64_t Pixels;
  std::function<void()> Ours, Theirs;
  std::function<void()> Reset;  // restores in-place inputs before each run (not timed)
};

std::vector<TJob>& Jobs() {
  static std::vector<TJob> jobs;
  return jobs;
}

void Run(benchmark::State& state, const TJob* job, bool ours, int threads) {
  const int savedCv = cv::getNumThreads();
  if (ours)
    SetRastThreadCount(threads);
  else
    cv::setNumThreads(threads == 1 ? 1 : -1);
  // Manual time: only the operation is timed, never the restoring of an in-place input.
  for (auto _ : state) {
    if (job->Reset) job->Reset();
    const auto t0 = std::chrono::steady_clock::now();
    (ours ? job->Ours : job->Theirs)();
    benchmark::ClobberMemory();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  SetRastThreadCount(0);
  cv::setNumThreads(savedCv);
  state.SetItemsProcessed(state.iterations() * job->Pixels);
}

constexpr int kSide = 4096;

void AddJobs() {
  auto& jobs = Jobs();
  const int64_t N = int64_t{kSide} * kSide;
  static TPicture noise(Noise(kSide, kSide, 1)), work(noise), second(Noise(kSide, kSide, 2));
  static cv::Mat out(kSide, kSide, CV_8UC3);

  // Brightness +40 against a saturating add.
  {
    TPicture a(noise);
    P().Brightness_Scanline24(a.Lines, a.W(), a.H(), 40);
    cv::add(noise.Mat, cv::Scalar::all(40), out);
    std::printf("Brightness(+40) vs cv::add: %lld differing bytes\n", static_cast<long long>(CountDiff(a.Mat, out)));
  }
  jobs.push_back({"Brightness", N, [] { P().Brightness_Scanline24(work.Lines, kSide, kSide, 40); },
                  [] { cv::add(noise.Mat, cv::Scalar::all(40), out); }, nullptr});

  // Histograms of red, green, blue (and grey) against three calcHist calls.
  static THistogramTable hr, hg, hb, hgrey;
  static cv::Mat hists[3];
  const auto calc3 = [] {
    const int channels[3] = {0, 1, 2};
    const int size = 256;
    const float range[] = {0, 256};
    const float* ranges[] = {range};
    for (int c = 0; c < 3; ++c) cv::calcHist(&noise.Mat, 1, &channels[c], cv::Mat(), hists[c], 1, &size, ranges);
  };
  {
    TRastManager::Instance()->GetHistogramTable_Scanline24(noise.Lines, kSide, kSide, hr, hg, hb, hgrey);
    calc3();
    int64_t differ = 0;
    for (int i = 0; i < 256; ++i) {
      differ += hb[i] != static_cast<uint32_t>(hists[0].at<float>(i));
      differ += hg[i] != static_cast<uint32_t>(hists[1].at<float>(i));
      differ += hr[i] != static_cast<uint32_t>(hists[2].at<float>(i));
    }
    std::printf("GetHistogramTable_Scanline24 vs 3 x cv::calcHist: %lld differing counts of 768\n",
                static_cast<long long>(differ));
  }
  jobs.push_back({"Histogram", N,
                  [] { TRastManager::Instance()->GetHistogramTable_Scanline24(noise.Lines, kSide, kSide, hr, hg, hb, hgrey); },
                  calc3, nullptr});

  // Inversion against bitwise_not.
  {
    TPicture a(noise);
    P().Invert_Scanline24(a.Lines, a.W(), a.H());
    cv::bitwise_not(noise.Mat, out);
    std::printf("Invert vs cv::bitwise_not: %lld differing bytes\n", static_cast<long long>(CountDiff(a.Mat, out)));
  }
  jobs.push_back({"Invert", N, [] { P().Invert_Scanline24(work.Lines, kSide, kSide); },
                  [] { cv::bitwise_not(noise.Mat, out); }, nullptr});

  // Dichotomy at 128 against a binary threshold at 127, on a grey picture (R = G = B), where
  // the grey level is each channel's value and the two rules agree.
  static TPicture grey([] {
    cv::Mat g1(kSide, kSide, CV_8UC1), g3;
    cv::RNG(3).fill(g1, cv::RNG::UNIFORM, 0, 256);
    cv::cvtColor(g1, g3, cv::COLOR_GRAY2BGR);
    return g3;
  }());
  static TPicture greyWork(grey);
  {
    TPicture a(grey);
    P().Dichotomy_Scanline24(a.Lines, a.W(), a.H(), 128);
    cv::threshold(grey.Mat, out, 127, 255, cv::THRESH_BINARY);
    std::printf("Dichotomy(128) vs cv::threshold(127, binary) on grey: %lld differing bytes\n",
                static_cast<long long>(CountDiff(a.Mat, out)));
  }
  jobs.push_back({"Dichotomy", N, [] { P().Dichotomy_Scanline24(greyWork.Lines, kSide, kSide, 128); },
                  [] { cv::threshold(grey.Mat, out, 127, 255, cv::THRESH_BINARY); },
                  [] { greyWork.CopyFrom(grey); }});

  // Difference (tolerance 0) against absdiff: ours blackens the equal pixels and keeps the
  // others, so it must equal "absdiff all zero ? black : destination".
  static TPicture diffDst([] {
    cv::Mat m = Noise(kSide, kSide, 2);
    cv::Mat mask(kSide, kSide, CV_8UC1);
    cv::RNG(4).fill(mask, cv::RNG::UNIFORM, 0, 2);
    noise.Mat.copyTo(m, mask);  // about half the pixels equal the source
    return m;
  }());
  static TPicture diffWork(diffDst);
  {
    TPicture a(diffDst);
    P().Difference_Scanline24(noise.Lines, a.Lines, kSide, kSide, 0, 0, 0, nullptr, nullptr);
    cv::Mat ad, expected = diffDst.Mat.clone(), zero;
    cv::absdiff(noise.Mat, diffDst.Mat, ad);
    cv::transform(ad, zero, cv::Matx13f(1, 1, 1));
    expected.setTo(cv::Scalar::all(0), zero == 0);
    std::printf("Difference(0) vs cv::absdiff rule: %lld differing bytes\n",
                static_cast<long long>(CountDiff(a.Mat, expected)));
  }
  jobs.push_back({"Difference", N,
                  [] { P().Difference_Scanline24(noise.Lines, diffWork.Lines, kSide, kSide, 0, 0, 0, nullptr, nullptr); },
                  [] { cv::absdiff(noise.Mat, diffDst.Mat, out); }, [] { diffWork.CopyFrom(diffDst); }});

  // Sharpen against filter2D with replicated borders (divisor 1: the bytes must match).
  static TPicture sharp(noise);
  static const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
  {
    TRastFilter::Instance()->Filter0_Scanline24(noise.Lines, sharp.Lines, kSide, kSide, fmSharpen);
    cv::filter2D(noise.Mat, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE);
    std::printf("Filter0_Scanline24(fmSharpen) vs cv::filter2D: %lld differing bytes\n",
                static_cast<long long>(CountDiff(sharp.Mat, out)));
  }
  jobs.push_back({"Sharpen", N,
                  [] { TRastFilter::Instance()->Filter0_Scanline24(noise.Lines, sharp.Lines, kSide, kSide, fmSharpen); },
                  [] { cv::filter2D(noise.Mat, out, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); }, nullptr});

  // Window median of radius 3 on 2048 x 2048 against medianBlur(7): the rank rule (total
  // div 2, never 0) and the untouched border differ, so this is timed for scale.
  static TPicture small(Noise(2048, 2048, 5)), smallOut(small);
  static cv::Mat smallCv(2048, 2048, CV_8UC3);
  {
    P().MeanMedian_Scanline24(small.Lines, smallOut.Lines, 2048, 2048, mmMedian, 3);
    cv::medianBlur(small.Mat, smallCv, 7);
    const cv::Rect inner(4, 4, 2048 - 8, 2048 - 8);
    std::printf("MeanMedian(mmMedian, 3) vs cv::medianBlur(7), 2048^2, interior: %lld of %lld bytes differ "
                "(rank rules differ)\n",
                static_cast<long long>(CountDiff(smallOut.Mat(inner).clone(), smallCv(inner).clone())),
                static_cast<long long>(inner.area()) * 3);
  }
  jobs.push_back({"Median r3 2048", int64_t{2048} * 2048,
                  [] { P().MeanMedian_Scanline24(small.Lines, smallOut.Lines, 2048, 2048, mmMedian, 3); },
                  [] { cv::medianBlur(small.Mat, smallCv, 7); }, nullptr});

  // Morphology (bitwise AND / OR of the 3 x 3 block) against erode / dilate with a 3 x 3
  // box (minimum / maximum): on a picture of 0 and 255 bytes the two agree, so the
  // interiors must match.
  static TPicture binary([] {
    cv::Mat m = Noise(kSide, kSide, 9), b;
    cv::threshold(m, b, 127, 255, cv::THRESH_BINARY);
    return b;
  }());
  static TPicture binaryWork(binary);
  for (bool dilate : {false, true}) {
    TPicture a(binary);
    if (dilate)
      P().Dilation_Scanline24(a.Lines, kSide, kSide);
    else
      P().Erosion_Scanline24(a.Lines, kSide, kSide);
    if (dilate)
      cv::dilate(binary.Mat, out, cv::Mat());
    else
      cv::erode(binary.Mat, out, cv::Mat());
    const cv::Rect inner(1, 1, kSide - 2, kSide - 2);
    std::printf("%s vs cv::%s, interior: %lld differing bytes\n", dilate ? "Dilation" : "Erosion",
                dilate ? "dilate" : "erode", static_cast<long long>(CountDiff(a.Mat(inner).clone(), out(inner).clone())));
  }
  jobs.push_back({"Erosion", N, [] { P().Erosion_Scanline24(binaryWork.Lines, kSide, kSide); },
                  [] { cv::erode(binary.Mat, out, cv::Mat()); }, [] { binaryWork.CopyFrom(binary); }});
  jobs.push_back({"Dilation", N, [] { P().Dilation_Scanline24(binaryWork.Lines, kSide, kSide); },
                  [] { cv::dilate(binary.Mat, out, cv::Mat()); }, [] { binaryWork.CopyFrom(binary); }});

  // Hole filling against the same job with floodFill: mark the background from the
  // corner, fill what stayed black, unmark.
  static TPicture rings(Blobs(kSide, kSide, 6, true)), ringsOurs(rings), ringsCv(rings);
  static const auto cvFill = [] {
    cv::floodFill(ringsCv.Mat, cv::Point(0, 0), cv::Scalar(1, 0, 0), nullptr, cv::Scalar::all(0), cv::Scalar::all(0), 4);
    ringsCv.Mat.setTo(cv::Scalar(0, 0, 255), [] {
      cv::Mat m;
      cv::inRange(ringsCv.Mat, cv::Scalar::all(0), cv::Scalar::all(0), m);
      return m;
    }());
    cv::floodFill(ringsCv.Mat, cv::Point(0, 0), cv::Scalar::all(0), nullptr, cv::Scalar::all(0), cv::Scalar::all(0), 4);
  };
  {
    P().FillHole_Scanline24(ringsOurs.Lines, kSide, kSide, 0xFF000000, 0xFFFF0000);
    cvFill();
    std::printf("FillHole vs cv::floodFill job: %lld differing bytes\n",
                static_cast<long long>(CountDiff(ringsOurs.Mat, ringsCv.Mat)));
  }
  jobs.push_back({"FillHole", N, [] { P().FillHole_Scanline24(ringsOurs.Lines, kSide, kSide, 0xFF000000, 0xFFFF0000); },
                  [] { cvFill(); }, [] { ringsOurs.CopyFrom(rings), ringsCv.CopyFrom(rings); }});

  // Contours against findContours + convexHull on the thresholded blobs: ours collects at
  // most 1,001 border points per search, so the counts are printed for scale.
  static TPicture blobs(Blobs(kSide, kSide, 7, false)), blobsWork(blobs);
  static TDynDynFPoints contours;
  static std::vector<std::vector<cv::Point>> cvContours, cvHulls;
  static const auto cvContoursJob = [] {
    cv::Mat g, bin;
    cv::cvtColor(blobs.Mat, g, cv::COLOR_BGR2GRAY);
    cv::threshold(g, bin, 0, 255, cv::THRESH_BINARY);
    cv::findContours(bin, cvContours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    cvHulls.resize(cvContours.size());
    for (size_t i = 0; i < cvContours.size(); ++i) cv::convexHull(cvContours[i], cvHulls[i]);
  };
  {
    P().GetContours_Scanline24(blobsWork.Lines, kSide, kSide, 0xFF000000, nullptr, contours);
    cvContoursJob();
    std::printf("GetContours: %zu hulls; cv::findContours + convexHull: %zu (rules differ)\n", contours.size(),
                cvHulls.size());
  }
  jobs.push_back({"Contours", N,
                  [] { P().GetContours_Scanline24(blobsWork.Lines, kSide, kSide, 0xFF000000, nullptr, contours); },
                  [] { cvContoursJob(); }, [] { blobsWork.CopyFrom(blobs); }});

  // Colour segmentation against connectedComponents of the thresholded blobs (scale).
  static int32_t segments = 0;
  static cv::Mat labels;
  static const auto cvSegments = [] {
    cv::Mat g, bin;
    cv::cvtColor(blobs.Mat, g, cv::COLOR_BGR2GRAY);
    cv::threshold(g, bin, 0, 255, cv::THRESH_BINARY);
    return cv::connectedComponents(bin, labels, 4);
  };
  {
    blobsWork.CopyFrom(blobs);
    P().ColorSegment_Scanline24(blobsWork.Lines, kSide, kSide, 30, 30, 30, csRgbTol, segments);
    std::printf("ColorSegment: %d colours; cv::connectedComponents: %d labels (different jobs, timing scale)\n",
                segments, cvSegments());
  }
  jobs.push_back({"ColorSegment", N,
                  [] { P().ColorSegment_Scanline24(blobsWork.Lines, kSide, kSide, 30, 30, 30, csRgbTol, segments); },
                  [] { cvSegments(); }, [] { blobsWork.CopyFrom(blobs); }});

  // Interior average of 5000 x 4000 (its channel sums pass 2^32) against mean of the interior.
  static TPicture big(Noise(5000, 4000, 8));
  static uint8_t ar, ag, ab;
  static cv::Scalar cvMean;
  {
    TRastQueryer::Instance()->GetAverageRGB_Scanline24(big.Lines, 5000, 4000, ar, ag, ab);
    cvMean = cv::mean(big.Mat(cv::Rect(1, 1, 4998, 3998)));
    std::printf("GetAverageRGB_Scanline24 (%d, %d, %d) vs cv::mean of the interior (%.3f, %.3f, %.3f) as R, G, B\n", ar,
                ag, ab, cvMean[2], cvMean[1], cvMean[0]);
  }
  jobs.push_back({"Average 5000x4000", int64_t{5000} * 4000,
                  [] { TRastQueryer::Instance()->GetAverageRGB_Scanline24(big.Lines, 5000, 4000, ar, ag, ab); },
                  [] { cvMean = cv::mean(big.Mat(cv::Rect(1, 1, 4998, 3998))); }, nullptr});
}

class TRatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const bool single = r.run_type == Run::RT_Iteration && r.iterations > 0;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (!single && !median) continue;
      const double t = r.GetAdjustedRealTime();  // ms, the unit set below
      auto [it, fresh] = times.emplace(r.run_name.str(), t);
      if (!fresh && single) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  TCrossLibraryScope library;
  benchmark::Initialize(&argc, argv);
  AddJobs();
  const char* sides[4] = {"ours/1", "ours/default", "opencv/1", "opencv/default"};
  for (const TJob& job : Jobs())
    for (int s = 0; s < 4; ++s)
      benchmark::RegisterBenchmark((job.Name + " " + sides[s]).c_str(), Run, &job, s < 2, s % 2 == 0 ? 1 : 0)
          ->Unit(benchmark::kMillisecond)
          ->UseManualTime();
  TRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n%-20s %12s %12s %12s %12s %9s %9s\n", "ns per pixel", sides[0], sides[1], sides[2], sides[3],
              "ratio 1", "ratio def");
  for (const TJob& job : Jobs()) {
    double ns[4] = {0, 0, 0, 0};
    for (int s = 0; s < 4; ++s) {
      const auto it = reporter.times.find(job.Name + " " + sides[s] + "/manual_time");
      if (it != reporter.times.end()) ns[s] = it->second * 1e6 / static_cast<double>(job.Pixels);
    }
    std::printf("%-20s %12.3f %12.3f %12.3f %12.3f %9.2f %9.2f\n", job.Name.c_str(), ns[0], ns[1], ns[2], ns[3],
                ns[2] > 0 ? ns[0] / ns[2] : 0, ns[3] > 0 ? ns[1] / ns[3] : 0);
  }
  std::printf("ratio = ours / OpenCV at one thread and at each side's default (below 1: ours is faster)\n");
  benchmark::Shutdown();
  return 0;
}
