// What a file that is not a table is, told by its first bytes, so that a message can say
// it ("this is a zip archive") and offer a step that works, rather than a text
// conversion that would turn the bytes into a table of noise.
//
// Two strengths of sign. A sure sign holds a byte no CSV header starts with (a control
// character, an invalid UTF-8 byte, NULs between the letters of UTF-16): it is enough to
// refuse the input before it is parsed. A text-like sign ("%PDF-", "PAR1") could begin a
// header in principle: it only names the file once the input has failed to read as text.
// The byte-order mark of UTF-16 is a sure sign only before bytes that read as UTF-16 text
// (some ASCII, hardly any control characters): "\xff\xfe" also starts Latin-1 text ("ÿþ"),
// which is then told as text that is not UTF-8.
#ifndef DYADFORM_FILEKIND_H
#define DYADFORM_FILEKIND_H

#include <cstddef>
#include <string>

namespace dyadform {

// How many first bytes fileKind() looks at, at most (a tar archive's sign is at 257).
constexpr std::size_t FILE_KIND_BYTES = 512;

struct FileKind {
  // "a zip archive", "UTF-16 text (little-endian, without a byte-order mark)"...
  std::string what;
  // What to do instead, or empty.
  std::string advice;
};

// The kind of file that starts with `bytes` (of which `size` are there), when it is one
// the command knows and cannot read; false otherwise. `failedAsText`: the input was
// already refused as text, so text-like signs count too. `size` below FILE_KIND_BYTES
// means the bytes are the whole file.
bool fileKind(const unsigned char* bytes, std::size_t size, bool failedAsText, FileKind& kind);

// Whether the first bytes are mostly control characters other than tabs and line breaks:
// binary data of no kind fileKind() knows.
bool looksBinary(const unsigned char* bytes, std::size_t size);

}  // namespace dyadform

#endif
