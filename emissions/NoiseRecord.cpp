#include "emissions/NoiseRecord.h"

#include <cmath>

namespace {

// 4 pi, as a constant of its own.
constexpr double FourPi = 12.56637061436;
// km/h to m/s.
constexpr double KilometresPerHourToMetresPerSecond = 0.2777777777777778;
constexpr double SecondsPerHour = 3600.0;

}  // namespace

NoiseRecord::NoiseRecord() { CalculateCorrection(); }

double NoiseRecord::Bound(double x, double lo, double hi) {
  // Tested as "not above lo" first, so that NaN (which fails every
  // comparison) ends at the lower bound.
  if (!(x > lo)) return lo;
  return x <= hi ? x : hi;
}

void NoiseRecord::SetInputs(double soundPower, double speed, double flow) {
  SoundPower = Bound(soundPower, MinSoundPower, MaxSoundPower);
  Speed = Bound(speed, MinSpeed, MaxSpeed);
  Flow = Bound(flow, MinFlow, MaxFlow);
}

double NoiseRecord::CalculateCorrection() {
  const double heightDifference = SourceHeight - ReceiverHeight;
  const double slantDistance = std::sqrt(Distance * Distance + heightDifference * heightDifference);
  const double spreading = -10.0 * std::log10(slantDistance * FourPi);
  const double line = 10.0 * std::log10(Distance);
  const double pi = 10.0 * std::log10(Pi);
  const double attenuation = -1.0 * Attenuation;
  const double geometry = spreading + ((line + pi) + attenuation);
  const double exposure = -10.0 * std::log10(Speed * KilometresPerHourToMetresPerSecond);
  Correction = geometry + exposure;
  return Correction;
}

double NoiseRecord::CalculateLeq() {
  CalculateCorrection();
  SEL = SoundPower + Correction;
  Leq = 10.0 * std::log10(std::pow(10.0, SEL * 0.1) * Flow / SecondsPerHour);
  return Leq;
}
