#pragma once

// The hourly equivalent sound level of one link and fleet at a fixed
// receiver geometry, from the sound power level of the traffic (the value of
// a noise table), its speed and its flow.
//
//   NoiseRecord noise;                        // Correction computed once
//   noise.SetInputs(soundPower, speed, flow); // each kept within its bounds
//   const double leq = noise.CalculateLeq();

struct NoiseRecord {
  // Bounds of the three inputs, applied by SetInputs.
  static constexpr double MinSoundPower = 0.01;
  static constexpr double MaxSoundPower = 150.0;
  static constexpr double MinSpeed = 5.0;
  static constexpr double MaxSpeed = 140.0;
  static constexpr double MinFlow = 0.01;
  static constexpr double MaxFlow = 10000.0;

  // The defaults, with Correction computed from them (-23.48366618563816).
  NoiseRecord();

  // x kept within [lo, hi]; a value that is not a number gives lo.
  [[nodiscard]] static double Bound(double x, double lo, double hi);

  // SoundPower, Speed (km/h) and Flow of the cell to evaluate, each bounded.
  void SetInputs(double soundPower, double speed, double flow);

  // The correction term in dB for the geometry and the speed; stored and returned.
  double CalculateCorrection();
  // Correction, then SEL = SoundPower + Correction, then
  // Leq = 10 log10(10^(SEL / 10) * Flow / 3600); all three stored, Leq returned.
  double CalculateLeq();

  // The fields in their fixed order; only SoundPower, Speed and Flow change
  // between evaluations.
  double Pi = 3.14159265359;
  double Correction = 0.0;
  double Distance = 10.0;
  double Flow = 1.0;
  double Attenuation = 6.0;
  double Leq = 0.0;
  double SoundPower = 0.0;
  double ReceiverHeight = 1.5;
  double SEL = 0.0;
  double SourceHeight = 0.2;
  double Speed = 50.0;
};
