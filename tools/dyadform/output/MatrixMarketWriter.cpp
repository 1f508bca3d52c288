#include "output/Escape.h"
#include "output/FormatWriters.h"
#include "output/Values.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dyadform {

namespace {

// Keeps what it is given in blocks of BLOCK bytes, up to MEMORY bytes in memory (a text
// that grows by blocks holds no more than its size and one block, where a string that
// doubles holds up to three times its size while it moves), the rest in a temporary file
// that is removed as soon as it is made, so that a projection of billions of edges needs
// disk for its entries, not memory. The file is in TMPDIR (else /tmp).
class EntryStore : public ByteSink {
 public:
  static constexpr std::size_t BLOCK = std::size_t(1) << 20;
  explicit EntryStore(std::size_t memory) : ByteSink("<the entries kept for the end>"), memoryLimit(memory) {}
  ~EntryStore() override { clear(); }

  bool write(const char* data, std::size_t size, int& error) override {
    total += size;
    while (size > 0 && inMemory < memoryLimit) {
      if (blocks.empty() || blocks.back().size() == BLOCK) {
        blocks.emplace_back();
        blocks.back().reserve(BLOCK);
      }
      const std::size_t part = std::min({size, BLOCK - blocks.back().size(), memoryLimit - inMemory});
      blocks.back().append(data, part);
      inMemory += part;
      data += part;
      size -= part;
    }
    if (size == 0) return true;
    if (spill < 0 && !openSpill(error)) return false;
    return DescriptorSink(spill, name()).write(data, size, error);
  }

  // Puts what was kept into `out`, in order, then forgets it; answers false with errno's
  // code when the temporary file cannot be read back.
  bool copyTo(OutBuffer& out, int& error) {
    for (const std::string& block : blocks) {
      if (out.error() != 0) break;
      out.put(block);
    }
    if (spill >= 0 && out.error() == 0) {
      if (lseek(spill, 0, SEEK_SET) < 0) {
        error = errno;
        return false;
      }
      std::string chunk(BLOCK, '\0');
      for (;;) {
        const ssize_t got = read(spill, chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
          error = errno;
          return false;
        }
        if (got == 0 || out.error() != 0) break;
        out.put(std::string_view(chunk.data(), std::size_t(got)));
      }
    }
    clear();
    return true;
  }

  void clear() {
    blocks.clear();
    inMemory = 0;
    total = 0;
    if (spill >= 0) close(spill);
    spill = -1;
  }

  // Every byte kept, in memory or in the file.
  std::uint64_t total = 0;

 private:
  bool openSpill(int& error) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder && *folder ? folder : "/tmp") + "/.dyadform-entries.XXXXXX";
    spill = mkostemp(path.data(), O_CLOEXEC);
    if (spill < 0) {
      error = errno;
      return false;
    }
    unlink(path.c_str());
    return true;
  }

  std::size_t memoryLimit;
  std::vector<std::string> blocks;
  std::size_t inMemory = 0;
  int spill = -1;
};

// Matrix Market's coordinate format, one entry a line ("row column value", from 1). Its
// header counts the entries and comes before them, so the entries are written at the end.
//
// A graph of two parts is its biadjacency matrix: rows the nodes of part 1, columns those
// of part 2, each in the order of the node list; the entry of a pair is its edges' entry
// field (entryField(), summed over the pair's records when they are not merged), else the
// number of records. Records of no value add nothing to their pair's entry; a pair none
// of whose records has a value has the entry nan, which makes the matrix real (an integer
// matrix has no nan). The writer keeps one entry per distinct pair and writes them, in
// the order their pairs are first met.
//
// A graph of one part (a projection, whose edges join distinct pairs) is its symmetric
// weight matrix, the lower triangle only (the format's "symmetric"): the text of each
// entry is kept as it comes, some ten bytes an edge, in an EntryStore, and the header
// written once they are counted.
class MatrixMarketWriter : public FormatWriter {
 public:
  MatrixMarketWriter(OutBuffer& buffer, std::size_t entriesInMemory) : FormatWriter(buffer), later(entriesInMemory) {}

  std::uint64_t heldBytes() const override { return later.total + laterOut.buffered(); }

 private:
  struct Entry {
    std::uint64_t row, column;
    std::int64_t integer;
    double real;
    // Whether some record of the pair has a value.
    bool valued;
  };

  // The temporary file of the entries failed (a full disk): the writing stops there.
  void keepingFailed(int error) {
    refuse(std::string("cannot keep the matrix's entries until its header is written: ") + std::strerror(error));
  }

  bool severalParts() const { return info().partNames.size() > 1; }

