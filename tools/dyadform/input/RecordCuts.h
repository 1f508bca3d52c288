// Where a CSV text can be cut into pieces that a parser reads each on its own, from a
// fresh start, and gives what one pass over the whole gives.
//
// A cut lies just after a line break (LF, or a CR not followed by LF) that has an even
// number of quotes before it. In a text a strict RFC 4180 parser takes, a quote opens a
// quoted cell, closes it, or is the second of a doubled pair, so an even count before a
// line break says it ends a record rather than lying inside a quoted cell. Before the
// first fault of a text that is refused, the same holds: the piece holding that fault is
// read from a fresh start at its true record boundary, and the pieces after it no
// longer matter.
//
// The quotes are counted piece by piece on the pool, then each nominal piece looks for
// its first cut from its own start only, so the cost stays one pass and a bit, even when
// a quote left open makes every later line break an inner one (the pieces then merge).
#ifndef DYADFORM_RECORDCUTS_H
#define DYADFORM_RECORDCUTS_H

#include "parallel/WorkPool.h"

#include <cstddef>
#include <string_view>
#include <vector>

namespace dyadform {

// Offsets, increasing and strictly inside (0, text.size()), where `text` may be cut: at
// most one in each nominal piece, the first of `firstBytes` bytes, the others of
// `chunkBytes`.
std::vector<std::size_t> recordCuts(std::string_view text, std::size_t firstBytes, std::size_t chunkBytes,
                                    WorkPool& pool);

}  // namespace dyadform

#endif
