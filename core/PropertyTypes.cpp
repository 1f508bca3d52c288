#include <marvola/PropertyTypes.h>

#include <marvola/DoubleText.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>

namespace mvl {

namespace {

// A hostile length prefix must not make a reader allocate what the stream cannot give:
// bytes are read this many at a time, and a short read stops the growth at once.
constexpr std::uint32_t READ_CHUNK = 64 * 1024;

void writeLittleEndian(std::ostream& oss, std::uint64_t bits, unsigned int size) {
  char bytes[8];
  for (unsigned int i = 0; i < size; ++i) bytes[i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
  oss.write(bytes, size);
}

bool readLittleEndian(std::istream& iss, std::uint64_t& bits, unsigned int size) {
  unsigned char bytes[8];
  iss.read(reinterpret_cast<char*>(bytes), size);
  if (!iss || iss.gcount() != static_cast<std::streamsize>(size)) return false;
  std::uint64_t read = 0;
  for (unsigned int i = 0; i < size; ++i) read |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
  bits = read;
  return true;
}

// The whole text, and nothing else, must be the number: no spaces, no sign '+', no
// trailing characters. from_chars already refuses leading spaces and '+'.
template <typename Number>
bool parseWhole(const std::string& text, Number& value) {
  Number parsed{};
  const char* first = text.data();
  const char* last = first + text.size();
  const std::from_chars_result result = std::from_chars(first, last, parsed);
  if (result.ec != std::errc() || result.ptr != last) return false;
  value = parsed;
  return true;
}

}  // namespace

bool StringType::fromString(RealType& value, const std::string& text) {
  value = text;
  return true;
}

// A string longer than the 4-byte prefix can count is not written: the stream is put in
// its failed state instead of receiving a length that would misread everything after.
void StringType::writeb(std::ostream& oss, const RealType& value) {
  if (value.size() > std::numeric_limits<std::uint32_t>::max()) {
    oss.setstate(std::ios::failbit);
    return;
  }
  writeLittleEndian(oss, value.size(), 4);
  oss.write(value.data(), static_cast<std::streamsize>(value.size()));
}

// Cost: O(length); at most one chunk is allocated beyond the bytes the stream gave.
bool StringType::readb(std::istream& iss, RealType& value) {
  std::uint64_t length = 0;
  if (!readLittleEndian(iss, length, 4)) return false;
  std::string read;
  std::uint32_t remaining = static_cast<std::uint32_t>(length);
  while (remaining > 0) {
    const std::uint32_t chunk = std::min(remaining, READ_CHUNK);
    const std::size_t offset = read.size();
    read.resize(offset + chunk);
    iss.read(&read[offset], static_cast<std::streamsize>(chunk));
    if (iss.gcount() != static_cast<std::streamsize>(chunk)) return false;
    remaining -= chunk;
  }
  value.swap(read);
  return true;
}

// Shortest text that reads back to the same double ("inf", "-inf" and "nan" included).
std::string DoubleType::toString(const RealType& value) {
  char text[64];
  const std::to_chars_result result = toShortestChars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

bool DoubleType::fromString(RealType& value, const std::string& text) { return parseWhole(text, value); }

void DoubleType::writeb(std::ostream& oss, const RealType& value) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &value, sizeof(bits));
  writeLittleEndian(oss, bits, 8);
}

bool DoubleType::readb(std::istream& iss, RealType& value) {
  std::uint64_t bits = 0;
  if (!readLittleEndian(iss, bits, 8)) return false;
  std::memcpy(&value, &bits, sizeof(value));
  return true;
}

std::string IntegerType::toString(const RealType& value) {
  char text[16];
  const std::to_chars_result result = std::to_chars(text, text + sizeof(text), value);
  return std::string(text, result.ptr);
}

bool IntegerType::fromString(RealType& value, const std::string& text) { return parseWhole(text, value); }

void IntegerType::writeb(std::ostream& oss, const RealType& value) {
  writeLittleEndian(oss, static_cast<std::uint32_t>(value), 4);
}

bool IntegerType::readb(std::istream& iss, RealType& value) {
  std::uint64_t bits = 0;
  if (!readLittleEndian(iss, bits, 4)) return false;
  const std::uint32_t word = static_cast<std::uint32_t>(bits);
  std::int32_t read = 0;
  std::memcpy(&read, &word, sizeof(read));
  value = read;
  return true;
}

std::string BooleanType::toString(const RealType& value) { return value ? "true" : "false"; }

bool BooleanType::fromString(RealType& value, const std::string& text) {
  if (text == "true") {
    value = true;
    return true;
  }
  if (text == "false") {
    value = false;
    return true;
  }
  return false;
}

void BooleanType::writeb(std::ostream& oss, const RealType& value) { writeLittleEndian(oss, value ? 1 : 0, 1); }

// One byte, 0 or 1; any other byte is not a boolean and is refused.
bool BooleanType::readb(std::istream& iss, RealType& value) {
  std::uint64_t bits = 0;
  if (!readLittleEndian(iss, bits, 1)) return false;
  if (bits > 1) return false;
  value = bits == 1;
  return true;
}

}  // namespace mvl
