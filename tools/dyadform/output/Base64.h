// Base64 (RFC 4648, with padding), for binary data carried inside a text file.
#ifndef DYADFORM_BASE64_H
#define DYADFORM_BASE64_H

#include "output/ByteSink.h"

#include <cstddef>

namespace dyadform {

void putBase64(OutBuffer& out, const void* data, std::size_t size);

}  // namespace dyadform

#endif
