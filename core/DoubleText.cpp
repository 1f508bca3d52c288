#include <marvola/DoubleText.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace mvl {

namespace {

constexpr double POWERS_OF_TEN[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
// A scaled value below this has at most 15 digits. At most 15 significant digits, no
// other decimal of as few digits reads back as the same double: the one found is the
// shortest.
constexpr double DIGITS_LIMIT = 1e15;
// The longest text of the fast path: 15 digits after "0." and five zeros, or a sign, 15
// digits, a point and "e-06".
constexpr std::ptrdiff_t ROOM = 32;

}  // namespace

std::to_chars_result toShortestChars(char* first, char* last, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude > 0 && magnitude < DIGITS_LIMIT) || last - first < ROOM) return std::to_chars(first, last, value);
  // The fewest decimal places d such that some integer k gives magnitude = k / 10^d. The
  // division of two exact doubles is correctly rounded, as reading the text k*10^-d is, so
  // the test is exact.
  std::uint64_t digitsValue = 0;
  int places = 0;
  for (;; ++places) {
    if (places == int(sizeof POWERS_OF_TEN / sizeof POWERS_OF_TEN[0])) return std::to_chars(first, last, value);
    const double product = magnitude * POWERS_OF_TEN[places];
    if (product >= DIGITS_LIMIT) return std::to_chars(first, last, value);
    // Rounded to the nearest integer (the product is positive and below 2^50).
    const double scaled = double(std::int64_t(product + 0.5));
    // The product of a true k is within k * 2^-52 of it: a larger gap rules this d out
    // without the division.
    if (scaled >= 1 && scaled < DIGITS_LIMIT && std::fabs(product - scaled) <= product * 1e-12 &&
        scaled / POWERS_OF_TEN[places] == magnitude) {
      digitsValue = static_cast<std::uint64_t>(scaled);
      break;
    }
  }

  char digits[24];
  const int length = int(std::to_chars(digits, digits + sizeof digits, digitsValue).ptr - digits);
  int significant = length;
  while (significant > 1 && digits[significant - 1] == '0') --significant;
  // magnitude = d.ddd * 10^exponent
  const int exponent = length - 1 - places;

  // std::to_chars without a format takes the shorter of the fixed and the scientific
  // forms, the fixed one on a tie.
  const int fixedLength = exponent >= 0 ? std::max(significant, exponent + 1) + (significant > exponent + 1 ? 1 : 0)
                                        : 2 + (-exponent - 1) + significant;
  const int scientificLength = significant + (significant > 1 ? 1 : 0) + 4;  // e, sign, two digits

  // The copies are a few bytes: plain loops beat calls to memcpy here.
  const auto copy = [](char* to, const char* from, int count) {
    for (int i = 0; i < count; ++i) to[i] = from[i];
    return to + count;
  };
  const auto zeros = [](char* to, int count) {
    for (int i = 0; i < count; ++i) to[i] = '0';
    return to + count;
  };
  char* out = first;
  if (value < 0) *out++ = '-';
  if (fixedLength <= scientificLength) {
    if (exponent >= 0) {
      const int integerDigits = exponent + 1;
      if (significant <= integerDigits) {
        out = zeros(copy(out, digits, significant), integerDigits - significant);
      } else {
        out = copy(out, digits, integerDigits);
        *out++ = '.';
        out = copy(out, digits + integerDigits, significant - integerDigits);
      }
    } else {
      *out++ = '0';
      *out++ = '.';
      out = copy(zeros(out, -exponent - 1), digits, significant);
    }
  } else {
    *out++ = digits[0];
    if (significant > 1) {
      *out++ = '.';
      out = copy(out, digits + 1, significant - 1);
    }
    *out++ = 'e';
    *out++ = exponent < 0 ? '-' : '+';
    const int shown = exponent < 0 ? -exponent : exponent;
    *out++ = char('0' + shown / 10);
    *out++ = char('0' + shown % 10);
  }
  return {out, std::errc()};
}

}  // namespace mvl