  void putHeader(bool real, const char* symmetry, std::uint64_t rows, std::uint64_t columns, std::uint64_t count) {
    const GraphInfo& graph = info();
    out.put("%%MatrixMarket matrix coordinate ");
    out.put(real ? "real " : "integer ");
    out.put(symmetry);
    out.put("\n% ");
    if (severalParts()) {
      out.put("rows ");
      putQuotedLine(out, graph.partNames[0]);
      out.put(", columns ");
      putQuotedLine(out, graph.partNames[1]);
    } else {
      out.put("rows and columns ");
      putQuotedLine(out, graph.partNames[0]);
    }
    out.put(", entries ");
    if (entry) {
      putQuotedLine(out, graph.edgeFields[*entry].name);
    } else {
      out.put("the number of records");
    }
    out.put('\n');
    out.putUnsigned(rows);
    out.put(' ');
    out.putUnsigned(columns);
    out.put(' ');
    out.putUnsigned(count);
    out.put('\n');
  }

  bool realEntries() const { return entry && info().edgeFields[*entry].type == ColumnType::DOUBLE; }

  void putBegin() override {
    indexes.clear();
    placed.assign(info().partNames.size(), 0);
    entries.clear();
    pairs.clear();
    later.clear();
    entry = entryField(info().edgeFields);
    records = fieldOfRole(info().edgeFields, FieldRole::RECORDS);
  }

  void putNode(OutBuffer&, std::uint64_t, const NodeRecord& node) override { indexes.push_back(++placed[node.part]); }

  void putEdge(OutBuffer& to, std::uint64_t, const EdgeRecord& edge) override {
    const Cells& cells = edge.fields;
    if (!severalParts()) {
      // u < v: the entry (v, u) is in the lower triangle.
      to.putUnsigned(indexes[edge.target]);
      to.put(' ');
      to.putUnsigned(indexes[edge.source]);
      to.put(' ');
      if (entry) {
        putScalar(to, cells.column(*entry), cells.row);
      } else {
        to.putInt(records ? cells.column(*records).integer(cells.row) : 1);
      }
      to.put('\n');
      // Formatted apart, the entries reach laterOut later (putFormattedEdges).
      if (&to == &laterOut && laterOut.error() != 0) keepingFailed(laterOut.error());
      return;
    }
    const std::uint64_t row = indexes[edge.source], column = indexes[edge.target];
    auto [at, added] = pairs.try_emplace((row << 32) | column, entries.size());
    if (added) entries.push_back({row, column, 0, 0, false});
    Entry& sum = entries[at->second];
    if (entry && !cells.column(*entry).has(cells.row)) return;
    sum.valued = true;
    if (!entry) {
      sum.integer += records ? cells.column(*records).integer(cells.row) : 1;
    } else if (cells.column(*entry).type() == ColumnType::INTEGER) {
      sum.integer += cells.column(*entry).integer(cells.row);
    } else {
      sum.real += cells.column(*entry).real(cells.row);
    }
  }

  void putEnd() override {
    if (!severalParts()) {
      const std::uint64_t n = placed.empty() ? 0 : placed[0];
      putHeader(realEntries(), "symmetric", n, n, edgeCount());
      int error = 0;
      if (!laterOut.flush()) {
        keepingFailed(laterOut.error());
      } else if (!later.copyTo(out, error)) {
        refuse(std::string("cannot read back the matrix's entries: ") + std::strerror(error));
      }
      return;
    }
    bool unvalued = false;
    for (const Entry& sum : entries) unvalued = unvalued || !sum.valued;
    const bool realValues = realEntries();
    const bool real = realValues || (entry && unvalued);
    putHeader(real, "general", placed[0], placed[1], entries.size());
    for (const Entry& sum : entries) {
      if (out.error() != 0) return;
      out.putUnsigned(sum.row);
      out.put(' ');
      out.putUnsigned(sum.column);
      out.put(' ');
      if (!sum.valued) {
        out.put("nan");
      } else if (real && !realValues) {
        out.putDouble(double(sum.integer));
      } else if (real) {
        out.putDouble(sum.real);
      } else {
        out.putInt(sum.integer);
      }
      out.put('\n');
    }
  }

  // The entries of a graph of one part are lines of their own, held back as text; those
  // of a graph of two parts add up in the pairs they fall in, in the edges' order.
  bool formatsEdgesApart() const override { return !severalParts(); }
  bool edgesNumbered() const override { return false; }
  OutBuffer& edgeBuffer() override { return severalParts() ? out : laterOut; }
  void putFormattedEdges() override {
    if (laterOut.error() != 0) keepingFailed(laterOut.error());
  }

  // The edge fields that give an entry.
  std::optional<std::size_t> entry, records;
  // The row or column of each node, from 1.
  std::vector<std::uint64_t> indexes;
  std::vector<std::uint64_t> placed;
  std::vector<Entry> entries;
  // (row << 32 | column) -> index in entries.
  std::unordered_map<std::uint64_t, std::size_t> pairs;
  // The entries of a graph of one part, as text.
  EntryStore later;
  OutBuffer laterOut{later, std::size_t(1) << 16};
};

}  // namespace

std::unique_ptr<FormatWriter> makeMatrixMarketWriter(OutBuffer& out, std::size_t entriesInMemory) {
  return std::make_unique<MatrixMarketWriter>(out, entriesInMemory);
}

}  // namespace dyadform
