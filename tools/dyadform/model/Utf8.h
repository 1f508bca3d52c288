// UTF-8 as the reader checks it and the writers repair it.
#ifndef DYADFORM_UTF8_H
#define DYADFORM_UTF8_H

#include <cstddef>

namespace dyadform {

// The length of the well-formed UTF-8 sequence that starts at `p` (1 to 4), or 0 when
// the bytes from `p` are not one (a stray continuation byte, an overlong form, a
// surrogate, a value above U+10FFFF, or a sequence cut short by `end`).
std::size_t utf8SequenceLength(const unsigned char* p, const unsigned char* end);

}  // namespace dyadform

#endif
