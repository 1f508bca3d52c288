// The host's value traits (text and binary forms) and the host's property classes
// (type names, prototypes).
#include <marvola/BooleanProperty.h>
#include <marvola/DoubleProperty.h>
#include <marvola/IntegerProperty.h>
#include <marvola/PropertyTypes.h>
#include <marvola/StringProperty.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <typeinfo>
#include <vector>

#include "PropertyTestSupport.h"

namespace {

using mvl::BooleanType;
using mvl::DoubleType;
using mvl::IntegerType;
using mvl::StringType;
using mvltest::MembershipGraph;

// Bit equality, so that NaN and the sign of zero count.
bool sameDouble(double a, double b) {
  // With ==, NaN would differ from itself and -0.0 would equal 0.0. As bits, 0.0 is all zeros
  // while -0.0 has the top bit set, so the two differ. memcpy reads the representation without
  // breaking the aliasing rules.
  std::uint64_t bitsA = 0;
  std::uint64_t bitsB = 0;
  std::memcpy(&bitsA, &a, sizeof(double));
  std::memcpy(&bitsB, &b, sizeof(double));
  return bitsA == bitsB;
}

TEST(DoubleTextTest, AcceptedTextsAndTheirCanonicalForm) {
  struct Case {
    const char* text;
    double value;
    const char* canonical;
  };
  // Reading is more lenient than writing: leading zeros, a missing integer part and either case of
  // the exponent letter are accepted, but one text comes back. "007.50" is read as 7.5 and written
  // as "7.5".
  const std::vector<Case> cases = {
      {"0", 0.0, "0"},
      {"-0", -0.0, "-0"},
      {"1.5", 1.5, "1.5"},
      {"-2.25", -2.25, "-2.25"},
      {"0.1", 0.1, "0.1"},
      {"1e3", 1000.0, "1000"},
      {"1E-2", 0.01, "0.01"},
      {"1e21", 1e21, "1e+21"},
      {"007.50", 7.5, "7.5"},
      {".5", 0.5, "0.5"},
      {"1.7976931348623157e308", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {"5e-324", std::numeric_limits<double>::denorm_min(), "5e-324"},
      {"inf", std::numeric_limits<double>::infinity(), "inf"},
      {"-inf", -std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // No row expects 42, so a conversion that answers true without storing anything is caught.
    double value = 42.0;
    ASSERT_TRUE(DoubleType::fromString(value, c.text));
    EXPECT_TRUE(sameDouble(value, c.value)) << value;
    EXPECT_EQ(DoubleType::toString(value), c.canonical);
  }
  // NaN stands apart from the table because its bit pattern is not unique, so it is tested with
  // isnan and not with sameDouble.
  double nan = 0.0;
  ASSERT_TRUE(DoubleType::fromString(nan, "nan"));
  EXPECT_TRUE(std::isnan(nan));
  EXPECT_EQ(DoubleType::toString(nan), "nan");
}

TEST(DoubleTextTest, ShortestTextReadsBackToTheSameValue) {
  // Values that lose digits easily: 1e-310 is subnormal, nextafter gives 1 + 2^-52, and
  // -9007199254740993.0 lies between two doubles, so the literal itself already rounds to
  // -9007199254740992.
  const std::vector<double> values = {1.0 / 3.0,
                                      2.0 / 3.0,
                                      0.1 + 0.2,
                                      1e-310,
                                      123456789.123456789,
                                      -9007199254740993.0,
                                      std::nextafter(1.0, 2.0),
                                      6.02214076e23};
  for (double v : values) {
    const std::string text = DoubleType::toString(v);
    SCOPED_TRACE(text);
    double back = 0.0;
    ASSERT_TRUE(DoubleType::fromString(back, text));
    EXPECT_TRUE(sameDouble(back, v));
    // 24 is the longest shortest form: a sign, 17 digits, the point, "e", the exponent's sign and
    // three exponent digits.
    EXPECT_LE(text.size(), 24u);
  }
  // The sum is not the double nearest to 0.3, so "0.3" would read back as another value and all 17
  // digits are needed.
  EXPECT_EQ(DoubleType::toString(0.1 + 0.2), "0.30000000000000004");
}

TEST(DoubleTextTest, RefusedTextsLeaveTheValue) {
  // strtod would take several of these, such as " 1", "+1" and "0x10", and would turn "1e400" into
  // infinity. The traits refuse them, along with texts that are valid only up to some character,
  // like "1.5x" or "infinit".
  for (const char* text : {"", " 1", "1 ", "+1", "1.5x", "0x10", "1,5", "--1", ".", "e5", "1e", "abc",
                           "1e400", "-1e400", "in", "infinit", "1.0f", "\t2"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    double value = 42.0;
    EXPECT_FALSE(DoubleType::fromString(value, text));
    EXPECT_EQ(value, 42.0);
  }
  double value = 42.0;
  // The explicit length keeps the NUL in the text. A parser working on a C string would stop there
  // and accept "1".
  EXPECT_FALSE(DoubleType::fromString(value, std::string("1\0", 2)));
  EXPECT_EQ(value, 42.0);
}

TEST(IntegerTextTest, AcceptedAndRefusedTexts) {
  struct Case {
    const char* text;
    int value;
    const char* canonical;
  };
  // The smallest int is spelled -2147483647 - 1 because 2147483648 does not fit an int, and the
  // minus sign would be applied only afterwards. "-0" comes back as "0", since integers have no
  // negative zero.
  const std::vector<Case> accepted = {
      {"0", 0, "0"},
      {"-0", 0, "0"},
      {"42", 42, "42"},
      {"-17", -17, "-17"},
      {"007", 7, "7"},
      {"2147483647", 2147483647, "2147483647"},
      {"-2147483648", -2147483647 - 1, "-2147483648"},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.text);
    int value = 99;
    ASSERT_TRUE(IntegerType::fromString(value, c.text));
    EXPECT_EQ(value, c.value);
    EXPECT_EQ(IntegerType::toString(value), c.canonical);
  }
  // 2147483648 and -2147483649 lie one step outside the range on either side and must be refused,
  // not wrapped or clamped. The last text holds bytes outside ASCII.
  for (const char* text : {"", "2147483648", "-2147483649", "99999999999999999999", "+1", " 1", "1 ", "1.0",
                           "1e3", "0x1f", "abc", "-", "1_000", "\xD9\xA1"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    int value = 99;
    EXPECT_FALSE(IntegerType::fromString(value, text));
    EXPECT_EQ(value, 99);
  }
}

TEST(BooleanTextTest, OnlyTrueAndFalse) {
  // Starting from false, "true" has to change the value and "false" has to change it back, so both
  // calls are seen to store.
  bool value = false;
  ASSERT_TRUE(BooleanType::fromString(value, "true"));
  EXPECT_TRUE(value);
  EXPECT_EQ(BooleanType::toString(value), "true");
  ASSERT_TRUE(BooleanType::fromString(value, "false"));
  EXPECT_FALSE(value);
  EXPECT_EQ(BooleanType::toString(value), "false");
  for (const char* text :
       {"", "True", "TRUE", "FALSE", "1", "0", "yes", "no", " true", "true ", "t", "truee"}) {
    SCOPED_TRACE(std::string("\"") + text + "\"");
    // Starts true so that a text such as "0" or "no" taken for false would show in the value as
    // well as in the answer.
    bool untouched = true;
    EXPECT_FALSE(BooleanType::fromString(untouched, text));
    EXPECT_TRUE(untouched);
  }
}

TEST(StringTextTest, EveryTextIsItsOwnValue) {
  // Lengths are given where a NUL is inside, since the constructor would otherwise stop at it.
  // Bytes that are not valid UTF-8 pass through unchanged too.
  for (const std::string& text : {std::string(), std::string(" spaced "), std::string("a\0b", 3),
                                  std::string("\xFF\xC3"), std::string("true")}) {
    std::string value = "before";
    ASSERT_TRUE(StringType::fromString(value, text));
    EXPECT_EQ(value, text);
    EXPECT_EQ(StringType::toString(value), text);
  }
}

// The same tables seen through each property class's string operations.
TEST(PropertyTextTest, PropertiesAcceptExactlyWhatTheirTraitsAccept) {
  // The maker returns a new property that the loop below owns. readBack is the text expected
  // afterwards: the canonical form if accepted, the type's initial default if refused.
  struct Case {
    std::function<mvl::PropertyInterface*()> make;
    const char* text;
    bool accepted;
    const char* readBack;
  };
  // Without a graph nothing else owns these properties, so the loop can delete them.
  const auto strings = [] { return new mvl::StringProperty(nullptr, "s"); };
  const auto doubles = [] { return new mvl::DoubleProperty(nullptr, "d"); };
  const auto ints = [] { return new mvl::IntegerProperty(nullptr, "i"); };
  const auto bools = [] { return new mvl::BooleanProperty(nullptr, "b"); };
  const std::vector<Case> cases = {
      {strings, " any text ", true, " any text "},
      {doubles, "2.50", true, "2.5"},
      {doubles, "2.5 ", false, "0"},
      {ints, "-12", true, "-12"},
      {ints, "12.0", false, "0"},
      {bools, "true", true, "true"},
      {bools, "1", false, "false"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<mvl::PropertyInterface> prop(c.make());
    SCOPED_TRACE(prop->getTypename() + " \"" + c.text + "\"");
    const mvl::node n(3);
    const mvl::edge e(4);
    // Traced for "2.50": both setters answer true and both getters give "2.5". For "2.5 " they
    // answer false and the getters still give "0".
    EXPECT_EQ(prop->setNodeStringValue(n, c.text), c.accepted);
    EXPECT_EQ(prop->setEdgeStringValue(e, c.text), c.accepted);
    EXPECT_EQ(prop->getNodeStringValue(n), c.readBack);
    EXPECT_EQ(prop->getEdgeStringValue(e), c.readBack);
    // These change the defaults, so the defaults are read back below. A refused text must leave
    // them as they were.
    EXPECT_EQ(prop->setAllNodeStringValue(c.text), c.accepted);
    EXPECT_EQ(prop->setAllEdgeStringValue(c.text), c.accepted);
    EXPECT_EQ(prop->getNodeDefaultStringValue(), c.readBack);
    EXPECT_EQ(prop->getEdgeDefaultStringValue(), c.readBack);
  }
}

// The type is named through Traits, which the compiler cannot deduce from the argument, so calls
// must spell it out, as in written<IntegerType>(1).
template <typename Traits>
std::string written(const typename Traits::RealType& value) {
  std::ostringstream out;
  Traits::writeb(out, value);
  return out.str();
}

TEST(BinaryFormTest, LittleEndianBytes) {
  // A string is four length bytes, lowest first, then its characters: 4 + 3 = 7 bytes here. The
  // literal is split because a, b and c are hex digits and would be swallowed by the escape before
  // them.
  EXPECT_EQ(written<StringType>("abc"), std::string("\x03\x00\x00\x00"
                                                    "abc",
                                                    7));
  EXPECT_EQ(written<StringType>(""), std::string(4, '\0'));
  // 300 is 0x012C, so the prefix starts 2C 01. A length above 255 shows the byte order, which a
  // short string would not.
  EXPECT_EQ(written<StringType>(std::string(300, 'x')).substr(0, 4), std::string("\x2C\x01\x00\x00", 4));
  EXPECT_EQ(written<IntegerType>(1), std::string("\x01\x00\x00\x00", 4));
  // Negative numbers are in two's complement: -2 is 0xFFFFFFFE, lowest byte first.
  EXPECT_EQ(written<IntegerType>(-2), std::string("\xFE\xFF\xFF\xFF", 4));
  EXPECT_EQ(written<IntegerType>(0x12345678), std::string("\x78\x56\x34\x12", 4));
  // 1.0 is 0x3FF0000000000000 in IEEE 754, so its two non-zero bytes come last.
  EXPECT_EQ(written<DoubleType>(1.0), std::string("\x00\x00\x00\x00\x00\x00\xF0\x3F", 8));
  EXPECT_EQ(written<DoubleType>(-2.0), std::string("\x00\x00\x00\x00\x00\x00\x00\xC0", 8));
  EXPECT_EQ(written<BooleanType>(true), std::string("\x01", 1));
  EXPECT_EQ(written<BooleanType>(false), std::string("\x00", 1));
}

template <typename Traits>
void expectRoundTrip(const typename Traits::RealType& value) {
  // The value is written twice in a row, so a read that takes a byte too many or too few spoils
  // the second one.
  std::istringstream in(written<Traits>(value) + written<Traits>(value));
  for (int i = 0; i < 2; ++i) {
    typename Traits::RealType back{};
    ASSERT_TRUE(Traits::readb(in, back));
    // Compared with ==, so this helper cannot be used with NaN.
    EXPECT_EQ(back, value);
  }
  // Both copies are consumed by now; a third read must fail and leave its destination alone.
  typename Traits::RealType untouched = value;
  EXPECT_FALSE(Traits::readb(in, untouched)) << "the stream is exhausted";
  EXPECT_EQ(untouched, value);
}

TEST(BinaryFormTest, RoundTrips) {
  expectRoundTrip<StringType>("");
  expectRoundTrip<StringType>(std::string("nul\0inside", 10));
  // Longer than three 64 KiB chunks (196608 bytes), so the text has to be put together from
  // several reads.
  expectRoundTrip<StringType>(std::string(200000, 'z'));
  expectRoundTrip<IntegerType>(-2147483647 - 1);
  expectRoundTrip<IntegerType>(2147483647);
  expectRoundTrip<DoubleType>(-0.1);
  expectRoundTrip<DoubleType>(std::numeric_limits<double>::infinity());
  expectRoundTrip<BooleanType>(true);
  expectRoundTrip<BooleanType>(false);
}

// Builds the prefix without writeb, so a test can promise a length the data does not have. 65537
// is 0x00010001 and gives the bytes 01 00 01 00.
std::string lengthPrefix(unsigned int length) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
  return bytes;
}

// The sentinel should differ from what a partial read could produce, or a spoilt destination would
// go unnoticed.
template <typename Traits>
void expectRefused(const std::string& bytes, const typename Traits::RealType& sentinel) {
  std::istringstream in(bytes);
  typename Traits::RealType value = sentinel;
  EXPECT_FALSE(Traits::readb(in, value));
  EXPECT_EQ(value, sentinel);
}

TEST(BinaryFormTest, ShortOrInvalidReadsLeaveTheDestination) {
  const std::string sentinel = "sentinel";
  expectRefused<StringType>("", sentinel);
  expectRefused<StringType>(std::string("\x01\x00\x00", 3), sentinel);
  // Five characters promised, four present: the prefix is fine and the body falls short by one.
  expectRefused<StringType>(lengthPrefix(5) + "abcd", sentinel);
  expectRefused<StringType>(lengthPrefix(0xFFFFFFFFu) + "0123456789", sentinel);
  // The first 64 KiB arrive in full and just the last byte is missing. A reader that filled the
  // destination chunk by chunk would already have overwritten the sentinel.
  expectRefused<StringType>(lengthPrefix(65537) + std::string(65536, 'x'), sentinel);
  expectRefused<IntegerType>(std::string("\x01\x02\x03", 3), 77);
  expectRefused<DoubleType>(std::string(7, '\x01'), 7.5);
  expectRefused<BooleanType>("", true);
  // One byte is there, so the length is right, but just 0 and 1 are valid; other values are
  // refused and not taken for true.
  expectRefused<BooleanType>("\x02", true);
  expectRefused<BooleanType>("\xFF", false);
}

TEST(BinaryFormTest, AFailedStreamReadsNothing) {
  std::istringstream in(written<StringType>("abc"));
  // The bytes are complete and valid, so the stream's state is the sole reason for the read to
  // fail.
  in.setstate(std::ios::failbit);
  std::string value = "kept";
  EXPECT_FALSE(StringType::readb(in, value));
  EXPECT_EQ(value, "kept");
}

// Serves a fixed text and records how much each read asked for.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::string bytes) : data(std::move(bytes)) {
    // The read area points straight into the member string, so data must not be changed or
    // reallocated afterwards.
    setg(&data[0], &data[0], &data[0] + data.size());
  }
  std::streamsize largestRequest = 0;
  std::streamsize totalRequested = 0;

 protected:
  // istream::read() ends up here through sgetn(). What is recorded is the size asked for, not the
  // size delivered, since an oversized request is what the tests look for.
  std::streamsize xsgetn(char* s, std::streamsize n) override {
    largestRequest = std::max(largestRequest, n);
    totalRequested += n;
    return std::streambuf::xsgetn(s, n);
  }

 private:
  std::string data;
};

// A length prefix that promises far more than the stream holds must fail after asking
// for no more than a bounded chunk, never for the promised size.
TEST(BinaryFormTest, HostileLengthPrefixAsksForABoundedChunk) {
  // The largest prefix, one that would be negative as a signed int, and 1 MiB, which is plausible
  // but still 16 chunks. Ten bytes follow in all three cases.
  for (unsigned int promised : {0xFFFFFFFFu, 0x80000000u, 1u << 20}) {
    SCOPED_TRACE(promised);
    CountingBuffer buffer(lengthPrefix(promised) + "0123456789");
    std::istream in(&buffer);
    std::string value = "kept";
    EXPECT_FALSE(StringType::readb(in, value));
    EXPECT_EQ(value, "kept");
    EXPECT_LE(buffer.largestRequest, 64 * 1024);
    // Four bytes for the prefix and at most one chunk: once the first chunk comes up short, the
    // reader must give up and not ask again.
    EXPECT_LE(buffer.totalRequested, 4 + 64 * 1024);
  }
}

// The limit also holds when the promise is true: 300000 bytes are four full chunks of 65536 and
// 37856 more, so at least five requests.
TEST(BinaryFormTest, LongStringsAreReadInChunks) {
  const std::string big(300000, 'q');
  CountingBuffer buffer(written<StringType>(big));
  std::istream in(&buffer);
  std::string value;
  ASSERT_TRUE(StringType::readb(in, value));
  EXPECT_EQ(value, big);
  EXPECT_LE(buffer.largestRequest, 64 * 1024);
}

TEST(PropertyClassesTest, TypeNames) {
  mvl::StringProperty s(nullptr);
  mvl::DoubleProperty d(nullptr);
  mvl::IntegerProperty i(nullptr);
  mvl::BooleanProperty b(nullptr);
  EXPECT_EQ(s.getTypename(), "string");
  EXPECT_EQ(d.getTypename(), "double");
  EXPECT_EQ(i.getTypename(), "int");
  EXPECT_EQ(b.getTypename(), "bool");
  // Addresses are compared, not texts: getTypename() must return a reference to the class's static
  // member, not to a copy.
  EXPECT_EQ(&s.getTypename(), &mvl::StringProperty::propertyTypename);
  EXPECT_EQ(&d.getTypename(), &mvl::DoubleProperty::propertyTypename);
  EXPECT_EQ(&i.getTypename(), &mvl::IntegerProperty::propertyTypename);
  EXPECT_EQ(&b.getTypename(), &mvl::BooleanProperty::propertyTypename);
  EXPECT_EQ(s.getName(), "");
}

class PrototypeTest : public ::testing::Test {
 protected:
  // The four properties are changed in four different ways: one node's value, the node default,
  // one edge's value and the edge default. A prototype that carried over one of these kinds would
  // be caught by at least one of them.
  PrototypeTest() {
    strings.setNodeValue(mvl::node(1), "value");
    doubles.setAllNodeValue(3.5);
    ints.setEdgeValue(mvl::edge(0), 9);
    bools.setAllEdgeValue(true);
  }
  // The order is relied on: OnAGraphItIsRegisteredUnderTheName expects the type names in this
  // sequence.
  std::vector<const mvl::PropertyInterface*> all() const { return {&strings, &doubles, &ints, &bools}; }

  // Declared before the properties, so it is built before them and destroyed after them, as they
  // hold its address.
  MembershipGraph origin;
  mvl::StringProperty strings{&origin, "s"};
  mvl::DoubleProperty doubles{&origin, "d"};
  mvl::IntegerProperty ints{&origin, "i"};
  mvl::BooleanProperty bools{&origin, "b"};
};

// A prototype is a new, empty property of the same class: none of the values or
// defaults of the property it was made from.
void expectEmptyPrototype(const mvl::PropertyInterface& from, const mvl::PropertyInterface* made,
                          const std::string& name, const mvl::Graph* g) {
  // A failed ASSERT leaves just this helper, not the calling test; it guards the lines below,
  // which dereference the pointer.
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, &from);
  // typeid on the dereferenced object gives its dynamic type, so a prototype of another property
  // class would not pass.
  EXPECT_EQ(typeid(*made), typeid(from));
  EXPECT_EQ(made->getName(), name);
  EXPECT_EQ(made->getGraph(), g);
  EXPECT_EQ(made->numberOfNonDefaultValuatedNodes(), 0u);
  EXPECT_EQ(made->numberOfNonDefaultValuatedEdges(), 0u);
  // Node 1 is the one given "value" in the fixture, so reading the default there shows that the
  // value stayed behind.
  EXPECT_EQ(made->getNodeDefaultStringValue(), made->getNodeStringValue(mvl::node(1)));
  // The built-in defaults are "" for strings, "0" for both number types and "false" for booleans.
  // A copied default of 3.5 would fail here, and a copied edge default of true fails in the
  // comparison after it.
  EXPECT_TRUE(made->getNodeDefaultStringValue() == "" || made->getNodeDefaultStringValue() == "0" ||
              made->getNodeDefaultStringValue() == "false");
  EXPECT_EQ(made->getNodeDefaultStringValue(), made->getEdgeDefaultStringValue());
}

TEST_F(PrototypeTest, WithoutAGraphNothingIsRegistered) {
  for (const mvl::PropertyInterface* from : all()) {
    SCOPED_TRACE(from->getTypename());
    // With no graph to own the prototype, the caller has to delete it.
    std::unique_ptr<mvl::PropertyInterface> made(from->clonePrototype(nullptr, "copy"));
    expectEmptyPrototype(*from, made.get(), "copy", nullptr);
  }
  // The prototype must not land on the source property's own graph either when none is given.
  EXPECT_TRUE(origin.registered.empty());
}

TEST_F(PrototypeTest, OnAGraphItIsRegisteredUnderTheName) {
  MembershipGraph target;
  for (const mvl::PropertyInterface* from : all()) {
    SCOPED_TRACE(from->getTypename());
    const std::string name = "proto-" + from->getTypename();
    // Kept as a raw pointer because the graph owns what is registered with it; deleting it here as
    // well would free it twice.
    mvl::PropertyInterface* made = from->clonePrototype(&target, name);
    expectEmptyPrototype(*from, made, name, &target);
    EXPECT_EQ(target.findProperty(name), made);
  }
  EXPECT_EQ(target.registered.size(), 4u);
  // The names were recorded at the moment of registration, so the list also proves that the
  // properties were completely built by then.
  EXPECT_EQ(target.registeredTypenames, (std::vector<std::string>{"string", "double", "int", "bool"}));
}

TEST_F(PrototypeTest, ANameTheGraphAlreadyOwnsGivesNothing) {
  MembershipGraph target;
  mvl::PropertyInterface* first = strings.clonePrototype(&target, "taken");
  ASSERT_NE(first, nullptr);
  // The first round asks the string property for the same name again, the others bring a different
  // type. The name alone decides, so all four get null.
  for (const mvl::PropertyInterface* from : all()) {
    SCOPED_TRACE(from->getTypename());
    EXPECT_EQ(from->clonePrototype(&target, "taken"), nullptr);
  }
  EXPECT_EQ(target.registered.size(), 1u);
  // The first prototype is still the one found, so a refused registration neither replaces nor
  // removes it.
  EXPECT_EQ(target.findProperty("taken"), first);
}

}  // namespace
