/*
 * Tests NoiseRecord: its defaults, three cells with known levels, the clamping SetInputs applies
 * to sound power, speed and flow, and how the level moves with flow, power and speed. Each case
 * calls SetInputs before CalculateLeq, which fills Correction, SEL and Leq and returns Leq.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "emissions/NoiseRecord.h"

namespace {

// This is half a unit in the sixth decimal, so values quoted to six decimals match after rounding.
constexpr double SixDecimals = 5e-7;

TEST(NoiseRecordTest, DefaultsGiveTheCorrection) {
  const NoiseRecord noise;
  EXPECT_NEAR(noise.Correction, -23.48366618563816, 1e-12);
  EXPECT_EQ(noise.Distance, 10.0);
  EXPECT_EQ(noise.Flow, 1.0);
  EXPECT_EQ(noise.Attenuation, 6.0);
  EXPECT_EQ(noise.ReceiverHeight, 1.5);
  EXPECT_EQ(noise.SourceHeight, 0.2);
  EXPECT_EQ(noise.Speed, 50.0);
  EXPECT_EQ(noise.Leq, 0.0);
  EXPECT_EQ(noise.SEL, 0.0);
}

TEST(NoiseRecordTest, LevelsOfKnownCells) {
  struct Case {
    double soundPower, speed, flow;
    double correction, sel, leq;
  };
  // In every row, SEL equals sound power plus Correction, and Leq equals SEL plus 10 log10(flow /
  // 3600). For example, 76.516334 + 10 log10(1000 / 3600) = 70.953309.
  const Case cases[] = {
      {100.0, 50.0, 1000.0, -23.483666, 76.516334, 70.953309},
      {90.0, 30.0, 500.0, -21.265179, 68.734821, 60.161496},
      // Evaluated as 150, 140 and 10000.
      {200.0, 160.0, 20000.0, -27.955246, 122.044754, 126.481728},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.soundPower);
    NoiseRecord noise;
    noise.SetInputs(c.soundPower, c.speed, c.flow);
    const double leq = noise.CalculateLeq();
    EXPECT_EQ(leq, noise.Leq);
    EXPECT_NEAR(noise.Correction, c.correction, SixDecimals);
    EXPECT_NEAR(noise.SEL, c.sel, SixDecimals);
    EXPECT_NEAR(noise.Leq, c.leq, SixDecimals);
  }
}

TEST(NoiseRecordTest, InputsAreBounded) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in[3];
    double kept[3];
  };
  // The kept values show the ranges: sound power 0.01 to 150, speed 5 to 140 and flow 0.01 to
  // 10000.
  const Case cases[] = {
      {{0.001, 2.0, 0.001}, {0.01, 5.0, 0.01}},
      {{-40.0, -3.0, -1.0}, {0.01, 5.0, 0.01}},
      // Not a number is taken as the lower bound, whatever the field.
      {{nan, nan, nan}, {0.01, 5.0, 0.01}},
      {{inf, inf, inf}, {150.0, 140.0, 10000.0}},
      {{-inf, -inf, -inf}, {0.01, 5.0, 0.01}},
      {{80.5, 42.0, 1234.5}, {80.5, 42.0, 1234.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in[0]);
    NoiseRecord noise;
    noise.SetInputs(c.in[0], c.in[1], c.in[2]);
    EXPECT_EQ(noise.SoundPower, c.kept[0]);
    EXPECT_EQ(noise.Speed, c.kept[1]);
    EXPECT_EQ(noise.Flow, c.kept[2]);
    // Clamping gives every case a finite level, including the NaN and infinite inputs.
    EXPECT_TRUE(std::isfinite(noise.CalculateLeq()));
  }
}

// Energy adds: twice the traffic is 10 log10(2) dB louder at any speed and power.
TEST(NoiseRecordTest, DoublingTheFlowAddsThreeDecibels) {
  const double doubling = 10.0 * std::log10(2.0);
  for (const double speed : {5.0, 30.0, 50.0, 90.0, 140.0}) {
    // 4999 doubled is 9998, below the flow cap of 10000, and 0.5 is above the floor of 0.01, so no
    // run is clamped and the step stays exact.
    for (const double flow : {0.5, 10.0, 250.0, 1000.0, 4999.0}) {
      // One number names both loops; e.g. speed 50 and flow 250 give 5000250.
      SCOPED_TRACE(speed * 100000.0 + flow);
      NoiseRecord noise;
      noise.SetInputs(95.0, speed, flow);
      const double once = noise.CalculateLeq();
      noise.SetInputs(95.0, speed, 2.0 * flow);
      const double twice = noise.CalculateLeq();
      EXPECT_NEAR(twice - once, doubling, 1e-9);
      EXPECT_NEAR(doubling, 3.0103, 1e-4);
    }
  }
}

// The level follows the sound power one for one and falls with speed (each
// vehicle passes the receiver faster).
TEST(NoiseRecordTest, LevelFollowsPowerAndSpeed) {
  NoiseRecord noise;
  noise.SetInputs(90.0, 60.0, 800.0);
  const double base = noise.CalculateLeq();
  noise.SetInputs(97.5, 60.0, 800.0);
  EXPECT_NEAR(noise.CalculateLeq() - base, 7.5, 1e-9);
  noise.SetInputs(90.0, 120.0, 800.0);
  // Doubling the speed from 60 to 120 km/h lowers the level by 10 log10(2), about 3.01 dB.
  EXPECT_NEAR(noise.CalculateLeq() - base, -10.0 * std::log10(2.0), 1e-9);
}

}  // namespace
