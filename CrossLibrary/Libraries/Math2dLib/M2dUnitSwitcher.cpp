/*
 * Turns a pixel pitch into a whole DPI figure and converts lengths between five units through
 * nested switches. Metric-to-metric cases only scale by powers of ten. Cases crossing between inch
 * or mil and metric go through the header's millimetre helpers, so they share its single factor.
 */
#include "M2dUnitSwitcher.h"

#include <cmath>

int32_t TM2dUnitSwitcher::MilPerPxlToDPI(double aMilPerPxl) const {
  const double dpi = std::nearbyint(1000 / aMilPerPxl);
  // Tested after rounding, so the value is judged by the integer it will become: a pitch of 3
  // gives 333.33, then 333, and passes.
  if (!std::isfinite(dpi) || dpi > 2147483647.0 || dpi < -2147483648.0) return 0;
  return Round(dpi);
}

void TM2dUnitSwitcher::UnitSwitchFromA2B(double frValue, TValueUnit frUnit, TValueUnit toUnit,
                                         double& toValue) const {
  const double v = frValue;
  switch (frUnit) {
    case uInch:
      switch (toUnit) {
        case uInch: toValue = v; return;
        case uMil: toValue = v * 1000; return;
        case uCM: toValue = InchToMM(v) / 10; return;
        case uMM: toValue = InchToMM(v); return;
        case uUM: toValue = InchToMM(v) * 1000; return;
      }
      // Without this return, an unlisted toUnit would fall through to the next case and have its
      // inches read as mils.
      return;
    case uMil:
      switch (toUnit) {
        case uInch: toValue = v / 1000; return;
        case uMil: toValue = v; return;
        case uCM: toValue = MilToMM(v) / 10; return;
        case uMM: toValue = MilToMM(v); return;
        case uUM: toValue = MilToMM(v) * 1000; return;
      }
      return;
    case uCM:
      switch (toUnit) {
        case uInch: toValue = MMtoInch(v * 10); return;
        case uMil: toValue = MMToMil(v * 10); return;
        case uCM: toValue = v; return;
        case uMM: toValue = v * 10; return;
        case uUM: toValue = v * 10000; return;
      }
      return;
    case uMM:
      switch (toUnit) {
        case uInch: toValue = MMtoInch(v); return;
        case uMil: toValue = MMToMil(v); return;
        case uCM: toValue = v / 10; return;
        case uMM: toValue = v; return;
        case uUM: toValue = v * 1000; return;
      }
      return;
    case uUM:
      switch (toUnit) {
        // The helpers take millimetres, so 25399.8 um first becomes 25.3998, which MMtoInch turns
        // into about 1.
        case uInch: toValue = MMtoInch(v / 1000); return;
        case uMil: toValue = MMToMil(v / 1000); return;
        case uCM: toValue = v / 10000; return;
        case uMM: toValue = v / 1000; return;
        case uUM: toValue = v; return;
      }
      return;
  }
}
