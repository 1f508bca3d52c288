#ifndef MARVOLA_DOUBLETEXT_H
#define MARVOLA_DOUBLETEXT_H

#include <charconv>

namespace mvl {

// Writes the shortest text that reads back as `value`: exactly what
// std::to_chars(first, last, value) writes, and fails the same way when the room is too
// small. Decimals of at most 15 significant digits and 6 places, which is what tables
// mostly hold, are written from their digits directly, several times faster than the
// general algorithm; every other value goes to std::to_chars.
std::to_chars_result toShortestChars(char* first, char* last, double value);

}  // namespace mvl

#endif
