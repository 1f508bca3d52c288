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
#include <optional>
#include <string>
#include <string_view>

namespace dyadform {

// GraphML's attr.type and GEXF's attribute type of a field. Integers are "long" when
// the field is wide, GraphML's "int" and GEXF's "integer" when narrow, and GraphML's
// "long" and GEXF's "integer" as networkx declares them.
const char* graphmlTypeName(const Field& field);
const char* gexfTypeName(const Field& field);

// The index in `fields` of the first field of `role`, if any.
std::optional<std::size_t> fieldOfRole(const Schema& fields, FieldRole role);
// The edge field a matrix entry holds (Pajek's weight of an edge, Matrix Market's
// entry): the edge's weight, else the value the edge column gave when it is a number.
// With none, an entry counts the records its edges stand for (the RECORDS field, else
// one an edge).
std::optional<std::size_t> entryField(const Schema& edgeFields);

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
