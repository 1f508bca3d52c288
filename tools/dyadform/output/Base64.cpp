/*
 * Encodes bytes as Base64 text, collecting whole three-byte groups in a local chunk and padding a
 * remainder of one or two bytes with '='.
 */
#include "output/Base64.h"

namespace dyadform {

void putBase64(OutBuffer& out, const void* data, std::size_t size) {
  static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // Whole groups go out a line's worth at a time rather than a byte at a time.
  char chunk[4 * 256];
  std::size_t i = 0;
  while (i + 3 <= size) {
    std::size_t length = 0;
    // The chunk's 1024 characters are a multiple of 4, so 256 groups (768 bytes) fill it exactly
    // and no group is split.
    for (; i + 3 <= size && length < sizeof chunk; i += 3) {
      const unsigned v = unsigned(p[i]) << 16 | unsigned(p[i + 1]) << 8 | p[i + 2];
      chunk[length++] = ALPHABET[v >> 18];
      chunk[length++] = ALPHABET[(v >> 12) & 63];
      chunk[length++] = ALPHABET[(v >> 6) & 63];
      chunk[length++] = ALPHABET[v & 63];
    }
    out.put(std::string_view(chunk, length));
  }
  if (i < size) {
    // Missing bytes count as zero bits: a lone 'M' (0x4D) gives "TQ==".
    const unsigned v = unsigned(p[i]) << 16 | (i + 1 < size ? unsigned(p[i + 1]) << 8 : 0);
    out.put(ALPHABET[v >> 18]);
    out.put(ALPHABET[(v >> 12) & 63]);
    out.put(i + 1 < size ? ALPHABET[(v >> 6) & 63] : '=');
    out.put('=');
  }
}

}  // namespace dyadform
