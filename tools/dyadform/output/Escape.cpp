/*
 * Writes texts into an output buffer under each format's escaping rules. The XML and JSON
 * functions copy the longest run of plain bytes in one put, then deal with the byte that stopped
 * it; the DOT, CSV and quoted-line ones decide byte by byte. XML, JSON and quoted lines share one
 * routine for non-ASCII sequences, which tells its caller how many bytes it read. Apart from the
 * CSV field, each function can write its result straight through without looking at the whole text
 * first.
 */
#include "output/Escape.h"

#include "model/Utf8.h"

#include <libxml/chvalid.h>

#include <cstdint>

namespace dyadform {

namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";

// Takes only c below 0x20: U+2400 + c is then E2 90 and 0x80 + c in UTF-8, so byte 0x01 becomes E2
// 90 81.
void putControlPicture(OutBuffer& out, unsigned char c) {
  out.put('\xE2');
  out.put('\x90');
  out.put(char(0x80 + c));
}

// Classes of a byte for the XML escapers: 0 copy as is, 1 needs work.
struct XmlTable {
  bool text[256];
  bool attribute[256];
  constexpr XmlTable() : text(), attribute() {
    for (int c = 0; c < 256; ++c) {
      bool special = c < 0x20 || c >= 0x80 || c == '&' || c == '<' || c == '>';
      // Tab and line feed stay in the plain run in element text, while carriage return stays
      // special in both tables.
      text[c] = special && c != '\t' && c != '\n';
      attribute[c] = special || c == '"';
    }
  }
};
constexpr XmlTable XML_TABLE;

// Writes the non-ASCII sequence at `p` as XML (`xml` true) or JSON may carry it; answers
// the length read.
std::size_t putUnicode(OutBuffer& out, const unsigned char* p, const unsigned char* end, bool xml) {
  std::size_t n = utf8SequenceLength(p, end);
  if (n == 0) {
    out.put(REPLACEMENT);
    // Stepping over one byte keeps the caller's loop moving and tries again at the next byte, so
    // each bad byte gets its own U+FFFD.
    return 1;
  }
  // EF BF BE and EF BF BF are U+FFFE and U+FFFF: well-formed UTF-8, yet not XML characters. JSON
  // keeps them.
  if (xml && n == 3 && p[0] == 0xEF && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
    out.put(REPLACEMENT);
    return 3;
  }
  out.put(std::string_view(reinterpret_cast<const char*>(p), n));
  return n;
}

// `special` and `attribute` must agree: the table decides which bytes stop a run, the flag how tab
// and line feed are written once they do.
void putXml(OutBuffer& out, std::string_view text, const bool* special, bool attribute) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && !special[*p]) ++p;
    if (p > run) out.put(std::string_view(reinterpret_cast<const char*>(run), std::size_t(p - run)));
    if (p == end) break;
    unsigned char c = *p;
    switch (c) {
      case '&': out.put("&amp;"); break;
      case '<': out.put("&lt;"); break;
      case '>': out.put("&gt;"); break;
      case '"': out.put("&quot;"); break;
      case '\r': out.put("&#13;"); break;
      case '\n': out.put(attribute ? "&#10;" : "\n"); break;
      case '\t': out.put(attribute ? "&#9;" : "\t"); break;
      default:
        if (c < 0x20) {
          putControlPicture(out, c);
        } else {
          // The length read already moves past the whole sequence, so the `++p` below must be
          // skipped or the next byte would be lost.
          p += putUnicode(out, p, end, true);
          continue;
        }
    }
    ++p;
  }
}

}  // namespace

void putXmlText(OutBuffer& out, std::string_view text) { putXml(out, text, XML_TABLE.text, false); }

void putXmlAttribute(OutBuffer& out, std::string_view text) { putXml(out, text, XML_TABLE.attribute, true); }

void putJsonString(OutBuffer& out, std::string_view text) {
  static const char HEX[] = "0123456789abcdef";
  out.put('"');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    const unsigned char* run = p;
    while (p < end && *p >= 0x20 && *p < 0x80 && *p != '"' && *p != '\\') ++p;
    if (p > run) out.put(std::string_view(reinterpret_cast<const char*>(run), std::size_t(p - run)));
    if (p == end) break;
    unsigned char c = *p;
    if (c >= 0x80) {
      p += putUnicode(out, p, end, false);
      continue;
    }
    switch (c) {
      case '"': out.put("\\\""); break;
      case '\\': out.put("\\\\"); break;
      case '\n': out.put("\\n"); break;
      case '\r': out.put("\\r"); break;
      case '\t': out.put("\\t"); break;
      case '\b': out.put("\\b"); break;
      case '\f': out.put("\\f"); break;
      default:
        out.put("\\u00");
        out.put(HEX[c >> 4]);
        out.put(HEX[c & 15]);
    }
    ++p;
  }
  out.put('"');
}

