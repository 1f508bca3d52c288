/*
 * Turns the text of one cell into an int, a double or a bool, by a strict rule for inferred
 * columns or a lenient one for forced types. The strict readers first check how the text is
 * written, then mostly share the converters of the lenient ones, digitsToInt and fullDouble. A
 * reader that answers false leaves `value` untouched. The functions keep no state between calls,
 * so ranges of a column can be read side by side on a pool.
 */
#include "input/CellReading.h"

#include <charconv>
#include <cmath>
#include <cstdint>

namespace dyadform {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Only `a` is folded to lower case, so `b` must already be in lower case.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char c = a[i];
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (c != b[i]) return false;
  }
  return true;
}

bool digitsToInt(std::string_view digits, bool negative, int& value) {
  if (digits.empty()) return false;
  // Leading zeros may make a long text of a small value.
  std::size_t first = digits.find_first_not_of('0');
  // A text of zeros alone keeps its last one: "000" becomes "0", not an empty text.
  digits.remove_prefix(first == std::string_view::npos ? digits.size() - 1 : first);
  // Ten digits make at most 9999999999, so the 64-bit sum cannot overflow before the range is
  // checked.
  if (digits.size() > 10) return false;
  std::int64_t v = 0;
  for (char c : digits) {
    if (!isDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  // The sign goes on before the range check, since -2147483648 fits and 2147483648 does not.
  if (negative) v = -v;
  if (v < INT32_MIN || v > INT32_MAX) return false;
  value = int(v);
  return true;
}

bool fullDouble(std::string_view text, double& value) {
  double v = 0;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it cannot use, so "1.5x" converts but is refused for
  // its unread end.
  if (ec != std::errc() || ptr != text.data() + text.size()) return false;
  value = v;
  return true;
}

}  // namespace

bool readsAsInteger(std::string_view text, int& value) {
  bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = negative ? text.substr(1) : text;
  if (digits.empty() || digits.size() > 10) return false;
  // "-0" is refused because an int would lose its sign; readsAsDouble takes it as negative zero.
  if (digits[0] == '0' && (digits.size() > 1 || negative)) return false;
  return digitsToInt(digits, negative, value);
}

bool readsAsDouble(std::string_view text, double& value) {
  std::size_t i = 0, n = text.size();
  if (i < n && text[i] == '-') ++i;
  std::size_t intStart = i;
  while (i < n && isDigit(text[i])) ++i;
  std::size_t intDigits = i - intStart;
  if (intDigits > 1 && text[intStart] == '0') return false;
  std::size_t fracDigits = 0;
  // Without a point this stays at the end of the whole digits, so fracStart + fracDigits ends the
  // mantissa either way.
  std::size_t fracStart = i;
  if (i < n && text[i] == '.') {
    fracStart = ++i;
    while (i < n && isDigit(text[i])) ++i;
    fracDigits = i - fracStart;
    if (fracDigits == 0) return false;
  }
  if (intDigits + fracDigits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    std::size_t expStart = i;
    while (i < n && isDigit(text[i])) ++i;
    if (i == expStart) return false;
  }
  if (i != n) return false;
  // Significant digits: from the first non-zero digit to the last digit written.
  std::size_t significant = 0;
  // "0.00120" counts 3 significant digits: the zeros before the 1 are skipped, the one after the 2
  // counts.
  bool started = false;
  for (std::size_t k = intStart; k < fracStart + fracDigits; ++k) {
    if (!isDigit(text[k])) continue;
    if (text[k] != '0') started = true;
    if (started) ++significant;
  }
  if (significant > 15) return false;
  // Here "-12.50" gives digits 1250 and fracDigits 2, so 1250 / 100 = 12.5, then negated.
  if (i == fracStart + fracDigits && fracDigits <= 22) {
    // No exponent: the digits, at most 15 significant, make a whole number below 2^53,
    // and a power of ten up to 10^22 is a double exactly, so one division rounds as the
    // full conversion does (and "-0" stays negative zero).
    std::uint64_t digits = 0;
    for (std::size_t k = intStart; k < fracStart + fracDigits; ++k)
      if (isDigit(text[k])) digits = digits * 10 + std::uint64_t(text[k] - '0');
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                             1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const double magnitude = double(digits) / powersOfTen[fracDigits];
    value = text[0] == '-' ? -magnitude : magnitude;
    return true;
  }
  double v;
  if (!fullDouble(text, v) || !std::isfinite(v)) return false;
  value = v;
  return true;
}

bool readsAsBoolean(std::string_view text, bool& value) {
  if (text == "true") {
    value = true;
  } else if (text == "false") {
    value = false;
  } else {
    return false;
  }
  return true;
}

bool parseInteger(std::string_view text, int& value) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  return digitsToInt(text, negative, value);
}

bool integerOutOfRange(std::string_view text) {
  int value = 0;
  std::string_view digits = text;
  if (!digits.empty() && (digits[0] == '-' || digits[0] == '+')) digits.remove_prefix(1);
  // With nothing but digits left, parseInteger can fail only on the range; "12a" answers false
  // here.
  return !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
         !parseInteger(text, value);
}

bool parseDouble(std::string_view text, double& value) {
  // from_chars takes no leading '+', so it is dropped, but "+-5" keeps it and is refused rather
  // than read as -5.
  if (text.size() > 1 && text[0] == '+' && text[1] != '-') text.remove_prefix(1);
  return !text.empty() && fullDouble(text, value);
}

bool parseBoolean(std::string_view text, bool& value) {
  for (std::string_view yes : {"true", "yes", "1"}) {
    if (equalsIgnoringCase(text, yes)) {
      value = true;
      return true;
    }
  }
  for (std::string_view no : {"false", "no", "0"}) {
    if (equalsIgnoringCase(text, no)) {
      value = false;
      return true;
    }
  }
  return false;
}

}  // namespace dyadform
