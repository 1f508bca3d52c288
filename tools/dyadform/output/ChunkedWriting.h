// Writing a format's nodes and edges in chunks on the run's pool: chunks are formatted a
// window at a time, each into a text of its own, and handed to the writer in their order
// as soon as the chunks before them are (parallel/InOrder.h), so the output holds the
// bytes the elements give one by one, and no more than a window of chunks is in memory
// beside it.
//
// A writer whose elements are not apart (FormatWriter::nodesApart(), edgesApart()) gets
// them one by one, in order, as does every writer on a pool of one thread. The records
// are asked for on the pool's threads: making one must read only what stays put.
#ifndef DYADFORM_CHUNKEDWRITING_H
#define DYADFORM_CHUNKEDWRITING_H

#include "output/ByteSink.h"
#include "output/FormatWriter.h"
#include "parallel/WorkPool.h"

#include <cstddef>
#include <deque>
#include <functional>
#include <string>

namespace dyadform {

struct Chunking {
  // Elements a chunk: enough that formatting one outweighs handing it to a thread.
  std::size_t elements = 2048;
  // Chunks in memory at once; 0 is 4 a thread of the pool.
  std::size_t window = 0;

  std::size_t windowOn(const WorkPool& pool) const;
};

// The text of each slot of a window, kept from one chunk to the next so that its memory
// is used again rather than handed back and asked for (and its pages touched anew).
class ChunkTexts {
 public:
  // The text of slot s, emptied.
  StringSink& emptied(std::size_t s) {
    while (texts.size() <= s) texts.emplace_back();
    texts[s].text.clear();
    return texts[s];
  }
  const std::string& text(std::size_t s) const { return texts[s].text; }

 private:
  std::deque<StringSink> texts;
};

// Nodes (edges) [0, count), element i being record(i), in chunks. Stops at the first
// chunk after the writer failed.
void writeNodes(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<NodeRecord(std::size_t)>& node);
void writeEdges(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<EdgeRecord(std::size_t)>& edge);

}  // namespace dyadform

#endif
