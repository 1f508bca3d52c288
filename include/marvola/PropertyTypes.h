// Value traits of the host's property types: the value type (RealType), its default,
// its text form and its binary stream form.
//
// Text forms: strings as they are; integers in decimal; doubles in the shortest text
// that reads back to the same value; booleans "true"/"false". Each fromString accepts
// exactly the texts its type can hold and answers false, leaving the value as it was,
// for anything else.
//
// Binary forms: a string is a 4-byte little-endian length, then its bytes; a scalar is
// its bytes, little-endian. readb answers false on a short or failed read, leaves its
// destination unchanged then, and never allocates more than the stream can still give.
#ifndef MARVOLA_PROPERTYTYPES_H
#define MARVOLA_PROPERTYTYPES_H

#include <istream>
#include <ostream>
#include <string>

namespace mvl {

struct StringType {
  using RealType = std::string;
  static RealType defaultValue() { return std::string(); }
  static std::string toString(const RealType& value) { return value; }
  static bool fromString(RealType& value, const std::string& text);
  static void writeb(std::ostream& oss, const RealType& value);
  static bool readb(std::istream& iss, RealType& value);
};

struct DoubleType {
  using RealType = double;
  static RealType defaultValue() { return 0.0; }
  static std::string toString(const RealType& value);
  static bool fromString(RealType& value, const std::string& text);
  static void writeb(std::ostream& oss, const RealType& value);
  static bool readb(std::istream& iss, RealType& value);
};

struct IntegerType {
  using RealType = int;
  static RealType defaultValue() { return 0; }
  static std::string toString(const RealType& value);
  static bool fromString(RealType& value, const std::string& text);
  static void writeb(std::ostream& oss, const RealType& value);
  static bool readb(std::istream& iss, RealType& value);
};

struct BooleanType {
  using RealType = bool;
  static RealType defaultValue() { return false; }
  static std::string toString(const RealType& value);
  static bool fromString(RealType& value, const std::string& text);
  static void writeb(std::ostream& oss, const RealType& value);
  static bool readb(std::istream& iss, RealType& value);
};

}  // namespace mvl

#endif
