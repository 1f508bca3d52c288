// Escaping for each output format, through a buffer that writes to memory.
#include "output/Escape.h"

#include "model/Utf8.h"
#include "output/ByteSink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using dyadform::OutBuffer;

// Returns what a writer sends through an OutBuffer into memory. The flush has to come before the
// text is read, since the last bytes may still be in the buffer.
std::string through(const std::function<void(OutBuffer&)>& write) {
  dyadform::StringSink sink;
  OutBuffer out(sink, 7);  // a tiny buffer, so runs cross flushes
  write(out);
  out.flush();
  return sink.text;
}

// One input and what each format must make of it. The json and dot texts include their surrounding
// quotes, the XML ones have none, and a CSV field has them only where its content needs them.
struct Case {
  std::string input, text, attribute, json, dot, csv;
};

TEST(EscapeTest, EachFormat) {
  // A carriage return is a character reference in both XML forms, and a tab or line feed in
  // attributes too, because an XML parser would otherwise normalize them. Control characters
  // become their visible pictures (1 becomes U+2401) in XML and DOT, numeric escapes in JSON, and
  // stay as they are in CSV. Each invalid byte becomes U+FFFD in XML and JSON but passes through
  // DOT and CSV. DOT writes CR LF as a single line break.
  const std::vector<Case> cases = {
      {"plain", "plain", "plain", "\"plain\"", "\"plain\"", "plain"},
      {"a&b<c>\"d\"", "a&amp;b&lt;c&gt;\"d\"", "a&amp;b&lt;c&gt;&quot;d&quot;", "\"a&b<c>\\\"d\\\"\"",
       "\"a&b<c>\\\"d\\\"\"", "\"a&b<c>\"\"d\"\"\""},
      {"t\tl\nc\r", "t\tl\nc&#13;", "t&#9;l&#10;c&#13;", "\"t\\tl\\nc\\r\"", "\"t\tl\\nc\\n\"", "\"t\tl\nc\r\""},
      {std::string("\x01\x1f\0", 3), "\xE2\x90\x81\xE2\x90\x9F\xE2\x90\x80", "\xE2\x90\x81\xE2\x90\x9F\xE2\x90\x80",
       "\"\\u0001\\u001f\\u0000\"", "\"\xE2\x90\x81\xE2\x90\x9F\xE2\x90\x80\"", std::string("\x01\x1f\0", 3)},
      {"bad\xFF\xC3(", "bad\xEF\xBF\xBD\xEF\xBF\xBD(", "bad\xEF\xBF\xBD\xEF\xBF\xBD(",
       "\"bad\xEF\xBF\xBD\xEF\xBF\xBD(\"", "\"bad\xFF\xC3(\"", "bad\xFF\xC3("},
      {"\xEF\xBF\xBE\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80", "\xEF\xBF\xBD\xF0\x9F\x98\x80",
       "\"\xEF\xBF\xBE\xF0\x9F\x98\x80\"", "\"\xEF\xBF\xBE\xF0\x9F\x98\x80\"", "\xEF\xBF\xBE\xF0\x9F\x98\x80"},
      {"back\\slash,x", "back\\slash,x", "back\\slash,x", "\"back\\\\slash,x\"", "\"back\\\\slash,x\"",
       "\"back\\slash,x\""},
      {"cr\r\nlf", "cr&#13;\nlf", "cr&#13;&#10;lf", "\"cr\\r\\nlf\"", "\"cr\\nlf\"", "\"cr\r\nlf\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(through([&](OutBuffer& o) { dyadform::putXmlText(o, c.input); }), c.text);
    EXPECT_EQ(through([&](OutBuffer& o) { dyadform::putXmlAttribute(o, c.input); }), c.attribute);
    EXPECT_EQ(through([&](OutBuffer& o) { dyadform::putJsonString(o, c.input); }), c.json);
    EXPECT_EQ(through([&](OutBuffer& o) { dyadform::putDotString(o, c.input); }), c.dot);
    EXPECT_EQ(through([&](OutBuffer& o) { dyadform::putCsvField(o, c.input, ','); }), c.csv);
  }
}

// A long DOT text goes on after a line continuation (backslash, line feed) once
// DOT_RUN_LIMIT bytes have passed without a backslash, at the start of a character;
// without the continuations it is the text as a short one is written.
TEST(EscapeTest, LongDotTextsAreContinued) {
  using dyadform::DOT_RUN_LIMIT;
  const std::size_t L = DOT_RUN_LIMIT;
  // Ends at exactly 3 * L bytes, as L characters of three bytes each.
  std::string euros;
  while (euros.size() < 3 * L) euros += "\xE2\x82\xAC";
  struct LongCase {
    std::string text;
    // What the quotes hold once the continuations are dropped.
    std::string escaped;
    std::size_t continuations;
  };
  // A continuation is written only when more plain text follows a full run: L bytes need none, L +
  // 1 need one, and 5 * L need four. In the escape case the backslash of the quote ends the second
  // run just as it is full. In the last case the control character becomes three bytes, so the
  // second run fills up three bytes before the end of the b's.
  const std::vector<LongCase> cases = {
      {std::string(L, 'a'), std::string(L, 'a'), 0},
      {std::string(L + 1, 'a'), std::string(L + 1, 'a'), 1},
      {std::string(5 * L, 'a'), std::string(5 * L, 'a'), 4},
      {euros, euros, 2},
      // Escapes start new runs.
      {std::string(L - 1, 'a') + "\n" + std::string(L - 1, 'b') + "\"",
       std::string(L - 1, 'a') + "\\n" + std::string(L - 1, 'b') + "\\\"", 0},
      {std::string(L, 'a') + "\x01" + std::string(L, 'b'), std::string(L, 'a') + "\xE2\x90\x81" + std::string(L, 'b'),
       2},
  };
  for (const LongCase& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 3) + "... " + std::to_string(c.text.size()) + " bytes");
    std::string written = through([&](OutBuffer& o) { dyadform::putDotString(o, c.text); });
    std::string joined;
    std::size_t continuations = 0, run = 0, longest = 0;
    // Starts after the opening quote and stops before the closing one.
    for (std::size_t i = 1; i + 1 < written.size(); ++i) {
      // A backslash before a real line feed is a continuation; the escape for a line break is a
      // backslash before the letter n and stays in the joined text.
      if (written.compare(i, 2, "\\\n") == 0) {
        ++continuations;
        ++i;
        // UTF-8 bytes of the form 10xxxxxx continue a character, so none may come first after a
        // break.
        EXPECT_NE(static_cast<unsigned char>(written[i + 1]) & 0xC0, 0x80) << "inside a character at " << i;
        run = 0;
        continue;
      }
      joined += written[i];
      run = written[i] == '\\' ? 0 : run + 1;
      longest = std::max(longest, run);
    }
    EXPECT_EQ(continuations, c.continuations);
    // A run that reaches L inside a three-byte character goes on to its end, up to two bytes
    // further.
    EXPECT_LE(longest, L + 2);
    EXPECT_TRUE(joined == c.escaped);
  }
}

