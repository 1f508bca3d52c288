// Escaping of texts for the output formats. Every function appends to an OutBuffer.
//
// XML (GraphML, GEXF, SVG) carries every text so that a conforming XML 1.0 parser reads
// it back:
//   - & < > (and " in attribute values) as entity references;
//   - carriage return always, and tab and line feed in attribute values, as character
//     references, since a parser would otherwise normalise them away;
//   - the other C0 control characters (U+0000 to U+001F), which XML 1.0 cannot carry at
//     all, as the visible Control Pictures U+2400 + c (U+0001 becomes U+2401 "␁");
//   - U+FFFE, U+FFFF and any byte sequence that is not UTF-8 as U+FFFD.
// JSON: the escapes of RFC 8259 (\" \\ \n \r \t \b \f, \u00XX for the other control
// characters); bytes that are not UTF-8 as U+FFFD.
// DOT: the text goes inside double quotes, with \" and \\ escaped and line breaks as \n;
// other control characters as Control Pictures. Past DOT_RUN_LIMIT bytes without a
// backslash, the text goes on after a backslash and a line feed, DOT's line continuation
// (Graphviz refuses a longer run); the text read back is the same.
// CSV: RFC 4180; a field holding the delimiter, a quote, CR or LF is quoted, with quotes
// doubled.
// Pajek labels and Matrix Market comments, which have no escapes: the text on one line in
// double quotes, a double quote inside it as an apostrophe, the control characters
// (line breaks and tabs too) as Control Pictures, bytes that are not UTF-8 as U+FFFD.
// XML names: xmlNameToken() makes an XML NMTOKEN of any text (GraphML's attr.name must
// be one): every character that is not an XML 1.0 name character becomes "_".
#ifndef DYADFORM_ESCAPE_H
#define DYADFORM_ESCAPE_H

#include "output/ByteSink.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace dyadform {

void putXmlText(OutBuffer& out, std::string_view text);
void putXmlAttribute(OutBuffer& out, std::string_view text);
// Writes the quotes too.
void putJsonString(OutBuffer& out, std::string_view text);
// Writes the quotes too.
void putDotString(OutBuffer& out, std::string_view text);
// The longest run of bytes putDotString writes between two backslashes: half of what
// Graphviz's scanner takes.
constexpr std::size_t DOT_RUN_LIMIT = 8192;
void putCsvField(OutBuffer& out, std::string_view text, char delimiter);
// Writes the quotes too.
void putQuotedLine(OutBuffer& out, std::string_view text);

// `text` itself when it is an NMTOKEN already; "_" for an empty text.
std::string xmlNameToken(std::string_view text);

}  // namespace dyadform

#endif
