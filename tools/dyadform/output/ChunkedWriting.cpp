#include "output/ChunkedWriting.h"

#include "parallel/InOrder.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace dyadform {

namespace {

// A chunk's text grows in a buffer of this size before it joins the chunk's string.
constexpr std::size_t CHUNK_BUFFER = std::size_t(64) << 10;

// Formats the chunks of [0, count) into the texts of their slots on the pool, element i
// numbered first + i, and hands them over in order.
template <typename Record, typename Format, typename Formatted, typename OneByOne>
void inChunks(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, bool apart, std::uint64_t first,
              std::size_t count, const std::function<Record(std::size_t)>& record, Format format, Formatted formatted,
              OneByOne oneByOne) {
  if (!apart || pool.threads() == 1) {
    for (std::size_t i = 0; i < count; ++i) {
      if (writer.failed()) return;
      oneByOne(record(i));
    }
    return;
  }
  const std::size_t size = std::max<std::size_t>(chunking.elements, 1);
  const std::size_t chunks = (count + size - 1) / size;
  const std::size_t window = chunking.windowOn(pool);
  ChunkTexts texts;
  for (std::size_t s = 0; s < std::min(window, chunks); ++s) texts.emptied(s);
  // Set once the writer failed, which the formatting threads read instead of the writer's
  // buffer, written meanwhile.
  std::atomic<bool> givenUp{false};
  auto sizeOf = [&](std::size_t c) { return std::min(size, count - c * size); };
  InOrderStages stages;
  stages.make = [&](std::size_t c, std::size_t s) {
    StringSink& text = texts.emptied(s);
    OutBuffer to(text, std::min(CHUNK_BUFFER, sizeOf(c) * 256));
    for (std::size_t i = c * size; i < c * size + sizeOf(c); ++i) {
      // A refusal makes the output one nobody reads.
      if (givenUp.load(std::memory_order_relaxed) || writer.refusedYet()) return;
      format(to, first + i, record(i));
    }
    to.flush();
  };
  stages.handOver = [&](std::size_t c, std::size_t s) {
    formatted(sizeOf(c), texts.text(s));
    if (!writer.failed()) return true;
    givenUp = true;
    return false;
  };
  forEachInOrder(pool, chunks, window, stages);
}

}  // namespace

std::size_t Chunking::windowOn(const WorkPool& pool) const {
  return window != 0 ? window : std::size_t(pool.threads()) * 4;
}

void writeNodes(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<NodeRecord(std::size_t)>& node) {
  if (writer.failed()) return;
  inChunks<NodeRecord>(
      writer, pool, chunking, writer.nodesApart(), writer.nodeCount(), count, node,
      [&](OutBuffer& to, std::uint64_t n, const NodeRecord& record) { writer.formatNode(to, n, record); },
      [&](std::size_t formattedCount, const std::string& text) { writer.formattedNodes(formattedCount, text); },
      [&](const NodeRecord& record) { writer.node(record); });
}

void writeEdges(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<EdgeRecord(std::size_t)>& edge) {
  if (writer.failed()) return;
  writer.edgesBegin();
  inChunks<EdgeRecord>(
      writer, pool, chunking, writer.edgesApart(), writer.edgeCount(), count, edge,
      [&](OutBuffer& to, std::uint64_t e, const EdgeRecord& record) { writer.formatEdge(to, e, record); },
      [&](std::size_t formattedCount, const std::string& text) { writer.formattedEdges(formattedCount, text); },
      [&](const EdgeRecord& record) { writer.edge(record); });
}

}  // namespace dyadform
