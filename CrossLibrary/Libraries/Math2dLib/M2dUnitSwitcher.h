// Length and resolution units of the geometry kernel: conversions between inch, mil, cm, mm
// and micrometre, and between dots per inch and pixel pitch. Every metric conversion goes
// through the kernel's one factor, 1 mil = 25.3998 um (so 1 inch = 25.3998 mm here).
// Leans only on the geometry types (TValueUnit).
#pragma once

#include <cstdint>

#include "M2dTypes.h"
#include "UtyBase.h"

class TAbstractM2dUnitSwitcher : public TAbstractManager {
public:
  using TAbstractManager::TAbstractManager;
};

class TM2dUnitSwitcher : public TAbstractM2dUnitSwitcher, public TCountedSingleton<TM2dUnitSwitcher> {
public:
  TM2dUnitSwitcher() : TAbstractM2dUnitSwitcher("TM2dUnitSwitcher") {}

  // Micrometres per mil: the one metric factor of the kernel.
  static constexpr double cUMPerMil = 25.3998;

  // --- lengths; each formula is the composition given, evaluated in that order ---
  double MilToUM(double aMil) const { return aMil * cUMPerMil; }
  double UmToMil(double aUM) const { return aUM / cUMPerMil; }
  double MilToMM(double aMil) const { return MilToUM(aMil) / 1000; }
  double InchToUM(double aInch) const { return MilToUM(aInch * 1000); }
  double InchToMM(double aInch) const { return MilToMM(aInch * 1000); }
  double InchToCM(double aInch) const { return InchToMM(aInch) / 10; }
  double UmToInch(double aUM) const { return UmToMil(aUM) / 1000; }
  double MMToMil(double aMM) const { return UmToMil(aMM * 1000); }
  double MMtoInch(double aMM) const { return UmToInch(aMM * 1000); }
  double CMToMil(double aCM) const { return MMToMil(aCM * 10); }
  double CMToInch(double aCM) const { return MMtoInch(aCM * 10); }

  // --- resolution and pixel pitch ---
  // A resolution or pitch of 0 is not guarded: the Double results are the IEEE quotient.
  double DPIToMilPerPxl(double aDPI) const { return 1000 / aDPI; }
  double DPIToUMPerPxl(double aDPI) const { return MilToUM(1000 / aDPI); }
  // round(1000 / pitch), ties to even. A quotient that is not finite or does not fit 32 bits
  // (a pitch of 0 or nearly 0) gives 0 rather than an undefined conversion.
  int32_t MilPerPxlToDPI(double aMilPerPxl) const;
  int32_t UMPerPxlToDPI(double aUmPerPxl) const { return MilPerPxlToDPI(UmToMil(aUmPerPxl)); }
  double UmPerPxlToMilPerPxl(double aUmPerPxl) const { return UmToMil(aUmPerPxl); }
  double MilPerPxlToUmPerPxl(double aMilPerPxl) const { return MilToUM(aMilPerPxl); }

  // --- any unit to any unit ---
  // frValue expressed in toUnit. A unit outside the five leaves toValue unchanged.
  void UnitSwitchFromA2B(double frValue, TValueUnit frUnit, TValueUnit toUnit, double& toValue) const;
};
