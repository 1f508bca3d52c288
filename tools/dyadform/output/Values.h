// How the formats write the types and the values of fields, for the writers: one table of
// type names, and one function per kind of text a value goes into. Strings are escaped
// for that text; integers are written in decimal, doubles in the shortest text that
// reads back to the same value, booleans true/false.
#ifndef DYADFORM_VALUES_H
#define DYADFORM_VALUES_H

#include "model/ValueColumn.h"
#include "output/ByteSink.h"
#include "output/FormatWriter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dyadform {

// GraphML's attr.type and GEXF's attribute type of a field. Integers are "long" when
// the field is wide, else GraphML's "int" and GEXF's "integer".
const char* graphmlTypeName(const Field& field);
const char* gexfTypeName(const Field& field);

// A value that is not a string, as it is.
void putScalar(OutBuffer& out, const ValueColumn& column, std::size_t i);
// Inside an XML element, and inside an XML attribute value; doubles as xs:double spells
// them (putXmlDouble).
void putXmlValue(OutBuffer& out, const ValueColumn& column, std::size_t i);
void putXmlAttributeValue(OutBuffer& out, const ValueColumn& column, std::size_t i);
// The shortest text that reads back to the same double, and INF, -INF, NaN, the
// spelling of XML Schema's xs:double (which GEXF's weights and readers that check types
// want) for the values that have no digits.
void putXmlDouble(OutBuffer& out, double value);
// The values of `cells` as XML elements or empty elements, one each: `open`, `prefix`
// and the field's index (the key or attribute it belongs to), `middle`, the value, `close`.
// `inAttribute` says whether the value sits in an attribute value or in the text.
void putXmlCells(OutBuffer& out, const Cells& cells, char prefix, std::string_view open, std::string_view middle,
                 std::string_view close, bool inAttribute);
// The id of field k of a group: `prefix` then k ("a0").
std::string fieldId(char prefix, std::size_t k);

// A JSON string, number, true/false; doubles through putJsonDouble.
void putJsonValue(OutBuffer& out, const ValueColumn& column, std::size_t i);
// A double as a JSON number that reads back as one: the shortest text, with ".0" added
// when that text has the look of an integer (a reader would take 3 for an int), and
// null for nan and the infinities, which JSON cannot write.
void putJsonDouble(OutBuffer& out, double value);
// A DOT string (in quotes), whatever the type.
void putDotValue(OutBuffer& out, const ValueColumn& column, std::size_t i);
// A CSV field of a comma-separated file.
void putCsvValue(OutBuffer& out, const ValueColumn& column, std::size_t i);

}  // namespace dyadform

#endif