void putDotString(OutBuffer& out, std::string_view text) {
  out.put('"');
  // Bytes written since the last backslash: Graphviz reads a quoted string as runs
  // between backslashes and refuses a run longer than its scanner's buffer holds (16,381
  // bytes), so a longer run is broken by a line continuation, which it drops.
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    const bool escaped = c == '"' || c == '\\' || c == '\n' || c == '\r';
    // The break waits for a byte that starts a character, so a UTF-8 sequence is not split, and is
    // not needed before an escaped byte, whose backslash ends the run anyway. A run can therefore
    // pass the limit by a few bytes, which the margin below Graphviz's own limit absorbs.
    if (run >= DOT_RUN_LIMIT && !escaped && (c & 0xC0) != 0x80) {
      out.put("\\\n");
      run = 0;
    }
    if (c == '"' || c == '\\') {
      out.put('\\');
      out.put(char(c));
      // The escaped character itself is the first byte after the backslash.
      run = 1;
    } else if (c == '\n') {
      out.put("\\n");
      run = 1;
    } else if (c == '\r') {
      // A carriage return before a line feed writes nothing, since the line feed writes the break:
      // CR LF gives one \n, a lone CR also one.
      if (i + 1 == text.size() || text[i + 1] != '\n') {
        out.put("\\n");
        run = 1;
      }
    } else if (c < 0x20 && c != '\t') {
      putControlPicture(out, c);
      run += 3;
    } else {
      out.put(char(c));
      ++run;
    }
  }
  out.put('"');
}

void putQuotedLine(OutBuffer& out, std::string_view text) {
  out.put('"');
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    const unsigned char c = *p;
    if (c >= 0x80) {
      p += putUnicode(out, p, end, false);
      continue;
    }
    if (c == '"') {
      out.put('\'');
    } else if (c < 0x20) {
      putControlPicture(out, c);
    } else {
      out.put(char(c));
    }
    ++p;
  }
  out.put('"');
}

namespace {

// NameChar of XML 1.0 as validators check it (the classes of its fourth edition, which
// libxml2's xmllint and Xerces apply to NMTOKEN), less ':', which namespace-aware
// readers take for a prefix.
bool isNameChar(std::uint32_t c) {
  if (c == ':') return false;
  return xmlIsBaseChar(c) || xmlIsIdeographic(c) || xmlIsDigit(c) || xmlIsCombining(c) || xmlIsExtender(c) ||
         c == '.' || c == '-' || c == '_';
}

// `n` must be the length of a valid sequence at `p`. The mask keeps the lead byte's payload (0x1F
// for two bytes, 0x0F for three, 0x07 for four), and each later byte adds six bits: C3 A9 gives 3,
// then 3 * 64 + 0x29 = 0xE9.
std::uint32_t codePoint(const unsigned char* p, std::size_t n) {
  if (n == 1) return p[0];
  std::uint32_t c = p[0] & (0x7F >> n);
  for (std::size_t i = 1; i < n; ++i) c = (c << 6) | (p[i] & 0x3F);
  return c;
}

}  // namespace

// Each character, or each byte that is not UTF-8, gives one character of the token. Different
// texts can meet in one token: "a b" and "a:b" both give "a_b".
std::string xmlNameToken(std::string_view text) {
  std::string token;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    std::size_t n = utf8SequenceLength(p, end);
    if (n == 0) {
      token += '_';
      ++p;
      continue;
    }
    if (isNameChar(codePoint(p, n))) {
      token.append(reinterpret_cast<const char*>(p), n);
    } else {
      token += '_';
    }
    p += n;
  }
  if (token.empty()) token = "_";
  return token;
}

// The first pass looks for a reason to quote, so a plain field goes out in one put and an empty
// one writes nothing. With a reason, a"b is written as "a""b".
void putCsvField(OutBuffer& out, std::string_view text, char delimiter) {
  bool quote = false;
  for (char c : text) {
    if (c == delimiter || c == '"' || c == '\r' || c == '\n') {
      quote = true;
      break;
    }
  }
  if (!quote) return out.put(text);
  out.put('"');
  for (char c : text) {
    if (c == '"') out.put('"');
    out.put(c);
  }
  out.put('"');
}

}  // namespace dyadform
