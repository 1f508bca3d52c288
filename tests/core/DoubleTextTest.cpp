/*
 * Holds mvl::toShortestChars to the output of std::to_chars, character for character. Two helpers
 * turn a double into a string, one through each function, and the tests compare the strings: first
 * for chosen values, then for 300000 rounds of random decimals and random bit patterns, and last
 * for a buffer too short for some values. Comparing texts rather than doubles lets a NaN match
 * itself and keeps -0.0 apart from 0.0.
 */
#include <marvola/DoubleText.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string standardText(double value) {
  char text[64];
  return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

std::string fastText(double value) {
  char text[64];
  const std::to_chars_result result = mvl::toShortestChars(text, text + sizeof text, value);
  EXPECT_EQ(result.ec, std::errc());
  return std::string(text, result.ptr);
}

// The places where the fast path's choices turn: the fixed/scientific boundary, the
// 15-digit limit, the six decimal places, values that only look decimal.
TEST(ToShortestChars, WritesWhatToCharsWritesAtTheBoundaries) {
  const double cases[] = {0.0, -0.0, 1, -1, 0.5, 0.1, 0.2, 0.1 + 0.2, 0.3, 1.5, 10, 100, 1000, 10000, 100000,
                          120000, 1000000, 1e14, 1e15, 999999999999999.0, 99999999999999.9, 123456789012345.0,
                          1234567890123456.0, 12345678901234.5, 0.001, 0.0001, 0.00012, 1e-5, 1.5e-5, 1e-6, 1e-7,
                          123.456, -123.456, 999.999, 0.000001, 0.0000015, 1.0 / 3, 2.0 / 3, 1e300, 5e-324,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                          std::numeric_limits<double>::quiet_NaN()};
  for (double value : cases) EXPECT_EQ(fastText(value), standardText(value)) << standardText(value);
}

TEST(ToShortestChars, WritesWhatToCharsWritesForDecimalsAndArbitraryBits) {
  std::mt19937_64 rng(20261222);
  const double scales[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  for (int i = 0; i < 300000; ++i) {
    // A decimal k / 10^d of 1 to 16 digits.
    const std::uint64_t bound = std::uint64_t(1) << (1 + rng() % 53);
    // bound is a power of two from 2 to 2^53, so k stays below 2^53 and converts to double
    // exactly.
    const double k = double(rng() % bound);
    const double value = (rng() & 1 ? -k : k) / scales[rng() % 8];
    ASSERT_EQ(fastText(value), standardText(value)) << standardText(value);
    // Any double at all.
    const std::uint64_t bits = rng();
    double any;
    // Copying the bits can reach subnormals, infinities and NaNs as well as ordinary numbers.
    std::memcpy(&any, &bits, sizeof any);
    ASSERT_EQ(fastText(any), standardText(any)) << standardText(any);
  }
}

TEST(ToShortestChars, FailsLikeToCharsWhenTheRoomIsTooSmall) {
  char text[4];
  // In four characters 12 fits, while 123.5 and 1e-05 need five and must fail.
  for (double value : {123.5, 1e-5, 12.0}) {
    const std::to_chars_result fast = mvl::toShortestChars(text, text + sizeof text, value);
    char standard[4];
    const std::to_chars_result expected = std::to_chars(standard, standard + sizeof standard, value);
    EXPECT_EQ(fast.ec, expected.ec) << value;
    // After a failure the buffer's contents are unspecified, so texts are compared on success
    // alone.
    if (expected.ec == std::errc()) {
      EXPECT_EQ(std::string(text, fast.ptr), std::string(standard, expected.ptr));
    }
  }
}

}  // namespace
