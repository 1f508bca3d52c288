// Writing a format's nodes and edges in chunks on the run's pool: the chunks of a window
// are formatted at once, each into a text of its own, then handed to the writer in their
// order, so the output holds the bytes the elements give one by one, and no more than a
// window of chunks is in memory beside it.
//
// A writer whose elements are not apart (FormatWriter::nodesApart(), edgesApart()) gets
// them one by one, in order, as does every writer on a pool of one thread. The records
// are asked for on the pool's threads: making one must read only what stays put.
#ifndef DYADFORM_CHUNKEDWRITING_H
#define DYADFORM_CHUNKEDWRITING_H

#include "output/FormatWriter.h"
#include "parallel/WorkPool.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace dyadform {

struct Chunking {
  // Elements a chunk: enough that formatting one outweighs handing it to a thread.
  std::size_t elements = 2048;
  // Chunks formatted at once; 0 is 4 a thread of the pool.
  std::size_t window = 0;

  std::size_t windowOn(const WorkPool& pool) const;
};

// Element i of chunk c.
using NodeOfChunk = std::function<NodeRecord(std::size_t c, std::size_t i)>;
using EdgeOfChunk = std::function<EdgeRecord(std::size_t c, std::size_t i)>;

// Hands `writer` the nodes of `sizes.size()` chunks, sizes[c] in chunk c, formatted at
// once, then in order. Stops at the first chunk after the writer failed.
void writeNodeChunks(FormatWriter& writer, WorkPool& pool, const std::vector<std::size_t>& sizes,
                     const NodeOfChunk& node);
// The same for edges, after every node.
void writeEdgeChunks(FormatWriter& writer, WorkPool& pool, const std::vector<std::size_t>& sizes,
                     const EdgeOfChunk& edge);

// Nodes (edges) [0, count), element i being record(i), a window of chunks at a time.
void writeNodes(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<NodeRecord(std::size_t)>& node);
void writeEdges(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<EdgeRecord(std::size_t)>& edge);

}  // namespace dyadform

#endif
