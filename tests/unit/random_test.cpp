/*
 * Checks that uniformInt treats both of its bounds as inclusive, over the arrival interval and
 * over ranges of one value.
 */
#include "platform/random.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "sim/chegada.hpp"

namespace {

TEST(UniformInt, StaysWithinTheArrivalBoundsAndReachesBothEnds) {
  // 450,001 values: twenty million draws miss a given end with a
  // probability of about e^-44.
  bool lowest = false;
  bool highest = false;
  // Stops as soon as both ends have appeared, after some 675,000 draws on average if they are
  // uniform; the full count is reached only on failure.
  for (int i = 0; i < 20'000'000 && !(lowest && highest); ++i) {
    const std::int32_t drawn =
        platform::random::uniformInt(sim::menorIntervalo, sim::maiorIntervalo);
    ASSERT_GE(drawn, sim::menorIntervalo);
    ASSERT_LE(drawn, sim::maiorIntervalo);
    lowest = lowest || drawn == sim::menorIntervalo;
    highest = highest || drawn == sim::maiorIntervalo;
  }
  EXPECT_TRUE(lowest);
  EXPECT_TRUE(highest);
}

TEST(UniformInt, ASingleValueRangeGivesThatValue) {
  EXPECT_EQ(platform::random::uniformInt(-4, -4), -4);
  EXPECT_EQ(platform::random::uniformInt(INT32_MIN, INT32_MIN), INT32_MIN);
}

}  // namespace
