#include "output/ChunkedWriting.h"

#include "output/ByteSink.h"

#include <algorithm>
#include <string>

namespace dyadform {

namespace {

// A chunk's text grows in a buffer of this size before it joins the chunk's string.
constexpr std::size_t CHUNK_BUFFER = std::size_t(64) << 10;

// Formats the chunks into texts of their own on the pool, element i of chunk c being
// numbered first plus the elements of the chunks before c, then hands them over in order.
template <typename Record, typename Format, typename Formatted, typename OneByOne>
void inChunks(FormatWriter& writer, WorkPool& pool, bool apart, std::uint64_t first,
              const std::vector<std::size_t>& sizes, const std::function<Record(std::size_t, std::size_t)>& record,
              Format format, Formatted formatted, OneByOne oneByOne) {
  if (!apart || pool.threads() == 1) {
    for (std::size_t c = 0; c < sizes.size(); ++c) {
      for (std::size_t i = 0; i < sizes[c]; ++i) {
        if (writer.failed()) return;
        oneByOne(record(c, i));
      }
    }
    return;
  }
  if (writer.failed()) return;
  std::vector<std::uint64_t> numbers(sizes.size());
  for (std::size_t c = 0; c < sizes.size(); ++c) {
    numbers[c] = first;
    first += sizes[c];
  }
  std::vector<StringSink> texts(sizes.size());
  pool.forEach(sizes.size(), [&](std::size_t c) {
    OutBuffer to(texts[c], std::min(CHUNK_BUFFER, std::max<std::size_t>(sizes[c], 1) * 256));
    for (std::size_t i = 0; i < sizes[c]; ++i) {
      // A refusal makes the output one nobody reads.
      if (writer.failed()) return;
      format(to, numbers[c] + i, record(c, i));
    }
    to.flush();
  });
  for (std::size_t c = 0; c < sizes.size(); ++c) {
    if (writer.failed()) return;
    formatted(sizes[c], texts[c].text);
    std::string().swap(texts[c].text);
  }
}

// Cuts [0, count) into chunks of `chunking.elements`, a window of them at a time.
template <typename Record, typename Write>
void inWindows(WorkPool& pool, const Chunking& chunking, std::size_t count,
               const std::function<Record(std::size_t)>& record, Write write) {
  const std::size_t size = std::max<std::size_t>(chunking.elements, 1);
  const std::size_t window = pool.threads() == 1 ? 1 : chunking.windowOn(pool);
  for (std::size_t begin = 0; begin < count;) {
    std::vector<std::size_t> sizes;
    std::size_t end = begin;
    while (end < count && sizes.size() < window) {
      sizes.push_back(std::min(size, count - end));
      end += sizes.back();
    }
    const std::size_t base = begin;
    const std::function<Record(std::size_t, std::size_t)> element = [&](std::size_t c, std::size_t i) {
      return record(base + c * size + i);
    };
    if (!write(sizes, element)) return;
    begin = end;
  }
}

}  // namespace

std::size_t Chunking::windowOn(const WorkPool& pool) const {
  return window != 0 ? window : std::size_t(pool.threads()) * 4;
}

void writeNodeChunks(FormatWriter& writer, WorkPool& pool, const std::vector<std::size_t>& sizes,
                     const NodeOfChunk& node) {
  inChunks<NodeRecord>(
      writer, pool, writer.nodesApart(), writer.nodeCount(), sizes, node,
      [&](OutBuffer& to, std::uint64_t n, const NodeRecord& record) { writer.formatNode(to, n, record); },
      [&](std::size_t count, const std::string& text) { writer.formattedNodes(count, text); },
      [&](const NodeRecord& record) { writer.node(record); });
}

void writeEdgeChunks(FormatWriter& writer, WorkPool& pool, const std::vector<std::size_t>& sizes,
                     const EdgeOfChunk& edge) {
  if (writer.failed()) return;
  writer.edgesBegin();
  inChunks<EdgeRecord>(
      writer, pool, writer.edgesApart(), writer.edgeCount(), sizes, edge,
      [&](OutBuffer& to, std::uint64_t e, const EdgeRecord& record) { writer.formatEdge(to, e, record); },
      [&](std::size_t count, const std::string& text) { writer.formattedEdges(count, text); },
      [&](const EdgeRecord& record) { writer.edge(record); });
}

void writeNodes(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<NodeRecord(std::size_t)>& node) {
  inWindows<NodeRecord>(pool, chunking, count, node,
                        [&](const std::vector<std::size_t>& sizes, const NodeOfChunk& element) {
                          writeNodeChunks(writer, pool, sizes, element);
                          return !writer.failed();
                        });
}

void writeEdges(FormatWriter& writer, WorkPool& pool, const Chunking& chunking, std::size_t count,
                const std::function<EdgeRecord(std::size_t)>& edge) {
  inWindows<EdgeRecord>(pool, chunking, count, edge,
                        [&](const std::vector<std::size_t>& sizes, const EdgeOfChunk& element) {
                          writeEdgeChunks(writer, pool, sizes, element);
                          return !writer.failed();
                        });
}

}  // namespace dyadform
