/*
 * Finds cuts in two parallel passes with a short serial one between. The first counts the quotes
 * of each nominal piece, the serial one turns these counts into the parity at each piece's start,
 * and the second scans from that parity. Each task writes only its own slot, so scheduling cannot
 * change the result.
 */
#include "input/RecordCuts.h"

#include <algorithm>

namespace dyadform {

namespace {

std::size_t quotesIn(const char* begin, const char* end) {
  std::size_t count = 0;
  for (const char* p = begin; p < end; ++p) count += *p == '"';
  return count;
}

// The first cut in [begin, end) of `text`, given whether the quotes before `begin` are
// odd in number; 0 when there is none.
std::size_t firstCut(std::string_view text, std::size_t begin, std::size_t end, bool insideQuotes) {
  for (std::size_t i = begin; i < end; ++i) {
    const char c = text[i];
    if (c == '"') {
      insideQuotes = !insideQuotes;
    } else if (!insideQuotes && (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] != '\n'))) {
      return i + 1 < text.size() ? i + 1 : 0;
    }
  }
  return 0;
}

}  // namespace

std::vector<std::size_t> recordCuts(std::string_view text, std::size_t firstBytes, std::size_t chunkBytes,
                                    WorkPool& pool) {
  const std::size_t size = text.size();
  firstBytes = std::max<std::size_t>(1, firstBytes);
  chunkBytes = std::max<std::size_t>(1, chunkBytes);
  std::vector<std::size_t> starts = {0};
  for (std::size_t at = firstBytes; at < size; at += chunkBytes) starts.push_back(at);
  const std::size_t pieces = starts.size();
  starts.push_back(size);

  std::vector<std::size_t> quotes(pieces);
  pool.forEach(pieces,
               [&](std::size_t i) { quotes[i] = quotesIn(text.data() + starts[i], text.data() + starts[i + 1]); });
  // Quote counts 3, 2, 1 give the parities 0, 1, 1: the second and third pieces start inside
  // quotes.
  std::vector<unsigned char> oddBefore(pieces, 0);
  for (std::size_t i = 1; i < pieces; ++i)
    oddBefore[i] = static_cast<unsigned char>((oddBefore[i - 1] + quotes[i - 1]) & 1);

  // A cut for each piece but the first, which begins at 0.
  std::vector<std::size_t> found(pieces, 0);
  pool.forEach(pieces, [&](std::size_t i) {
    if (i > 0) found[i] = firstCut(text, starts[i], starts[i + 1], oddBefore[i] != 0);
  });
  std::vector<std::size_t> cuts;
  for (std::size_t cut : found)
    if (cut != 0) cuts.push_back(cut);
  return cuts;
}

}  // namespace dyadform
