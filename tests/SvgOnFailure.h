// For tests that compare polygons: keeps the polygons of the case under test and, when a
// check failed within the scope, draws them into svg-failures/<Suite>.<Test>[.<case>].svg
// beside the test's output (its working directory), one layer each, and says where.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "M2dSvgWriter.h"

// Collects named layers through chained calls and does its work in the destructor: if the running
// test gained a failed check since construction, the layers go into one SVG file. The constructor
// notes how many results the test already had, so earlier failures do not trigger a drawing.
// Create the object before the checks it watches, and add layers before a check that may leave the
// scope. Outside a running test, or without layers, nothing is drawn.
class TSvgOnFailure {
public:
  explicit TSvgOnFailure(std::string aCase = {}) : FCase(std::move(aCase)), FPartsBefore(PartCount()) {}
  TSvgOnFailure(const TSvgOnFailure&) = delete;
  TSvgOnFailure& operator=(const TSvgOnFailure&) = delete;

  // A layer of polygons (drawn filled, holes kept open) or of a polyline.
  TSvgOnFailure& Polygons(const std::string& aName, const TDynDynFPoints& aPolygons) {
    FLayers.push_back({aName, aPolygons, false});
    return *this;
  }
  TSvgOnFailure& Polygon(const std::string& aName, const TDynFPoints& aPolygon) {
    return Polygons(aName, TDynDynFPoints{aPolygon});
  }
  TSvgOnFailure& Polyline(const std::string& aName, const TDynFPoints& aPolyline) {
    // Stored as exactly one ring, which the destructor relies on when it draws Rings.front().
    FLayers.push_back({aName, TDynDynFPoints{aPolyline}, true});
    return *this;
  }

  ~TSvgOnFailure() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (info == nullptr || FLayers.empty()) return;
    bool failed = false;
    for (int i = FPartsBefore; i < info->result()->total_part_count(); ++i)
      failed = failed || info->result()->GetTestPartResult(i).failed();
    if (!failed) return;
    static constexpr TAlphaColor kColours[] = {0xFF1F5FBF, 0xFFD62728, 0xFF2CA02C, 0xFF9467BD, 0xFFFF7F0E};
    TM2dSvgWriter svg;
    svg.SetTitle(std::string(info->test_suite_name()) + "." + info->name());
    for (size_t i = 0; i < FLayers.size(); ++i) {
      const TAlphaColor c = kColours[i % std::size(kColours)];
      // Polygons are filled with the outline colour at alpha 0x30, so 0xFF1F5FBF fills as
      // 0x301F5FBF and overlapping layers show through; a polyline gets 0.
      svg.BeginLayer(FLayers[i].Name, {c, FLayers[i].Line ? 0u : (c & 0xFFFFFFu) | 0x30000000u, 1.5});
      if (FLayers[i].Line)
        svg.AddPolyline(FLayers[i].Rings.front());
      else
        svg.AddPolygons(FLayers[i].Rings);
    }
    // The error code form does not throw, which matters in a destructor.
    std::error_code ec;
    std::filesystem::create_directories("svg-failures", ec);
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    if (!FCase.empty()) name += "." + FCase;
    // Slashes and spaces would break or split the path, so "30 mirror" becomes "30-mirror". The
    // cast is needed because isalnum is undefined for negative char values.
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch)) && ch != '.' && ch != '_') ch = '-';
    const std::string path = "svg-failures/" + name + ".svg";
    std::string error;
    if (svg.WriteFile(path, &error))
      std::printf("failing case drawn in %s\n", std::filesystem::absolute(path, ec).string().c_str());
    else
      std::printf("could not draw the failing case: %s\n", error.c_str());
  }

private:
  static int PartCount() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info == nullptr ? 0 : info->result()->total_part_count();
  }
  struct TLayer {
    std::string Name;
    TDynDynFPoints Rings;
    bool Line;
  };
  std::string FCase;
  int FPartsBefore;
  std::vector<TLayer> FLayers;
};
