/*
 * Turns user text into a form fit for messages, and formats counts and lists of names. Both public
 * escaping functions run the same single pass over the bytes, which copies harmless characters and
 * spells out the others; they differ in whether a line break is kept. The list builder passes each
 * name through that escaping and counts what it leaves out.
 */
#include "model/MessageText.h"

#include "model/Utf8.h"

#include <cstdint>

namespace dyadform {

namespace {

const char HEX[] = "0123456789abcdef";

void appendByte(std::string& out, unsigned char c) {
  switch (c) {
    case '\t': out += "\\t"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    default: break;
  }
  out += "\\x";
  out += HEX[c >> 4];
  out += HEX[c & 15];
}

// Expects a complete valid sequence of n bytes. The mask drops the length bits of the lead byte:
// for E2 80 8B, n is 3, the mask is 0x0F, and the value grows from 2 to 0x80 to 0x200B.
std::uint32_t codePoint(const unsigned char* p, std::size_t n) {
  if (n == 1) return p[0];
  std::uint32_t value = p[0] & (0xFF >> (n + 1));
  for (std::size_t i = 1; i < n; ++i) value = value << 6 | (p[i] & 0x3F);
  return value;
}

// Characters that draw nothing, or move the text around them, on a terminal.
bool hidden(std::uint32_t c) {
  return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x061C || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB);
}

std::string escaped(std::string_view text, bool keepLineBreaks) {
  std::string out;
  out.reserve(text.size());
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    unsigned char c = *p;
    if (c < 0x80) {
      if ((c < 0x20 && !(keepLineBreaks && c == '\n')) || c == 0x7F) {
        appendByte(out, c);
      } else {
        out += char(c);
      }
      ++p;
      continue;
    }
    std::size_t n = utf8SequenceLength(p, end);
    // An invalid byte is escaped alone and the scan resumes at the next one, so valid text right
    // after it is still read.
    if (n == 0) {
      appendByte(out, c);
      ++p;
      continue;
    }
    std::uint32_t value = codePoint(p, n);
    if (hidden(value)) {
      std::string digits;
      // Digits come lowest first, hence the insertion at the front. Hidden characters start at
      // 0x80, so the result is not empty.
      for (std::uint32_t v = value; v != 0; v >>= 4) digits.insert(digits.begin(), HEX[v & 15]);
      for (char& d : digits) d = char(d >= 'a' ? d - 'a' + 'A' : d);
      out += "\\u{" + digits + "}";
    } else {
      out.append(reinterpret_cast<const char*>(p), n);
    }
    p += n;
  }
  return out;
}

}  // namespace

std::string visible(std::string_view text) { return escaped(text, false); }

std::string visibleLines(std::string_view text) { return escaped(text, true); }

std::string groupedCount(std::size_t count) {
  std::string digits = std::to_string(count);
  // Working from the right keeps the positions still to come unchanged: "1234567" becomes
  // "1234,567", then "1,234,567".
  for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, ",");
  return digits;
}

std::string nameList(const std::vector<std::string_view>& names, std::size_t shown) {
  std::string list;
  // One name over the limit is shown rather than counted: with shown at 20, 21 names appear in
  // full, while 22 give 20 and "(and 2 more)".
  std::size_t n = names.size() > shown + 1 ? shown : names.size();
  for (std::size_t i = 0; i < n; ++i) list += (i == 0 ? "" : ", ") + visible(names[i]);
  if (n < names.size()) list += ", ... (and " + groupedCount(names.size() - n) + " more)";
  return list;
}

}  // namespace dyadform