// The length is 0 where no valid sequence starts. F4 8F BF BF is U+10FFFF, the last code point,
// and F4 90 is just past it; E0 80 AF would spell a slash, which fits in one byte.
TEST(EscapeTest, Utf8SequenceLength) {
  auto length = [](const std::string& s) {
    auto p = reinterpret_cast<const unsigned char*>(s.data());
    return dyadform::utf8SequenceLength(p, p + s.size());
  };
  EXPECT_EQ(length("a"), 1u);
  EXPECT_EQ(length("\xC3\xA9"), 2u);
  EXPECT_EQ(length("\xE2\x82\xAC"), 3u);
  EXPECT_EQ(length("\xF4\x8F\xBF\xBF"), 4u);
  EXPECT_EQ(length("\xF4\x90\x80\x80"), 0u);  // above U+10FFFF
  EXPECT_EQ(length("\xED\xA0\x80"), 0u);      // a surrogate
  EXPECT_EQ(length("\xE0\x80\xAF"), 0u);      // overlong
  EXPECT_EQ(length("\xE2\x82"), 0u);          // cut short
  EXPECT_EQ(length("\x80"), 0u);
}

// The product overflows to infinity, which is written as inf. The last number is the largest of 64
// bits, and its 20 digits are more than the buffer of 7 bytes holds.
TEST(EscapeTest, NumbersRoundTrip) {
  EXPECT_EQ(through([](OutBuffer& o) {
              o.putDouble(0.1);
              o.put(' ');
              o.putDouble(-2e-3);
              o.put(' ');
              o.putDouble(1e300 * 1e300);
              o.put(' ');
              o.putInt(-2147483648LL);
              o.put(' ');
              o.putUnsigned(18446744073709551615ULL);
            }),
            "0.1 -0.002 inf -2147483648 18446744073709551615");
}

}  // namespace
